#!/usr/bin/env python3
"""scripts/make_single_header.py on a library in miniature (single_header_fixture/): helpers of
the same names in two sources' anonymous namespaces, an internal header included twice, the
version header, and a source that calls the standard rand. The one header it writes must build a
program alone, with each source's helpers its own, the version given, and the guards still
catching the program's rand. A source that includes the version header needs --version.
Standard library only.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "make_single_header.py")
FIXTURE = os.path.join(HERE, "single_header_fixture")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--cxx", required=True)
    args = parser.parse_args()
    os.makedirs(args.scratch, exist_ok=True)
    header = os.path.join(args.scratch, "vorplex")
    problems = []

    subprocess.run([sys.executable, SCRIPT, "--version", "9.8.7", "--sources", FIXTURE, "--output", header], check=True)
    with open(header, encoding="utf-8") as f:
        text = f.read()
    if text.count("constexpr int sharedOffset") != 1:
        problems.append("the internal header is not inlined exactly once")
    if text.index("std::rand()") > text.index("#define rand()"):
        problems.append("the guards stand before library code")
    program = os.path.join(args.scratch, "program")
    subprocess.run([args.cxx, "-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-o", program,
                    os.path.join(FIXTURE, "program.cpp"), "-I", args.scratch], check=True)
    out = subprocess.run([program], stdout=subprocess.PIPE, check=True).stdout.decode()
    # first: 100 + 1 + 7; second: 100 * 20 + 300; the program's rand() is the guard's -1.
    if out != "108 2300 9.8.7 -1\n":
        problems.append("the program printed %r" % out)

    refused = subprocess.run([sys.executable, SCRIPT, "--sources", FIXTURE, "--output", header + "-unversioned"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if refused.returncode != 1 or b"--version" not in refused.stderr or os.path.exists(header + "-unversioned"):
        problems.append("no --version: exit %d, %r" % (refused.returncode, refused.stderr))

    print("\n".join(problems) if problems else "the single header builds the program alone")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
