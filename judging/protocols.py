"""How a package's validators and checkers speak: the one place where exit codes become verdicts.

ICPC (the problem package format): an input validator reads the test on standard input and exits
42 for a valid one, 43 for an invalid one; an output validator is run as
`validator input answer feedback_dir/ [flags] < output` and exits 42 (accepted) or 43 (wrong
answer), its message in feedback_dir/judgemessage.txt (see judging/check.py).

Classic (as ejudge runs its programs): an input validator reads the test on standard input and
exits 0 for a valid one; a checker is run as `checker input output answer` and exits 0 (OK),
1 (wrong answer) or 2 (presentation error), its message on its standard output and error. Any
other end of a validator or checker, a crash or an overrun among them, is a failed check: a
judge error, never the submission's fault.
"""

import dataclasses
import os
from typing import List

from judging import check, runner, verdicts
from judging.package import TestCase
from judging.verdicts import Ruling, Verdict

CLASSIC_CHECKER_VERDICTS = {0: Verdict.AC, 1: Verdict.WA, 2: Verdict.PE}


@dataclasses.dataclass(frozen=True)
class Checking:
    """What a check of one output is given."""
    command: List[str]
    flags: List[str]
    limits: runner.Limits
    custom_score: bool  # the problem's validation asks for score.txt


class Protocol:
    name = ""
    valid_exit = 0

    def input_valid(self, outcome: runner.Outcome) -> bool:
        return outcome.start_error is None and outcome.signal is None and not outcome.wall_capped \
            and outcome.exit_code == self.valid_exit

    def refusal(self, test: TestCase, validator: str, outcome: runner.Outcome, folder: str) -> str:
        raise NotImplementedError

    def check(self, checking: Checking, test: TestCase, output: str, run_dir: str) -> check.Check:
        raise NotImplementedError


def _said(folder: str, each: int) -> bytes:
    return verdicts.tail(os.path.join(folder, "stdout"), each) + verdicts.tail(os.path.join(folder, "stderr"), each)


class Icpc(Protocol):
    name = "icpc"
    valid_exit = 42

    def refusal(self, test: TestCase, validator: str, outcome: runner.Outcome, folder: str) -> str:
        said = _said(folder, 300)
        return "test %s is not valid: %s says %s%s (see %s)" % (
            test.name, validator, outcome.status_text(),
            ": " + " ".join(said.decode(errors="replace").split()) if said.strip() else "", folder)

    def check(self, checking: Checking, test: TestCase, output: str, run_dir: str) -> check.Check:
        return check.run_validator(check.ValidatorRun(checking.command, checking.flags, checking.limits), test,
                                   output, run_dir, checking.custom_score)


class Classic(Protocol):
    name = "classic"
    valid_exit = 0

    def refusal(self, test: TestCase, validator: str, outcome: runner.Outcome, folder: str) -> str:
        said = _said(folder, check.MESSAGE_BYTES).decode(errors="replace").strip()
        return "test %s is not valid: %s" % (test.name, said or outcome.status_text())

    def check(self, checking: Checking, test: TestCase, output: str, run_dir: str) -> check.Check:
        streams = [os.path.join(run_dir, "checker." + name) for name in ("stdout", "stderr")]
        for path in streams:
            verdicts.clear(path)
        outcome = runner.run(runner.Request(
            command=checking.command + [test.input, output, test.answer] + checking.flags, cwd=run_dir,
            limits=checking.limits, stdout=streams[0], stderr=streams[1]))
        message = _said_by(streams)
        for path in streams:
            verdicts.clear(path)
        not_started = outcome.start_error is not None
        if outcome.wall_capped:
            return check.Check(Ruling(Verdict.JE, "the checker did not finish"), "the checker did not finish")
        verdict = CLASSIC_CHECKER_VERDICTS.get(outcome.exit_code) \
            if outcome.signal is None and outcome.exit_code is not None else None
        if verdict is None or not_started:
            return check.Check(Ruling(Verdict.JE, "checker " + outcome.status_text()),
                               message or outcome.status_text(), not_started=not_started)
        return check.Check(Ruling(verdict), message)


def _said_by(streams: List[str]) -> str:
    said = b"".join(verdicts.tail(path, check.MESSAGE_BYTES) for path in streams)
    return said.decode(errors="replace").strip()


PROTOCOLS = {p.name: p for p in (Icpc(), Classic())}


def of(name: str) -> Protocol:
    return PROTOCOLS[name]


def validator_flags(config: dict, validator_name: str) -> List[str]:
    """input_validator_flags: a string for every validator, or a map naming one validator."""
    flags = config.get("input_validator_flags") or ""
    if isinstance(flags, dict):
        return str(flags.get("flags") or "").split() if flags.get("name") == validator_name else []
    return str(flags).split()


def output_flags(config: dict) -> List[str]:
    flags = config.get("output_validator_flags") or ""
    if isinstance(flags, dict):
        return str(flags.get("flags") or "").split()
    return str(flags).split()

