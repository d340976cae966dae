#!/usr/bin/env python3
"""./judge on the orvels package exported in the legacy format and in 2025-09 agrees with ./judge
without arguments: the same verdict on every test for every solution (OK is AC; WA and PE are both
a wrong answer to the format's checker), and the same score for each; so the two exports agree
with each other. A 2025-09 group whose require_pass is not met is not run, as the format has it:
its tests have no verdict there, and exactly those tests.

Usage: export_agrees.py --judge PATH --bin DIR --scratch DIR [--package DIR] [--package-2025 DIR]
(--package and --package-2025 judge those folders instead of fresh exports). Standard library only.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from typing import Dict, List, Optional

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


def package_run(args, package, work):
    """The same two tables from the package run: the verdicts from each run's record."""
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
        line: List[str] = next((l.split() for l in out.splitlines()
                                if l.split()[:1] and l.split()[0].endswith("/" + program)), [])
        scores[name] = int(line[2]) if len(line) > 2 and re.fullmatch(r"[0-9]+", line[2]) else None
    return verdicts, scores


Verdicts = Dict[str, List[Optional[str]]]


def not_run(package: str, verdicts: Verdicts) -> Dict[str, List[int]]:
    """{solution: tests} that a 2025-09 judge leaves out: those of each group whose require_pass
    names a group with a test that the solution fails in the orvels run."""
    secret = os.path.join(package, "data", "secret")
    tests: Dict[str, List[int]] = {}
    required: Dict[str, List[str]] = {}
    for group in sorted(os.listdir(secret)):
        folder = os.path.join(secret, group)
        if not os.path.isdir(folder):
            continue
        tests["secret/" + group] = [int(n[:-3]) for n in os.listdir(folder) if n.endswith(".in")]
        with open(os.path.join(folder, "test_group.yaml")) as f:
            text = f.read()
        block = re.search(r"^require_pass:\n((?:  - .*\n)*)", text, re.M)
        required["secret/" + group] = re.findall(r"  - (\S+)", block.group(1)) if block else []
    left_out = {}
    for name, by_test in verdicts.items():
        left_out[name] = sorted(number for group, needs in required.items()
                                if any(by_test[n - 1] != "AC" for need in needs for n in tests[need])
                                for number in tests[group])
    return left_out


def export(args: argparse.Namespace, name: str, *options: str) -> str:
    package = os.path.join(args.scratch, name)
    code, out, err = run([args.judge, "--export", package, "--bin", args.bin] + list(options))
    if code != 0:
        raise SystemExit("FAILED: the export %s (exit %d): %s%s" % (" ".join(options), code, out, err))
    return package


def compare(label: str, want_verdicts: Verdicts, want_scores: Dict[str, Optional[int]], got_verdicts: Verdicts,
            got_scores: Dict[str, Optional[int]], skipped: Dict[str, List[int]]) -> List[str]:
    failures = []
    for name in SOLUTIONS:
        for number, (want, got) in enumerate(zip(want_verdicts[name], got_verdicts[name]), 1):
            if number in skipped.get(name, []):
                want = None
            if want != got:
                failures.append("%s: %s on test %d: the orvels run says %s, the package run %s"
                                % (label, name, number, want or "not run", got or "not run"))
        if want_scores.get(name) != got_scores.get(name):
            failures.append("%s: %s: the orvels run scores %s, the package run %s" % (label, name, want_scores.get(name),
                                                                                      got_scores.get(name)))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--package")
    parser.add_argument("--package-2025")
    args = parser.parse_args()
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    legacy = args.package or export(args, "orvels")
    current = args.package_2025 or export(args, "orvels2025", "--format", "2025-09")
    want_verdicts, want_scores = orvels_run(args)
    failures = []
    checks = 0
    for label, package, work in (("legacy", legacy, "w2"), ("2025-09", current, "w3")):
        got_verdicts, got_scores = package_run(args, package, os.path.join(args.scratch, work))
        skipped = not_run(package, want_verdicts) if label == "2025-09" else {}
        failures += compare(label, want_verdicts, want_scores, got_verdicts, got_scores, skipped)
        checks += 4 * 18
    for failure in failures:
        print("FAILED: " + failure)
    print("%d passed, %d failed" % (checks - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
