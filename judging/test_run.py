"""One submission on one test: the run under its limits, the check of its output, its record.

The run's folder holds the test's input (input, or the package's input file name), the output
(output, or its output file name; the streams kept as stdout and stderr), feedback/ where the
checker speaks the ICPC protocol, checker (the checker's message) and record. A program that reads
and writes its streams is given the input, output and stderr files; one that reads and writes
files by name works in the folder's writable/, which holds its input and where it leaves its
output. In the sandbox (judging/sandbox.py) those are all that the run can write: the judge's own
files beside them are out of its reach. Without the sandbox the run could write anywhere its user
may, so every file the judge reads in the folder is opened without following links and refused
unless regular, and every file it writes there is made anew.
"""

import dataclasses
import os
import shutil
from typing import Callable, Optional

from judging import check, languages, runner, sandbox, verdicts
from judging.errors import SetupError
from judging.package import Program, TestCase
from judging.verdicts import Ruling, Verdict

MIB = 1 << 20


@dataclasses.dataclass(frozen=True)
class TestRun:
    test: str
    verdict: Ruling
    score: Optional[float]
    cpu_seconds: float
    folder: str
    outcome: runner.Outcome
    limits: runner.Limits  # what the run was given
    not_started: bool = False  # the submission or its checker could not be started: the judge's fault
    message: str = ""  # the checker's

    @property
    def millis(self) -> int:
        return int(round(self.cpu_seconds * 1000))

    def stands_under(self, limits: runner.Limits) -> bool:
        """Whether this run's verdict would be the same under these limits, so that it need not be
        made again: it ended by itself within every one of them, and the memory and output limits,
        which it may have met without a measure that shows it, are the ones it had."""
        outcome = self.outcome
        return (not outcome.wall_capped and not self.not_started and self.verdict.verdict is not Verdict.TL
                and limits.cpu_seconds is not None and outcome.cpu_seconds <= limits.cpu_seconds
                and outcome.wall_seconds < limits.wall_seconds
                and (limits.memory_bytes, limits.output_bytes) == (self.limits.memory_bytes,
                                                                   self.limits.output_bytes))


Checker = Callable[[TestCase, str, str], check.Check]  # (test, output, run folder): the check


@dataclasses.dataclass(frozen=True)
class Files:
    """Where a submission reads and writes: its streams, or named files in its folder."""
    input_name: str = "input"
    output_name: str = "output"
    streams: bool = True


def run_test(submission: Program, command: list, test: TestCase, folder: str, limits: runner.Limits,
             files: Files, checker: Checker) -> TestRun:
    if os.path.isdir(folder):
        shutil.rmtree(folder)  # a timing run that went past the final limit
    os.makedirs(folder)
    outcome, output = run_submission(submission, command, test, folder, limits, files)
    failure = verdicts.of_run(outcome, limits, verdicts.tail(os.path.join(folder, "stderr")),
                              verdicts.file_size(output))
    result = check.Check(failure, "") if failure is not None else None
    if result is None and not _output_stands(output, outcome, files):
        result = check.Check(Ruling(Verdict.WA, "%s is not a regular file" % files.output_name), "")
    if result is None:
        result = checker(test, output, folder)
    with verdicts.fresh_file(os.path.join(folder, "checker")) as f:
        f.write(result.message + ("\n" if result.message else ""))
    verdicts.write_record(folder, outcome, result.verdict, result.message)
    return TestRun(test.name, result.verdict, result.score, outcome.cpu_seconds, folder, outcome, limits,
                   outcome.start_error is not None or result.not_started, result.message)


WRITABLE = "writable"


def run_submission(submission: Program, command: list, test: TestCase, folder: str, limits: runner.Limits,
                   files: Files):
    """(outcome, the output's path) of the submission's run on the test, in its (new) folder."""
    run_limits, env = limits, None
    if submission.language in languages.WITHOUT_ADDRESS_SPACE_LIMIT and limits.memory_bytes is not None:
        # The verdict still holds the run to the memory limit, by its peak and its runtime's report.
        run_limits = dataclasses.replace(limits, memory_bytes=None)
        env = {"JUDGE_MEMORY_MIB": str(limits.memory_bytes // MIB)}
    stderr = os.path.join(folder, "stderr")
    if files.streams:
        test_input, output = os.path.join(folder, files.input_name), os.path.join(folder, files.output_name)
        shutil.copyfile(test.input, test_input)
        for path in (output, stderr):
            open(path, "wb").close()
        # The sandbox shows the folder with these files in it, the streams' files the only ones
        # that the run can write; what else it writes there stays in the sandbox.
        contained = sandbox.Contained(folder, binds=((test_input, False), (output, True), (stderr, True)),
                                      memory_bytes=limits.memory_bytes)
        stdin, stdout, cwd = test_input, output, folder
    else:
        cwd = os.path.join(folder, WRITABLE)
        os.mkdir(cwd)
        shutil.copyfile(test.input, os.path.join(cwd, files.input_name))
        output = os.path.join(cwd, files.output_name)
        contained = sandbox.Contained(cwd, binds=((cwd, True),), memory_bytes=limits.memory_bytes)
        stdin, stdout = None, os.path.join(folder, "stdout")
    outcome = runner.run(runner.Request(command=command, cwd=cwd, stdin=stdin, stdout=stdout, stderr=stderr,
                                        limits=run_limits, env=env, contained=contained))
    return outcome, output


def _output_stands(output: str, outcome: runner.Outcome, files: Files) -> bool:
    """The output is the regular file the program was given, not a link, device or folder put in
    its place (which could point at the answer). A named output file that is missing is for the
    checker to judge; one that is there must be a regular file, not a link."""
    if files.streams:
        return verdicts.regular_output(output, outcome)
    return not os.path.lexists(output) or verdicts.regular_file(output)


def make_answer(program: Program, command: list, test: TestCase, folder: str, limits: runner.Limits,
                files: Files) -> None:
    """The program's output on one input, kept as its answer; the run's folder keeps its record.
    A program that fails leaves the package without answers: SetupError, with its cause."""
    os.makedirs(folder)
    outcome, produced = run_submission(program, command, test, folder, limits, files)
    failure = verdicts.of_run(outcome, limits, verdicts.tail(os.path.join(folder, "stderr")),
                              verdicts.file_size(produced))
    if failure is None and not verdicts.regular_file(produced):
        failure = Ruling(Verdict.RE, "%s is missing or not a regular file" % files.output_name)
    verdicts.write_record(folder, outcome, failure)
    if failure is not None:
        err = verdicts.tail(os.path.join(folder, "stderr")).decode(errors="replace").strip()
        raise SetupError("%s failed to answer test %s: %s%s (see %s)" % (
            program.name, test.name, failure, ": " + err if err else "", folder))
    os.makedirs(os.path.dirname(test.answer), exist_ok=True)
    shutil.copyfile(produced, test.answer)
