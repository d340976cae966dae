"""The package run's report on standard output: one line per submission with the verdict its
folder claims and the one it got, the folders of the failures, the self-test's findings, and the
closing line. The exit code follows: 0 when every submission is what its folder claims and the
package passed its checks, 1 otherwise, 2 when a run could not be started (the judge's fault: no
verdict of that submission can be given).

What each folder claims: `accepted` is AC on every test, the samples too (the format: "Accepted
as a correct solution for all test cases"), and the full score where the range gives one;
`partially_accepted` is AC without the full score. An output over the limit satisfies
`time_limit_exceeded` and `run_time_error`: the reference tool sets no output limit on a run, so
a flood goes on until its time runs out (TLE) or it crashes (RTE), and the runs here are stopped
at the limit before either can show.
"""

import dataclasses
import math
import os
from typing import List, Optional, Tuple

from judging import grade
from judging.package import Package, Program

CLAIMS = {
    "accepted": ("AC",),
    "partially_accepted": ("AC",),
    "wrong_answer": ("WA",),
    "time_limit_exceeded": ("TL", "OL"),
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
    first_failure: Optional[Tuple[str, str, str]] = None  # (test, verdict, folder): the first not accepted
    not_started: List[str] = dataclasses.field(default_factory=list)  # tests whose run could not start

    @property
    def code(self):
        return self.verdict.split()[0]


def _score_text(score):
    if score is None:
        return "-"
    if not math.isfinite(score):
        return str(score)
    return ("%d" % score) if score == int(score) else ("%.4g" % score)


def _same_score(a, b):
    if a is None or not (math.isfinite(a) and math.isfinite(b)):
        return a == b
    return abs(a - b) <= 1e-9 * max(1.0, abs(b))


def shown_path(path):
    """Relative to the current folder when it lies below it, else as it is."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


class Report:
    def __init__(self, pkg: Package, work, strict=False):
        self.pkg = pkg
        self.work = work
        self.strict = strict  # the self-test's findings fail the run, where they are otherwise warnings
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
        """The top range's upper end (lower for objective min), or None where that is infinite:
        with the default range -inf +inf no score is the full one (the reference tool's
        full_score_finite and fully_accepted)."""
        low, high = grade.score_range(self.pkg.data.config)
        best = low if self.pkg.objective == "min" else high
        return best if math.isfinite(best) else None

    def problem_with(self, line: SubmissionLine, expected):
        """Why the line is not what its folder claims, or None."""
        category = line.submission.category
        full = self.full_score() if self.pkg.scoring else None
        if line.code not in CLAIMS[category]:
            return "claims %s, got %s" % (category, line.verdict)
        if category == "accepted" and line.first_failure is not None:
            test, verdict, folder = line.first_failure
            return "claims accepted, got %s on %s, see %s (every test must be accepted, samples too)" % (
                verdict, test, shown_path(folder))
        if category == "accepted" and full is not None and not _same_score(line.score, full):
            return "claims accepted, scored %s of the full score %s" % (_score_text(line.score), _score_text(full))
        if category == "partially_accepted" and full is not None and _same_score(line.score, full):
            return "claims partially_accepted, got the full score %s" % _score_text(full)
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
        mismatched = self._print_table(expected)
        self._print_failures()
        for line, problem in mismatched:
            print("%s: %s" % (line.submission.name, problem))
        unstarted = [line for line in self.lines if line.not_started]
        for line in unstarted:
            print("%s: the judge could not start its run on %s, so it has no verdict" % (
                line.submission.name, _listed(line.not_started)))
        self._print_self_test()
        problems = []
        if mismatched:
            problems.append("%d of %d submissions are not what their folders claim" % (len(mismatched),
                                                                                        len(self.lines)))
        if not any(line.submission.category == "accepted" for line in self.lines):
            # The reference tool counts this as an error, and goes on judging the rest.
            problems.append("no submission in accepted/ was judged; the format asks for one")
        if self.self_test and self.strict:
            problems.append("the input validators accept %d kind%s of bad input" % (
                len(self.self_test), "" if len(self.self_test) == 1 else "s"))
        print()
        if unstarted:
            print("judging run NOT CARRIED OUT: the judge could not start the runs of %d of %d submissions%s" % (
                len(unstarted), len(self.lines), "; " + "; ".join(problems) if problems else ""))
            return 2
        if problems:
            print("judging run FAILED: " + "; ".join(problems))
            return 1
        if self.self_test:
            print("judging run passed, with warnings: the input validators accept %d kind%s of bad input "
                  "(--strict fails the run on them)" % (len(self.self_test), "" if len(self.self_test) == 1 else "s"))
            return 0
        print("judging run passed")
        return 0

    def _print_table(self, expected):
        """One row per submission; the mismatches with why."""
        if not self.lines:
            print("no submission to judge%s" % (": every one was skipped" if self.pkg.warnings else ""))
            return []
        width = max([len("submission")] + [len(line.submission.name) for line in self.lines])
        verdict_width = max([len("verdict")] + [len(line.verdict) for line in self.lines])
        print("%s  %s  score  expected  slowest" % ("submission".ljust(width), "verdict".ljust(verdict_width)))
        mismatched = []
        for line in self.lines:
            problem = None if line.not_started else self.problem_with(line, expected)
            want = expected.get(line.submission.name, line.submission.expected_score)
            mark = "NOT JUDGED" if line.not_started else "MISMATCH" if problem else "ok"
            print("%s  %s  %5s  %8s  %5.2f s  %s" % (
                line.submission.name.ljust(width), line.verdict.ljust(verdict_width), _score_text(line.score),
                _score_text(want) if want is not None else "-", line.cpu_seconds, mark))
            if problem:
                mismatched.append((line, problem))
        return mismatched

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


def _listed(tests, shown=3):
    return ", ".join(tests[:shown]) + (" and %d more" % (len(tests) - shown) if len(tests) > shown else "")
