"""The input validators on the tests, and on the self-test's bad input.

Each validator run keeps its streams and record in runs/validation/<validator>/<test>/. A
validator that cannot be started says nothing of the test: the run cannot go on (a JudgeFault).
"""

import dataclasses
import os
import shutil
import tempfile
from typing import List, Optional

from judging import build, protocols, runner, verdicts
from judging.errors import JudgeFault
from judging.package import TestCase


@dataclasses.dataclass(frozen=True)
class Validators:
    built: List[build.Built]
    protocol: protocols.Protocol
    limits: List[runner.Limits]  # each validator's


def _run(built: build.Built, flags: List[str], input_path: str, folder: str, limits: runner.Limits) -> runner.Outcome:
    assert built.command is not None  # a validator that did not build stops the run before
    os.makedirs(folder, exist_ok=True)
    outcome = runner.run(runner.Request(command=built.command + flags, cwd=folder, stdin=input_path, limits=limits,
                                        stdout=os.path.join(folder, "stdout"), stderr=os.path.join(folder, "stderr")))
    if outcome.start_error is not None:
        raise JudgeFault("input validator %s could not be started: %s" % (built.program.name, outcome.start_error))
    return outcome


def validate(test: TestCase, validators: Validators, runs: str) -> Optional[str]:
    """None when every input validator accepts the test, else the refusal's line."""
    for built, limits in zip(validators.built, validators.limits):
        folder = os.path.join(runs, "validation", built.program.name, test.name.replace("/", os.sep))
        outcome = _run(built, protocols.validator_flags(test.config, built.program.name), test.input, folder, limits)
        if validators.protocol.input_valid(outcome):
            verdicts.write_record(folder, outcome, "valid")
            continue
        verdicts.write_record(folder, outcome, "refused")
        return validators.protocol.refusal(test, built.program.name, outcome, folder)
    return None


def accepts(path: str, validators: Validators, tests: List[TestCase], scratch: str) -> bool:
    """Whether, under some test group's flags, every input validator accepts the file."""
    flag_sets: List[List[List[str]]] = []
    for test in tests:
        flags = [protocols.validator_flags(test.config, b.program.name) for b in validators.built]
        if flags not in flag_sets:
            flag_sets.append(flags)
    folder = tempfile.mkdtemp(dir=scratch)
    try:
        for flags in flag_sets:
            if all(validators.protocol.input_valid(_run(b, f, path, folder, limits))
                   for b, f, limits in zip(validators.built, flags, validators.limits)):
                return True
        return False
    finally:
        shutil.rmtree(folder, ignore_errors=True)
