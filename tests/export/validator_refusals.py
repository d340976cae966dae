#!/usr/bin/env python3
"""The exported input validator, built from the package as a judge builds it, on every test: the
test itself is valid (exit 42), and each alteration of it is refused (exit 43): blanks added,
leading zeros, CR LF line ends, a missing final line end, junk at the end. Skipped (exit 77)
while the library has no ICPC protocol. Standard library only.
"""

import argparse
import glob
import os
import re
import subprocess
import sys

import package_support

ALTERATIONS = [
    ("a doubled space", lambda t: t.replace(b" ", b"  ", 1) if b" " in t else None),
    ("a space before the first line end", lambda t: t.replace(b"\n", b" \n", 1)),
    ("a space at the start", lambda t: b" " + t),
    ("an empty line added", lambda t: t.replace(b"\n", b"\n\n", 1)),
    ("a leading zero on k", lambda t: b"0" + t),
    ("a leading zero on the last value", lambda t: re.sub(rb"(\d+)\n$", rb"0\1\n", t)),
    ("CR LF line ends", lambda t: t.replace(b"\n", b"\r\n")),
    ("no final line end", lambda t: t[:-1]),
    ("a letter at the end", lambda t: t + b"x"),
    ("a line of junk at the end", lambda t: t + b"junk 1 2\n"),
    ("a value more", lambda t: t[:-1] + b" 1\n"),
]


def run(validator, data):
    return subprocess.run([validator], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--cxx", required=True)
    args = parser.parse_args()

    package = package_support.fresh_export(args.bin, args.scratch)
    validator = package_support.build_program(args.cxx, os.path.join(package, "input_validators", "validator"),
                                              os.path.join(args.scratch, "validator"))
    failures = []
    tests = sorted(glob.glob(os.path.join(package, "data", "**", "*.in"), recursive=True))
    for test in tests:
        with open(test, "rb") as f:
            data = f.read()
        name = os.path.relpath(test, package)
        code = run(validator, data)
        if code != 42:
            failures.append("%s: exit %d, expected 42 (valid)" % (name, code))
        for description, alter in ALTERATIONS:
            altered = alter(data)
            if altered is None or altered == data:
                continue
            code = run(validator, altered)
            if code != 43:
                failures.append("%s with %s: exit %d, expected 43 (refused)" % (name, description, code))
    print("\n".join(failures) if failures else "%d tests valid, every alteration refused" % len(tests))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
