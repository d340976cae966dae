#!/usr/bin/env python3
"""The legacy export checked by the real Kattis verifyproblem: a fresh package, then

  verifyproblem PACKAGE -p config validators graders data submissions

with 0 errors and 0 warnings, every submission in the verdict of its folder, and the scores 100,
30, 30 and 0; the same for the pass-fail variant, with the reference AC and the others WA, and
no points. Skipped (exit 77, with the reason) where ../shared/tools/verifyproblem beside the
source tree is absent, or while the library has no ICPC protocol. Standard library only.
"""

import argparse
import os
import re
import subprocess
import sys

import package_support

# Submission, the line verifyproblem prints for it, its points in the results table.
EXPECTED = [
    ("orvels_kq.cpp", "AC submission orvels_kq.cpp (C++) OK: AC (100)", "100"),
    ("orvels_kq_int32.cpp", "PAC submission orvels_kq_int32.cpp (C++) OK: AC (30)", "30"),
    ("orvels_kq_int64.cpp", "PAC submission orvels_kq_int64.cpp (C++) OK: AC (30)", "30"),
    ("orvels_kq_int32_wa.cpp", "WA submission orvels_kq_int32_wa.cpp (C++) OK: WA", "0"),
]
PASS_FAIL_EXPECTED = [
    ("orvels_kq.cpp", "AC submission orvels_kq.cpp (C++) OK: AC [", None),
    ("orvels_kq_int32.cpp", "WA submission orvels_kq_int32.cpp (C++) OK: WA [", None),
    ("orvels_kq_int64.cpp", "WA submission orvels_kq_int64.cpp (C++) OK: WA [", None),
    ("orvels_kq_int32_wa.cpp", "WA submission orvels_kq_int32_wa.cpp (C++) OK: WA [", None),
]


def verify(args, package, expected):
    """The problems verifyproblem finds with the package, and its report."""
    done = subprocess.run([args.verifyproblem, package, "-p", "config", "validators", "graders", "data",
                           "submissions"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    report = done.stdout.decode(errors="replace")
    problems = []
    summary = re.search(r"tested: (\d+) errors?, (\d+) warnings?", report)
    if done.returncode != 0 or not summary or summary.groups() != ("0", "0"):
        problems.append("verifyproblem: exit %d, %s" % (done.returncode, summary.group(0) if summary else "no summary"))
    for name, line, points in expected:
        if line not in report:
            problems.append("no line: " + line)
        if points is None:
            continue
        row = re.search(r"^\s+%s\s.*?\s(\S+)\s+\S+\s*$" % re.escape(name), report, re.M)
        if not row or row.group(1) != points:
            problems.append("%s: points %s, expected %s" % (name, row.group(1) if row else "missing", points))
    return problems, report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--verifyproblem", required=True)
    args = parser.parse_args()
    if not os.access(args.verifyproblem, os.X_OK):
        package_support.skip("%s is absent (a clone without the shared tools)" % args.verifyproblem)

    failed = False
    variants = [("scoring", False, EXPECTED), ("pass-fail", True, PASS_FAIL_EXPECTED)]
    for name, pass_fail, expected in variants:
        package = package_support.fresh_export(args.bin, os.path.join(args.scratch, name), pass_fail=pass_fail)
        problems, report = verify(args, package, expected)
        if problems:
            print(report)
            print("\n".join("%s: %s" % (name, p) for p in problems))
            failed = True
    if failed:
        return 1
    print("verifyproblem: 0 errors, 0 warnings; scores 100, 30, 30, 0; pass-fail: AC, WA, WA, WA")
    return 0


if __name__ == "__main__":
    sys.exit(main())
