#!/usr/bin/env python3
"""The hand-written tests of the problem, byte for byte: the two samples and the five boundary
tests, each "k\\n" and then the k values separated by single spaces and a final "\\n", and no other
file beside them. Standard library only.
"""

import argparse
import os
import sys


def test_file(values):
    return ("%d\n%s\n" % (len(values), " ".join(str(v) for v in values))).encode()


EXPECTED = {
    "1": b"3\n5 7 1\n",
    "2": b"2\n1 0\n",
    "13": test_file([1000] * 21),
    "14": test_file([1000] * 53),
    "15": test_file([0] * 64),
    "16": test_file([0] * 1000),
    "17": test_file([1000]),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tests", required=True, help="the folder of hand-written tests")
    args = parser.parse_args()
    failures = []
    names = sorted(os.listdir(args.tests))
    if names != sorted(EXPECTED):
        failures.append("files %s, expected %s" % (names, sorted(EXPECTED)))
    for name, want in EXPECTED.items():
        path = os.path.join(args.tests, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            found = f.read()
        if found != want:
            failures.append("test %s: %d bytes starting %r, expected %d bytes starting %r"
                            % (name, len(found), found[:40], len(want), want[:40]))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
