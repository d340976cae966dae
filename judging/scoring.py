"""Where a submission's test results are combined into its verdict and score: by the format's
graders (judging/grade.py, walking the test data groups), or by an ejudge valuer, which reads the
number of tests and one "status score time" record per test on its standard input and prints the
total score.

A scorer asks for the results it needs, in the package's order, through run_of(test); a test it
never asks for (one after a rejected test of a group that stops at the first rejection) need not
be run at all.
"""

import dataclasses
import os
import shutil
from typing import Callable, List, Optional

from judging import grade, runner
from judging.errors import SetupError
from judging.package import Package, Program, TestCase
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
