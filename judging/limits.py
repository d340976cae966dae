"""Where the limits of every run are set: a submission's from the time limit and the package's
limits (or the options), the validators' and the grader's from the validation limits, and the
builds' from the compilation limits.

A submission's wall-clock cap is its time limit times the package's time_safety_margin (at
least 1), plus a second: a program that sleeps or waits for input that never comes ends as a
time limit there, and one that computes is stopped by its CPU limit well before.
"""

import dataclasses
from typing import Dict, Optional

from judging import runner

MIB = 1 << 20


@dataclasses.dataclass(frozen=True)
class Asked:
    """What the options say of the limits, each None for the package's own."""
    time_limit: Optional[float] = None
    checker_time_limit: Optional[float] = None
    memory_mib: Optional[int] = None
    output_mib: Optional[int] = None


def submission(limits: Dict[str, float], asked: Asked, seconds: float, no_memory_limit: bool = False) -> runner.Limits:
    return runner.Limits(
        wall_seconds=wall_cap(limits, seconds),
        cpu_seconds=seconds,
        memory_bytes=None if no_memory_limit else int(asked.memory_mib or limits["memory"]) * MIB,
        output_bytes=int(asked.output_mib or limits["output"]) * MIB,
    )


def wall_cap(limits: Dict[str, float], seconds: float) -> float:
    return seconds * max(1.0, float(limits["time_safety_margin"])) + 1.0


def validation(limits: Dict[str, float]) -> runner.Limits:
    return runner.Limits(
        wall_seconds=float(limits["validation_time"]),
        memory_bytes=int(limits["validation_memory"] * MIB),
        output_bytes=int(limits["validation_output"] * MIB))


def checker(limits: Dict[str, float], asked: Asked) -> runner.Limits:
    validating = validation(limits)
    return dataclasses.replace(validating, wall_seconds=asked.checker_time_limit or validating.wall_seconds)


def compilation(limits: Dict[str, float]) -> runner.Limits:
    return runner.Limits(wall_seconds=float(limits["compilation_time"]),
                         memory_bytes=int(limits["compilation_memory"] * MIB))


def without_memory_limit_if(no_memory_limit: bool, limits: runner.Limits) -> runner.Limits:
    """A program built with a sanitizer reserves terabytes of address space, and this project's own
    tools run as ejudge runs them: with no memory limit."""
    return dataclasses.replace(limits, memory_bytes=None) if no_memory_limit else limits
