"""The run's report on standard output, and its exit code.

Two layouts of the same findings: "summary", one line per submission with the verdict its
folder claims and the one it got (any package), and "grid", a verdict for every test of every
submission, then the scores (the orvels run). After them: the failures with the checker's
message and the folder of the run, the self-test's findings, and the closing line.

Diagnostics, as the reference tool has them: a submission that is not what its folder claims,
or a package without an accepted submission, is an error; the self-test's findings are warnings,
errors under --strict. Exit codes: 0 with no error (warnings are listed), 1 with errors, 2 when a
run could not be started (the judge's fault: no verdict of that submission can be given).

What each folder claims: `accepted` is AC on every test, the samples too (the format: "Accepted
as a correct solution for all test cases"), and the full score where the range gives one;
`partially_accepted` is AC without the full score. An output over the limit satisfies
`time_limit_exceeded` and `run_time_error`: the reference tool sets no output limit on a run, so
a flood goes on until its time runs out (TLE) or it crashes (RTE), and the runs here are stopped
at the limit before either can show. A presentation error is a wrong answer to the format.
"""

import dataclasses
import math
import os
from typing import Any, Dict, List, Optional, Tuple

from judging import grade
from judging.console import Console
from judging.package import Package, Program
from judging.verdicts import Verdict

CLAIMS = {
    "accepted": ("AC",),
    "partially_accepted": ("AC",),
    "wrong_answer": ("WA", "PE"),
    "time_limit_exceeded": ("TL", "OL"),
    "run_time_error": ("RE", "ML", "OL"),
}
MESSAGE_SHOWN = 100  # characters of a checker's message in the list of failures
# The verdicts of submissions.yaml: the format's four, which the others are cases of.
EXPECTATION_VERDICT = {Verdict.AC: "AC", Verdict.WA: "WA", Verdict.PE: "WA", Verdict.TL: "TLE", Verdict.RE: "RTE",
                       Verdict.ML: "RTE", Verdict.OL: "RTE", Verdict.JE: "JE"}


@dataclasses.dataclass(frozen=True)
class SubmissionLine:
    submission: Program
    verdict: str  # with its cause, e.g. "RE (signal 11)"; "CE" when it did not build
    score: Optional[float]
    cpu_seconds: float
    cause: Optional[Any]  # the TestRun that made the verdict
    build_log: str
    failed_test: Optional[str] = None
    first_failure: Optional[Tuple[str, str, str]] = None  # (test, verdict, folder): the first not accepted
    not_started: List[str] = dataclasses.field(default_factory=list)  # tests whose run could not start
    runs: List[Any] = dataclasses.field(default_factory=list)  # the TestRuns the verdict stands on, in order
    group_scores: Dict[str, float] = dataclasses.field(default_factory=dict)  # 2025-09: each group's score

    @property
    def code(self) -> str:
        return self.verdict.split()[0]


@dataclasses.dataclass
class Diagnostics:
    errors: List[str] = dataclasses.field(default_factory=list)
    warnings: List[str] = dataclasses.field(default_factory=list)  # what was left out, the self-tests' findings
    strict_only: List[str] = dataclasses.field(default_factory=list)  # the warnings that --strict makes errors


def _score_text(score: Optional[float]) -> str:
    if score is None:
        return "-"
    if not math.isfinite(score):
        return str(score)
    return ("%d" % score) if score == int(score) else ("%.4g" % score)


def _same_score(a: Optional[float], b: float) -> bool:
    if a is None or not (math.isfinite(a) and math.isfinite(b)):
        return a == b
    return abs(a - b) <= 1e-9 * max(1.0, abs(b))


