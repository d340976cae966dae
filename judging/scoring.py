"""Where a submission's test results are combined into its verdict and score: by the format's
graders (judging/grade.py, walking the test data groups), by the 2025-09 aggregation of test data
groups (max_score, score_aggregation, require_pass), or by an ejudge valuer, which reads the
number of tests and one "status score time" record per test on its standard input and prints the
total score.

A scorer asks for the results it needs, in the package's order, through run_of(test); a test it
never asks for (one after a rejected test of a group that stops at the first rejection) need not
be run at all.
"""

import dataclasses
import math
import os
import shutil
from typing import Any, Callable, Dict, List, Optional

from judging import grade, runner
from judging.errors import SetupError
from judging.package import Group, Package, Program, TestCase
from judging.test_run import TestRun
from judging.verdicts import Verdict

VALUER_SECONDS = 60.0  # the valuer is the package's own: a cap only against a hang

RunOf = Callable[[TestCase], TestRun]


class Scorer:
    def total(self, submission: Program, run_of: RunOf, folder: str) -> grade.Result:
        raise NotImplementedError


class Graders(Scorer):
    def __init__(self, pkg: Package, grader: grade.Grader) -> None:
        self.pkg = pkg
        self.grader = grader

    def total(self, submission: Program, run_of: RunOf, folder: str) -> grade.Result:
        def result_of(test: TestCase) -> grade.Result:
            run = run_of(test)
            return grade.Result(run.verdict.verdict, run.score, test.name)
        # Each submission's grader runs in a folder of its own: submissions are scored at once.
        grader = dataclasses.replace(self.grader, folder=os.path.join(self.grader.folder,
                                                                      submission.name.replace("/", os.sep)))
        return grade.grade(self.pkg.data, result_of, grader, self.pkg.scoring)


class JudgeErrorOf(Exception):
    """A score the format makes a judge error: no score stands on it."""


def _score_text(score: float) -> str:
    return ("%d" % score) if score == int(score) and abs(score) < 2 ** 53 else ("%.6g" % score)


class Aggregation(Scorer):
    """The 2025-09 result of a submission. Pass-fail: accepted when every test is, else the
    verdict of the first test (in the package's order) that is not. Scoring: secret's score from
    its test data groups (or its tests), each group's from its tests by its aggregation
    (pass-fail: max_score when every test is accepted; sum: of the tests' scores, each worth
    max_score / N; min: the least of them, each worth max_score), a test's score its validator's
    score.txt where it wrote one, else its share; a failed test scores 0. A group whose
    require_pass names a group that was not accepted on every test is not run and scores 0:
    its runs are never asked for. The verdict is the first failed test's among those run.

    Every test of the rest is run: submissions.yaml's rules are on every verdict, not on the
    first failure."""

    def __init__(self, pkg: Package) -> None:
        self.pkg = pkg

    def total(self, submission: Program, run_of: RunOf, folder: str) -> grade.Result:
        runs: Dict[str, TestRun] = {}

        def run(test: TestCase) -> TestRun:
            if test.name not in runs:
                runs[test.name] = run_of(test)
            return runs[test.name]

        parts: Dict[str, float] = {}
        score: Optional[float] = None
        try:
            if not self.pkg.scoring:
                for test in self.pkg.tests():
                    run(test)
            else:
                passed: Dict[str, bool] = {"sample": True}  # no sample is no sample failed
                for group in self.pkg.data.items:
                    if isinstance(group, Group) and group.name == "sample":
                        passed["sample"] = all(run(t).verdict.verdict is Verdict.AC for t in group.tests())
                secret = next(g for g in self.pkg.data.items if isinstance(g, Group) and g.name == "secret")
                score = self._group(secret, run, passed, parts)
        except JudgeErrorOf as error:
            return grade.Result(Verdict.JE, None, str(error))
        ordered = [runs[t.name] for t in self.pkg.tests() if t.name in runs]
        failed = next((r for r in ordered if r.verdict.verdict is Verdict.JE), None) or \
            next((r for r in ordered if r.verdict.verdict is not Verdict.AC), None)
        if failed is not None and failed.verdict.verdict is Verdict.JE:
            return grade.Result(Verdict.JE, None, failed.test)
        return grade.Result(failed.verdict.verdict if failed else Verdict.AC, score, failed.test if failed else None,
                            parts if self.pkg.scoring else None)

    def _group(self, group: Group, run: Callable[[TestCase], TestRun], passed: Dict[str, bool],
               parts: Dict[str, float]) -> float:
        config: Dict[str, Any] = group.config
        top: Optional[float] = config.get("max_score")
        if not all(passed.get(name, False) for name in config.get("require_pass") or []):
            passed[group.name] = False
            parts[group.name] = 0.0
            return 0.0
        groups = [g for g in group.items if isinstance(g, Group) and g.config.get("test_group")]
        aggregation = config.get("score_aggregation")
        if groups and group.name == "secret":
            scores = [self._group(g, run, passed, parts) for g in groups]
            accepted = all(passed[g.name] for g in groups)
        else:
            tests = list(group.tests())
            if not tests:  # a run of some tests only (--tests) that leaves none of this group
                passed[group.name] = True
                return 0.0
            share = None if top is None else (top if aggregation == "min" else top / len(tests))
            scores = [self._test(test, run(test), share, aggregation) for test in tests]
            accepted = all(run(t).verdict.verdict is Verdict.AC for t in tests)
        passed[group.name] = accepted
        if aggregation == "pass-fail":
            total = float(top) if accepted and top is not None else 0.0
        elif aggregation == "min":
            total = min(scores, default=0.0)
        else:
            total = math.fsum(scores)
        if top is not None and total > top + 1e-9 * max(1.0, top):
            raise JudgeErrorOf("score %s on %s is more than its max_score %s" % (_score_text(total), group.name, top))
        parts[group.name] = total
        return total

    @staticmethod
    def _test(test: TestCase, result: TestRun, share: Optional[float], aggregation: Optional[str]) -> float:
        if result.verdict.verdict is not Verdict.AC:
            return 0.0
        if aggregation == "pass-fail":
            if result.score is not None:
                raise JudgeErrorOf("the output validator wrote score.txt on %s, in a group of pass-fail aggregation"
                                   % test.name)
            return 0.0
        if result.score is None:
            if share is None:
                raise JudgeErrorOf("the output validator wrote no score.txt on %s, in a group of unbounded score"
                                   % test.name)
            return share
        if result.score < 0:
            raise JudgeErrorOf("score.txt on %s holds %s, a negative score" % (test.name, _score_text(result.score)))
        if share is not None and result.score > share + 1e-9 * max(1.0, share):
            raise JudgeErrorOf("score.txt on %s holds %s, more than the test's maximum %s" % (
                test.name, _score_text(result.score), _score_text(share)))
        return result.score


