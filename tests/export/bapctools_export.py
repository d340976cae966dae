#!/usr/bin/env python3
"""The 2025-09 pass-fail export checked by the real BAPCtools: a fresh package by ./judge --export
DIR --format 2025-09 --pass-fail, then, inside it,

  bt validate --no-bar      and      bt run --no-bar

each with exit 0 (BAPCtools exits 1 on any warning), and bt run giving each submission the verdict
of its folder. Prints a line starting "skipped: " and runs nothing where bt (../shared/tools/bt
beside the source tree) is absent. Standard library only.

Usage: bapctools_export.py --judge PATH --bin DIR --scratch DIR --bt PATH
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

# Each submission and the verdict bt run gives it, on its line of the report.
EXPECTED = [
    ("accepted/orvels_kq.cpp", "AC"),
    ("wrong_answer/orvels_kq_int32.cpp", "WA"),
    ("wrong_answer/orvels_kq_int64.cpp", "WA"),
    ("wrong_answer/orvels_kq_int32_wa.cpp", "WA"),
]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--bt", required=True)
    args = parser.parse_args()
    if not os.access(args.bt, os.X_OK):
        print("skipped: %s is absent (a clone without the shared tools)" % args.bt)
        return 0
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    package = os.path.join(args.scratch, "orvels")
    done = subprocess.run([args.judge, "--export", package, "--bin", args.bin, "--format", "2025-09", "--pass-fail"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        print("FAILED: the export (exit %d): %s" % (done.returncode, done.stdout.decode(errors="replace")))
        return 1
    problems = []
    reports = {}
    # BAPCtools warns of a problem whose uuid it saw at another path, which it records in the
    # user's configuration: every export has the same one, so the test keeps a record of its own.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(os.path.abspath(args.scratch), "config"))
    for command in ("validate", "run"):
        done = subprocess.run([os.path.abspath(args.bt), command, "--no-bar"], cwd=package, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        # BAPCtools colours its report on some machines (a CI runner, say): the colours go.
        reports[command] = re.sub(r"\x1b\[[0-9;]*m", "", done.stdout.decode(errors="replace"))
        if done.returncode != 0:
            problems.append("bt %s: exit %d" % (command, done.returncode))
    for name, verdict in EXPECTED:
        line = re.search(r"^%s:\s+(\S+)" % re.escape(name), reports["run"], re.M)
        if line is None or line.group(1) != verdict:
            problems.append("bt run: %s is %s, not %s" % (name, line.group(1) if line else "missing", verdict))
    if problems:
        for command, report in reports.items():
            print("--- bt %s\n%s" % (command, report))
        print("\n".join("FAILED: " + p for p in problems))
        return 1
    print("bt validate and bt run: exit 0; accepted AC, the three wrong answers WA")
    return 0


if __name__ == "__main__":
    sys.exit(main())
