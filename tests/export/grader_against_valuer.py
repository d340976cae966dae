#!/usr/bin/env python3
"""The exported grading tree against the valuer on every pass pattern of the 17 tests.

Each pattern is graded as the format's judge grades the package (problemtools' rules): every test
runs (on_reject: continue), a test data group hands its children's "<verdict> <score>" lines to
the grader with its grader_flags (a test brings accept_score 1 or reject_score 0), and the root's
default grader with ignore_sample takes the secret part's result. The grader program runs for
real; a level's result depends only on its flags and its input, so each distinct input is run
once. The totals must equal the valuer's, printed by valuer_sweep for the same patterns.
Standard library only.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", ".."))
from judging import export  # noqa: E402


class Grader:
    def __init__(self, path):
        self.path = path
        self.known = {}

    def grade(self, flags, lines):
        key = (flags, lines)
        if key not in self.known:
            done = subprocess.run([self.path] + flags.split(), input=lines.encode(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
            if done.returncode != 0:
                raise SystemExit("grader %s failed on %r: %s" % (flags, lines, done.stderr.decode()))
            verdict, score = done.stdout.decode().split()
            self.known[key] = (verdict, int(score))
        return self.known[key]


def flags_of(config):
    for line in config.splitlines():
        if line.startswith("grader_flags:"):
            return line.split(":", 1)[1].strip()
    return ""


def grade_pattern(grader, levels, pattern):
    """The root's score for one pattern."""
    passed = lambda t: pattern >> (t - 1) & 1
    leaf_results = {}
    for folder, config, tests in levels:
        if tests:
            lines = "".join("AC 1\n" if passed(t) else "WA 0\n" for t in tests)
            leaf_results[folder] = grader.grade(flags_of(config), lines)
    secret = next(config for folder, config, _ in levels if folder == "secret")
    groups = sorted(f for f in leaf_results if f.startswith("secret/"))
    lines = "".join("%s %d\n" % leaf_results[g] for g in groups)
    verdict, score = grader.grade(flags_of(secret), lines)
    root = next(config for folder, config, _ in levels if folder == "")
    assert "ignore_sample" in flags_of(root), "the root no longer takes the secret part alone"
    if verdict != "AC" and score != 0:
        raise SystemExit("pattern %d: a rejected level carries %d points" % (pattern, score))
    return score


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grader", required=True)
    parser.add_argument("--valuer-sweep", required=True)
    args = parser.parse_args()

    levels = export.grading_levels(export.read_plan())
    totals = [int(line) for line in subprocess.run([args.valuer_sweep], stdout=subprocess.PIPE,
                                                   check=True).stdout.split()]
    if len(totals) != 1 << export.TEST_COUNT:
        raise SystemExit("valuer_sweep printed %d totals" % len(totals))
    grader = Grader(args.grader)
    wrong = [(p, totals[p], grade_pattern(grader, levels, p)) for p in range(len(totals))]
    wrong = [w for w in wrong if w[1] != w[2]]
    for pattern, expected, got in wrong[:10]:
        print("pattern %s: valuer %d, grader %d" % (format(pattern, "017b")[::-1], expected, got))
    seen = sorted(set(totals))
    print("%d patterns, %d grader runs, totals %s: %s" % (len(totals), len(grader.known), seen,
                                                       "%d differ" % len(wrong) if wrong else "all equal"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