def shown_path(path: str) -> str:
    """Relative to the current folder when it lies below it, else as it is."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


def _kinds(count: int) -> str:
    return "%d kind%s" % (count, "" if count == 1 else "s")


class Report:
    def __init__(self, pkg: Package, expected: Dict[str, float], strict: bool = False, partial: bool = False,
                 console: Optional[Console] = None) -> None:
        self.pkg = pkg
        self.expected = expected
        self.strict = strict  # the self-test's findings are errors, where they are otherwise warnings
        self.partial = partial  # only some tests were run: no score is compared
        self.console = console or Console()
        self.self_test_input: List[str] = []
        self.self_test_output: List[str] = []
        self.validation_failures: List[str] = []  # 2025-09: validation test cases the validators misjudge
        self.time_limit: Optional[float] = None
        self.time_limit_source = ""
        self.lines: List[SubmissionLine] = []

    def print_invalid(self, refusals: List[str], tests: int) -> int:
        for line in refusals:
            print(line)
        print("judging run FAILED: %d of %d tests are not valid" % (len(refusals), tests))
        return 1

    def full_score(self) -> Optional[float]:
        """The top range's upper end (lower for objective min), or None where that is infinite:
        with the default range -inf +inf no score is the full one (the reference tool's
        full_score_finite and fully_accepted)."""
        low, high = grade.score_range(self.pkg.data.config)
        best = low if self.pkg.objective == "min" else high
        return best if math.isfinite(best) else None

    def expected_score(self, line: SubmissionLine) -> Optional[float]:
        return self.expected.get(line.submission.name, line.submission.expected_score)

    def problem_with(self, line: SubmissionLine) -> Optional[str]:
        """Why the line is not what its folder claims, or None."""
        if getattr(self.pkg, "expectations", None) is not None:
            return self.unmet_expectation(line)
        category = line.submission.category or ""
        scored = self.pkg.scoring and not self.partial
        full = self.full_score() if scored else None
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
        want = self.expected_score(line)
        if want is not None and scored and not _same_score(line.score, want):
            return "expected the score %s, got %s" % (_score_text(want), _score_text(line.score))
        return None

    def unmet_expectation(self, line: SubmissionLine) -> Optional[str]:
        """The first rule of submissions.yaml (the folders' defaults among them) that the line does
        not meet, and how, or None. A rule is on the tests that were run: a group that require_pass
        left out has no verdicts, and a run of some tests has only theirs."""
        if line.code == "CE":
            return "did not build, which no rule of submissions.yaml permits"
        by_test = {r.test: r for r in line.runs}
        judge_error = next((r for r in line.runs if r.verdict.verdict is Verdict.JE), None)
        if judge_error is not None or line.code == "JE":
            return "a judge error, which no rule of submissions.yaml permits"
        expectations: Any = self.pkg.expectations
        for rule in expectations.of(line.submission.name):
            runs = [by_test[t.name] for t in self.pkg.tests() if t.name in by_test and rule.covers_test(t.name)]
            for run in runs:
                got = EXPECTATION_VERDICT[run.verdict.verdict]
                if got not in rule.permitted:
                    return "%s permits %s, got %s on %s, see %s" % (rule.where, ", ".join(rule.permitted),
                                                                   run.verdict, run.test, shown_path(run.folder))
            # Some tests only (--tests) may hold none of what a rule requires on some test.
            if runs and not self.partial and not any(EXPECTATION_VERDICT[r.verdict.verdict] in rule.required
                                                     for r in runs):
                return "%s requires %s on some test, got none" % (rule.where, " or ".join(rule.required))
            if rule.message is not None and runs and not any(rule.message in (r.message or "") for r in runs):
                return "%s requires the message %r, which no judge message holds" % (rule.where, rule.message)
            if rule.score is not None and self.pkg.scoring and not self.partial:
                low, high = rule.score
                named = [(name, score) for name, score in line.group_scores.items() if rule.names_group(name)]
                if not named:
                    return "%s gives a score, but names no test data group" % rule.where
                for name, score in named:
                    if not (low - 1e-9 * max(1.0, abs(low)) <= score <= high + 1e-9 * max(1.0, abs(high))):
                        wanted = _score_text(low) if low == high else "%s to %s" % (_score_text(low), _score_text(high))
                        return "%s gives the score %s%s, got %s" % (rule.where, wanted,
                                                                   "" if name == "secret" else " on " + name,
                                                                   _score_text(score))
        return None

    def diagnostics(self, mismatched: List[Tuple[SubmissionLine, str]]) -> Diagnostics:
        found = Diagnostics(warnings=list(self.pkg.warnings))
        if self.validation_failures:
            found.errors.append("the validators misjudge %d validation test case%s" % (
                len(self.validation_failures), "" if len(self.validation_failures) == 1 else "s"))
        if mismatched and getattr(self.pkg, "expectations", None) is not None:
            found.errors.append("%d of %d submissions do not meet submissions.yaml's rules" % (len(mismatched),
                                                                                            len(self.lines)))
        elif mismatched:
            found.errors.append("%d of %d submissions are not what their folders claim" % (len(mismatched),
                                                                                        len(self.lines)))
        judged_accepted = any(line.submission.category == "accepted" for line in self.lines)
        if not judged_accepted and not self.partial_submissions():
            # The reference tool counts this as an error, and goes on judging the rest.
            found.errors.append("no submission in accepted/ was judged; the format asks for one")
        for kind, findings in (("input", self.self_test_input), ("output", self.self_test_output)):
            if not findings:
                continue
            text = ("the input validators accept %s of bad input" % _kinds(len(findings)) if kind == "input" else
                    "the output validators fail %s of junk or answer output" % _kinds(len(findings)))
            if self.strict:
                found.errors.append(text)
            else:
                found.warnings.append(text)
                found.strict_only.append(text)
        return found

    def partial_submissions(self) -> bool:
        return len(self.lines) < len(self.pkg.submissions)

    def print_all(self) -> int:
        mismatched = self._judged()
        if self.pkg.layout == "grid":
            self._print_grid(mismatched)
        else:
            self._print_summary(mismatched)
        unstarted = [line for line in self.lines if line.not_started]
        for line in unstarted:
            print("%s: the judge could not start its run on %s, so it has no verdict" % (
                line.submission.name, _listed(line.not_started)))
        for failure in self.validation_failures:
            print("validation: %s" % failure)
        for finding in self.self_test_input + self.self_test_output:
            print("self-test: %s" % finding)
        found = self.diagnostics(mismatched)
        if self.pkg.layout == "grid":
            found.errors = self._grid_errors(mismatched) + [e for e in found.errors if "claim" not in e]
        return self._close(found, unstarted)

    def grid_problem_with(self, line: SubmissionLine) -> Optional[str]:
        """What the grid holds a solution to: the reference passes every test, and every score is
        the one expected (a valuer's score says all there is of a partial solution)."""
        if self._score_differs(line):
            return "expected the score %s, got %s" % (_score_text(self.expected_score(line)), _score_text(line.score))
        if line.submission.category == "accepted" and line.first_failure is not None:
            return "claims accepted, got %s on %s" % (line.first_failure[1], line.first_failure[0])
        return None

    def _judged(self) -> List[Tuple[SubmissionLine, str]]:
        mismatched = []
        judged_by = self.grid_problem_with if self.pkg.layout == "grid" else self.problem_with
        for line in self.lines:
            problem = None if line.not_started else judged_by(line)
            if problem:
                mismatched.append((line, problem))
        return mismatched

    def _close(self, found: Diagnostics, unstarted: List[SubmissionLine]) -> int:
        print()
        paint = self.console.paint
        if unstarted:
            print("judging run NOT CARRIED OUT: the judge could not start the runs of %d of %d submissions%s" % (
                len(unstarted), len(self.lines), "; " + "; ".join(found.errors) if found.errors else ""))
            return 2
        if found.errors:
            print(paint("judging run FAILED: " + "; ".join(found.errors), "1;31"))
            return 1
        if found.strict_only:
            print("judging run passed, with warnings: %s (--strict fails the run on them)"
                  % "; ".join(found.strict_only))
            return 0
        print(paint("judging run passed", "32"))
        return 0

    # -- the summary: one line per submission ---------------------------------------------------

    def _print_summary(self, mismatched: List[Tuple[SubmissionLine, str]]) -> None:
        pkg = self.pkg
        print("package %s: %d tests, %d submissions, time limit %g s (%s)" % (
            pkg.name, len(pkg.tests()), len(pkg.submissions), self.time_limit or 0.0, self.time_limit_source))
        for warning in pkg.warnings:
            print("warning: %s" % warning)
        self._print_table(dict((id(line), problem) for line, problem in mismatched))
        self._print_failures()
        for line, problem in mismatched:
            print("%s: %s" % (line.submission.name, problem))

    def _print_table(self, problems: Dict[int, str]) -> None:
        if not self.lines:
            print("no submission to judge%s" % (": every one was skipped" if self.pkg.warnings else ""))
            return
        width = max([len("submission")] + [len(line.submission.name) for line in self.lines])
        verdict_width = max([len("verdict")] + [len(line.verdict) for line in self.lines])
        print("%s  %s  score  expected  slowest" % ("submission".ljust(width), "verdict".ljust(verdict_width)))
        for line in self.lines:
            mark = "NOT JUDGED" if line.not_started else "MISMATCH" if id(line) in problems else "ok"
            print("%s  %s  %5s  %8s  %5.2f s  %s" % (
                line.submission.name.ljust(width), line.verdict.ljust(verdict_width), _score_text(line.score),
                self.expected_text(line), line.cpu_seconds, mark))

    def expected_text(self, line: SubmissionLine) -> str:
        """The score expected of the submission: legacy, stated or given; 2025-09, the score of the
        rules on the whole submission (a range as low-high)."""
        if getattr(self.pkg, "expectations", None) is None:
            want = self.expected_score(line)
            return _score_text(want) if want is not None else "-"
        expectations: Any = self.pkg.expectations
        bounds = [r.score for r in expectations.of(line.submission.name) if r.score is not None and r.groups is None]
        if not bounds:
            return "-"
        low, high = max(b[0] for b in bounds), min(b[1] for b in bounds)
        return _score_text(low) if low == high else "%s-%s" % (_score_text(low), _score_text(high))

    def _print_failures(self) -> None:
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
                print("%s: %s on %s, see %s%s" % (line.submission.name, line.verdict, line.failed_test or "a test",
                                                  shown_path(line.cause.folder), _message_of(line.cause)))
            else:
                print("%s: %s" % (line.submission.name, line.verdict))

    # -- the grid: a verdict per test -----------------------------------------------------------

    def _print_grid(self, mismatched: List[Tuple[SubmissionLine, str]]) -> None:
        names = [line.submission.name for line in self.lines]
        widths = [max(len(name), 2) for name in names]
        tests = [t.name for t in self.pkg.tests()]
        by_test = [{r.test: r for r in line.runs} for line in self.lines]
        print("test  " + "  ".join(name.ljust(w) for name, w in zip(names, widths)).rstrip())
        for test in tests:
            cells = []
            for runs, w in zip(by_test, widths):
                verdict = runs[test].verdict.verdict if test in runs else None
                word = verdict.table_word if verdict else "-"
                cells.append(self.console.paint(word, verdict.colour) + " " * (w - len(word)) if verdict else
                             word + " " * (w - len(word)))
            print("%4s  " % test + "  ".join(cells).rstrip())
        print()
        width = max(len(name) for name in names)
        print("%s  score  expected  slowest" % "solution".ljust(width))
        wrong = {id(line) for line, _ in mismatched}
        for line in self.lines:
            want = self.expected_score(line)
            good = id(line) not in wrong
            mark = self.console.paint("ok", "32") if good else self.console.paint("MISMATCH", "1;31")
            slowest = max((r.millis for r in line.runs), default=0)
            print("%s  %5s  %8s  %4d ms  %s" % (line.submission.name.ljust(width), _score_text(line.score),
                                                 _score_text(want) if want is not None else "-", slowest, mark))
        for line in self.lines:
            if line.submission.category != "accepted":
                continue
            for run in line.runs:
                if run.verdict.verdict is not Verdict.AC:
                    print("%s on test %s: %s %s" % (line.submission.name, run.test, run.verdict.verdict.table_word,
                                                    run.verdict.cause or run.message))

    def _grid_errors(self, mismatched: List[Tuple[SubmissionLine, str]]) -> List[str]:
        errors = []
        if any(line.submission.category == "accepted" and line.first_failure is not None for line in self.lines):
            errors.append("the reference is not accepted on every test")
        scores = [line.submission.name for line in self.lines if self._score_differs(line)]
        if scores:
            errors.append("unexpected score for " + ", ".join(scores))
        return errors

    def _score_differs(self, line: SubmissionLine) -> bool:
        want = self.expected_score(line)
        return want is not None and not self.partial and not _same_score(line.score, want)


def _message_of(run: Any) -> str:
    """The checker's message of a failed run, on one line and cut short."""
    text = " ".join((getattr(run, "message", "") or "").split())
    if not text:
        return ""
    return ": " + (text if len(text) <= MESSAGE_SHOWN else text[:MESSAGE_SHOWN - 3] + "...")


def _listed(tests: List[str], shown: int = 3) -> str:
    return ", ".join(tests[:shown]) + (" and %d more" % (len(tests) - shown) if len(tests) > shown else "")
