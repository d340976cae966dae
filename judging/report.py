"""The package run's report on standard output: one line per submission with the verdict its
folder claims and the one it got, the folders of the failures, the self-test's findings, and the
closing line. The exit code follows: 0 when every submission is what its folder claims and the
package passed its checks, 1 otherwise.
"""

import dataclasses
import os
from typing import List, Optional

from judging.package import Package, Program

CLAIMS = {
    "accepted": ("AC",),
    "partially_accepted": ("AC",),
    "wrong_answer": ("WA",),
    "time_limit_exceeded": ("TL",),
    "run_time_error": ("RE", "ML", "OL"),
}


@dataclasses.dataclass(frozen=True)
class SubmissionLine:
    submission: Program
    verdict: str  # with its cause, e.g. "RE (signal 11)"; "CE" when it did not build
    score: Optional[float]
    cpu_seconds: float
    cause: Optional[object]  # the TestRun that made the verdict
    build_log: str
    failed_test: Optional[str] = None

    @property
    def code(self):
        return self.verdict.split()[0]


def _score_text(score):
    if score is None:
        return "-"
    return ("%d" % score) if score == int(score) else ("%.4g" % score)


def _same_score(a, b):
    return a is not None and abs(a - b) <= 1e-9 * max(1.0, abs(b))


def shown_path(path):
    """Relative to the current folder when it lies below it, else as it is."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


class Report:
    def __init__(self, pkg: Package, work):
        self.pkg = pkg
        self.work = work
        self.invalid: List[str] = []
        self.self_test = []
        self.time_limit = None
        self.time_limit_source = ""
        self.lines: List[SubmissionLine] = []

    def print_invalid(self):
        for line in self.invalid:
            print(line)
        print("judging run FAILED: %d of %d tests are not valid" % (len(self.invalid), len(self.pkg.tests())))
        return 1

    def _print_self_test(self):
        for finding in self.self_test:
            print("self-test: %s" % finding)

    def full_score(self):
        low, high = (float(v) for v in str(self.pkg.data.config.get("range", "-inf +inf")).split())
        return low if self.pkg.objective == "min" else high

    def problem_with(self, line: SubmissionLine, expected):
        """Why the line is not what its folder claims, or None."""
        category = line.submission.category
        if line.code not in CLAIMS[category]:
            return "claims %s, got %s" % (category, line.verdict)
        if category == "partially_accepted" and _same_score(line.score, self.full_score()):
            return "claims partially_accepted, got the full score"
        want = expected.get(line.submission.name, line.submission.expected_score)
        if want is not None and self.pkg.scoring and not _same_score(line.score, want):
            return "expected the score %s, got %s" % (_score_text(want), _score_text(line.score))
        return None

    def print_all(self, expected):
        pkg = self.pkg
        print("package %s: %d tests, %d submissions, time limit %g s (%s)" % (
            pkg.name, len(pkg.tests()), len(pkg.submissions), self.time_limit, self.time_limit_source))
        for warning in pkg.warnings:
            print("warning: %s" % warning)
        width = max([len("submission")] + [len(line.submission.name) for line in self.lines])
        verdict_width = max([len("verdict")] + [len(line.verdict) for line in self.lines])
        print("%s  %s  score  expected  slowest" % ("submission".ljust(width), "verdict".ljust(verdict_width)))
        mismatched = []
        for line in self.lines:
            problem = self.problem_with(line, expected)
            want = expected.get(line.submission.name, line.submission.expected_score)
            print("%s  %s  %5s  %8s  %5.2f s  %s" % (
                line.submission.name.ljust(width), line.verdict.ljust(verdict_width), _score_text(line.score),
                _score_text(want) if want is not None else "-", line.cpu_seconds, "MISMATCH" if problem else "ok"))
            if problem:
                mismatched.append((line, problem))
        self._print_failures()
        for line, problem in mismatched:
            print("%s: %s" % (line.submission.name, problem))
        self._print_self_test()
        problems = []
        if mismatched:
            problems.append("%d of %d submissions are not what their folders claim" % (len(mismatched),
                                                                                        len(self.lines)))
        if self.self_test:
            problems.append("the input validators accept %d kinds of bad input" % len(self.self_test))
        print()
        if problems:
            print("judging run FAILED: " + "; ".join(problems))
            return 1
        print("judging run passed")
        return 0

    def _print_failures(self):
        shown = False
        for line in self.lines:
            if line.code == "AC":
                continue
            if not shown:
                print()
                shown = True
            if line.code == "CE":
                print("%s did not build: %s" % (line.submission.name, line.build_log))
            elif line.cause is not None:
                print("%s: %s on %s, see %s" % (line.submission.name, line.verdict, line.failed_test or "a test",
                                                shown_path(line.cause.folder)))
            else:
                print("%s: %s" % (line.submission.name, line.verdict))
