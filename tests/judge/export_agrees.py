#!/usr/bin/env python3
"""./judge on the orvels package exported in the legacy format agrees with ./judge without
arguments: the same verdict on every test for every solution (OK is AC; WA and PE are both a
wrong answer to the format's checker), and the same score for each.

Usage: export_agrees.py --judge PATH --bin DIR --scratch DIR [--package DIR]
(--package judges that folder instead of a fresh export). Standard library only.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

SOLUTIONS = ["orvels_kq", "orvels_kq_int32", "orvels_kq_int64", "orvels_kq_int32_wa"]
AS_THE_FORMAT_SAYS = {"OK": "AC", "WA": "WA", "PE": "WA", "RE": "RE", "TL": "TL", "ML": "ML", "CF": "JE"}


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(os.environ, NO_COLOR="1"))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def orvels_run(args):
    """{solution: [verdict of test 1..17]}, {solution: score} from the orvels run's output."""
    code, out, err = run([args.judge, "--bin", args.bin, "--work", os.path.join(args.scratch, "w1")])
    if code != 0:
        raise SystemExit("the orvels run failed (exit %d):\n%s%s" % (code, out, err))
    rows = [line.split() for line in out.splitlines() if line[:4].strip().isdigit()]
    verdicts = {name: [AS_THE_FORMAT_SAYS[row[1 + i]] for row in rows] for i, name in enumerate(SOLUTIONS)}
    scores = {}
    for line in out.splitlines():
        cells = line.split()
        if cells[:1] and cells[0] in SOLUTIONS and len(cells) > 2 and cells[1].isdigit():
            scores[cells[0]] = int(cells[1])
    return verdicts, scores


def package_run(args, package):
    """The same two tables from the package run: the verdicts from each run's record."""
    work = os.path.join(args.scratch, "w2")
    code, out, err = run([args.judge, package, "--work", work])
    if code != 0:
        raise SystemExit("the package run failed (exit %d):\n%s%s" % (code, out, err))
    verdicts, scores = {}, {}
    for name in SOLUTIONS:
        program = name + ".cpp"  # a single-file submission is named with its extension
        folder = next(os.path.join(work, "runs", c, program) for c in os.listdir(os.path.join(work, "runs"))
                      if os.path.isdir(os.path.join(work, "runs", c, program)))
        by_test = {}
        for where, _, files in os.walk(folder):
            if "record" in files:
                with open(os.path.join(where, "record")) as f:
                    verdict = f.readline().split()[1]
                by_test[int(os.path.basename(where))] = verdict
        verdicts[name] = [by_test.get(n) for n in range(1, 18)]
        line = next((l.split() for l in out.splitlines() if l.split()[:1] and l.split()[0].endswith("/" + program)), [])
        scores[name] = int(line[2]) if len(line) > 2 and re.fullmatch(r"[0-9]+", line[2]) else None
    return verdicts, scores


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--package")
    args = parser.parse_args()
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    package = args.package
    if package is None:
        package = os.path.join(args.scratch, "orvels")
        code, out, err = run([args.judge, "--export", package, "--bin", args.bin])
        if code != 0:
            print("FAILED: the export (exit %d): %s%s" % (code, out, err))
            return 1
    want_verdicts, want_scores = orvels_run(args)
    got_verdicts, got_scores = package_run(args, package)
    failures = []
    for name in SOLUTIONS:
        for number, (want, got) in enumerate(zip(want_verdicts[name], got_verdicts[name]), 1):
            if want != got:
                failures.append("%s on test %d: the orvels run says %s, the package run %s" % (name, number, want, got))
        if want_scores.get(name) != got_scores.get(name):
            failures.append("%s: the orvels run scores %s, the package run %s" % (name, want_scores.get(name),
                                                                                 got_scores.get(name)))
    for failure in failures:
        print("FAILED: " + failure)
    print("%d passed, %d failed" % (4 * 18 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