class Valuer(Scorer):
    """The valuer gives the score. The verdict is AC where every test passed, or where some did
    and the score is above nothing (a partial solution, which the format's graders also give as
    AC with its score); else the verdict of the first test that failed. A failed check among them
    is the judge's error whatever the score."""

    def __init__(self, command: List[str], tests: List[TestCase], complete: bool = True) -> None:
        self.command = command
        self.tests = tests
        self.complete = complete  # every test of the package: a valuer knows no other number of them

    def total(self, submission: Program, run_of: RunOf, folder: str) -> grade.Result:
        runs = [run_of(test) for test in self.tests]
        if not self.complete:
            return _verdict_of(runs, None)
        records = "%d\n" % len(runs) + "".join("%d 0 %d\n" % (r.verdict.verdict.ejudge_status, r.millis)
                                                for r in runs)
        os.makedirs(folder, exist_ok=True)
        records_file = os.path.join(folder, "valuer.in")
        with open(records_file, "w") as f:
            f.write(records)
        logs = os.path.join(folder, "valuer")
        os.makedirs(logs, exist_ok=True)
        outcome = runner.run(runner.Request(
            command=self.command, cwd=logs, stdin=records_file, limits=runner.Limits(VALUER_SECONDS),
            stdout=os.path.join(logs, "stdout"), stderr=os.path.join(logs, "stderr")))
        text = _text(os.path.join(logs, "stdout"))
        err = _text(os.path.join(logs, "stderr"))
        shutil.rmtree(logs)
        if not outcome.ended_normally() or not text.lstrip("-").isdigit():
            raise SetupError("valuer failed for %s (%s): %s %s" % (submission.name, outcome.status_text(), text, err))
        return _verdict_of(runs, float(int(text)))


def _verdict_of(runs: List[TestRun], score: Optional[float]) -> grade.Result:
    failed: Optional[TestRun] = next((r for r in runs if r.verdict.verdict is Verdict.JE), None) or \
        next((r for r in runs if r.verdict.verdict is not Verdict.AC), None)
    if failed is None or (score is not None and score > 0 and failed.verdict.verdict is not Verdict.JE):
        return grade.Result(Verdict.AC, score)
    return grade.Result(failed.verdict.verdict, score, failed.test)


def _text(path: str) -> str:
    with open(path, "rb") as f:
        return f.read().decode(errors="replace").strip()
