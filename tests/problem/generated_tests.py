#!/usr/bin/env python3
"""Every test that gen writes, for several command lines, and every hand-written test of the
problem pass the validator; the documentation's generator writes tests that its validator
accepts, the same bytes for the same command line. Standard library only.
"""

import argparse
import os
import subprocess
import sys
import tempfile

GEN_COMMAND_LINES = [["3", "1", "1"], ["1", "1", "0"], ["6", "0", "1"], ["07", "1", "1"], ["-3", "1", "1"],
                     ["1", "1", "1", "another", "seed"]]
EXAMPLE_COMMAND_LINES = [["1", "0"], ["10", "1000000000"], ["1000", "5", "x"]]


def validate(validator, data):
    done = subprocess.run([validator], input=data, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode(errors="replace").strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--tests", required=True, help="the hand-written tests")
    args = parser.parse_args()
    program = lambda name: os.path.join(os.path.abspath(args.bin), name)
    failures = []

    for argv in GEN_COMMAND_LINES:
        with tempfile.TemporaryDirectory() as work:
            done = subprocess.run([program("gen")] + argv, cwd=work)
            names = sorted(os.listdir(work), key=int)
            if done.returncode != 0 or len(names) != (10 if argv[1] != "0" and argv[2] != "0" else 5):
                failures.append("gen %s: exit %d, files %s" % (" ".join(argv), done.returncode, names))
            for name in names:
                with open(os.path.join(work, name), "rb") as f:
                    code, message = validate(program("validator"), f.read())
                if code != 0:
                    failures.append("gen %s, test %s: %s" % (" ".join(argv), name, message))

    for name in sorted(os.listdir(args.tests)):
        with open(os.path.join(args.tests, name), "rb") as f:
            code, message = validate(program("validator"), f.read())
        if code != 0:
            failures.append("hand-written test %s: %s" % (name, message))

    for argv in EXAMPLE_COMMAND_LINES:
        runs = [subprocess.run([program("doc_example_generator")] + argv, stdout=subprocess.PIPE) for _ in range(2)]
        if runs[0].returncode != 0 or runs[0].stdout != runs[1].stdout:
            failures.append("example generator %s: exit %d or two different tests" % (argv, runs[0].returncode))
        code, message = validate(program("doc_example_validator"), runs[0].stdout)
        if code != 0:
            failures.append("example generator %s: refused by the example validator: %s" % (argv, message))

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
