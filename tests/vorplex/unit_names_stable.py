#!/usr/bin/env python3
"""Every GoogleTest name and printed parameter is the same from run to run: each program's
--gtest_list_tests is listed twice and must be equal, and no line may show a parameter as its
raw bytes ("N-byte object <...>"), which hold heap addresses even when two runs agree by chance.

Usage: unit_names_stable.py <unit test program>...
"""

import subprocess
import sys


def listing(program):
    return subprocess.run([program, "--gtest_list_tests"], check=True,
                          stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")


def main():
    failures = []
    for program in sys.argv[1:]:
        first = listing(program)
        if listing(program) != first:
            failures.append("%s: the names differ between two runs" % program)
        for line in first.splitlines():
            if "-byte object <" in line:
                failures.append("%s: raw bytes in %s" % (program, line.strip()))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
