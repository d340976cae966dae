"""Grading: the result of every test group from its items, by the package's grader or the
format's default one, walking the groups in order with their on_reject policy.

The default grader takes the flags worst_error (the default), first_error, always_accept, sum (the
default), avg, min, max, ignore_sample and accept_if_any_accepted; the last of conflicting modes
wins. A custom grader reads "VERDICT score" lines and prints one; it is given the format's codes
AC, WA, RTE and TLE (a memory or output limit is a run-time error to it), and a line it prints
that is not "VERDICT score" is a judge error. A judge error among the items makes the group one
without asking any grader.

A scoring group's score must lie in its range (testdata.yaml's `range`, inherited): one outside
it is a judge error of the package's validator, grader or scores, as the reference tool makes it
an error (verifyproblem's check_score_in_bounds, on every group's result); it is not clamped.
"""

import dataclasses
import hashlib
import math
import os
import re
from typing import Callable, Dict, List, Optional

from judging import runner
from judging.verdicts import Verdict
from judging.errors import JudgeFault
from judging.package import Group, TestCase

# The default grader's order of errors, the worst first.
WORST_FIRST = [Verdict.JE, Verdict.RE, Verdict.ML, Verdict.TL, Verdict.OL, Verdict.WA, Verdict.PE, Verdict.AC]
_GRADER_LINE = re.compile(r"\s*(AC|WA|RTE|TLE|MLE|OLE|JE|PE)\s+(-?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)\s*")


@dataclasses.dataclass(frozen=True)
class Result:
    verdict: Verdict
    score: Optional[float]
    test: Optional[str] = None  # the first test that made the verdict what it is, for the report
    # Each test data group's score, and secret's, where the 2025-09 aggregation made them.
    parts: Optional[Dict[str, float]] = None


@dataclasses.dataclass(frozen=True)
class Grader:
    command: Optional[List[str]]  # the package's grader, or None
    folder: str  # where a custom grader's runs keep their streams
    limits: runner.Limits


def default_grade(results: List[Result], flags: List[str]) -> Result:
    verdict_mode, score_mode = "worst_error", "sum"
    for flag in flags:
        if flag in ("worst_error", "first_error", "always_accept", "no_errors"):
            verdict_mode = flag
        elif flag in ("sum", "avg", "min", "max"):
            score_mode = flag
    if "ignore_sample" in flags and results:
        results = results[-1:]
    if not results:
        return Result(Verdict.AC, 0.0)
    scores = [r.score or 0.0 for r in results]
    combine: Dict[str, Callable[[List[float]], float]] = {"sum": sum, "min": min, "max": max,
                                                          "avg": lambda s: sum(s) / len(s)}
    score = combine[score_mode](scores)
    failed = [r for r in results if r.verdict is not Verdict.AC]
    any_accepted = len(failed) < len(results)
    if verdict_mode == "always_accept" or not failed or ("accept_if_any_accepted" in flags and any_accepted):
        return Result(Verdict.AC, score)
    if verdict_mode == "first_error":
        chosen = failed[0]
    else:
        chosen = min(failed, key=lambda r: WORST_FIRST.index(r.verdict))
    return Result(chosen.verdict, score, chosen.test)


def custom_grade(results: List[Result], flags: List[str], grader: Grader, label) -> Result:
    os.makedirs(grader.folder, exist_ok=True)
    # Named by a digest of the group's path: a path of long group names would not fit in a file name.
    stem = os.path.join(grader.folder, "group-" + hashlib.sha1((label or "data").encode()).hexdigest()[:16])
    with open(stem + ".in", "w") as f:
        f.write("".join("%s %s\n" % (r.verdict.grader_code, _number(r.score)) for r in results))
    assert grader.command is not None
    outcome = runner.run(runner.Request(command=grader.command + flags, cwd=grader.folder, stdin=stem + ".in",
                                        stdout=stem + ".out", stderr=stem + ".err", limits=grader.limits))
    with open(stem + ".out", "rb") as f:
        said = f.read(4096).decode(errors="replace")
    if outcome.start_error is not None:
        raise JudgeFault("the grader could not be started: %s" % outcome.start_error)
    line = _GRADER_LINE.fullmatch(said)
    if not outcome.ended_normally() or line is None:
        why = outcome.status_text() if not outcome.ended_normally() else "printed %r" % said[:80]
        return Result(Verdict.JE, None, "grader " + why + " for " + (label or "data"))
    verdict = Verdict.of_grader_code(line.group(1))
    score = float(line.group(2))
    if not math.isfinite(score):  # digits enough overflow to infinity
        return Result(Verdict.JE, None, "grader printed the score %s, not a finite number, for %s" % (
            line.group(2)[:40], label or "data"))
    first = next((r.test for r in results if r.verdict == verdict), None) if verdict is not Verdict.AC else None
    return Result(verdict, score, first)


def _number(score):
    value = score or 0.0
    return ("%d" % value) if abs(value) < 2 ** 53 and value == int(value) else repr(value)


def score_range(config):
    """A group's (low, high), from its range; -inf +inf where it holds no two numbers."""
    try:
        low, high = (float(v) for v in str(config.get("range", "-inf +inf")).split())
    except ValueError:
        return -math.inf, math.inf
    return low, high


def out_of_range(group: Group, result: Result) -> Optional[Result]:
    """The judge error of a score outside the group's range, or None."""
    low, high = score_range(group.config)
    if result.score is None or low <= result.score <= high:
        return None
    return Result(Verdict.JE, None, "score %s on %s is outside its range %s" % (
        _number(result.score), group.name or "data", str(group.config.get("range")).strip()))


def grade(group: Group, result_of: Callable[[TestCase], Result], grader: Grader, scoring: bool) -> Result:
    """The group's result; result_of(test) gives a test's own result (verdict and score)."""
    items = []
    for item in group.items:
        if isinstance(item, Group):
            if not any(True for _ in item.tests()):
                continue
            result = grade(item, result_of, grader, scoring)
        else:
            own = result_of(item)
            score = own.score if own.score is not None else (
                group.config["accept_score"] if own.verdict is Verdict.AC else group.config["reject_score"])
            result = Result(own.verdict, float(score), own.test)  # type: ignore[arg-type]
        items.append(result)
        if result.verdict is not Verdict.AC and group.config["on_reject"] == "break":
            break
    judge_error = next((r for r in items if r.verdict is Verdict.JE), None)
    if judge_error is not None:  # no score stands on it
        return Result(Verdict.JE, None, judge_error.test)
    flags = str(group.config.get("grader_flags") or "").split()
    if group.config.get("grading") == "custom" and grader.command is not None:
        result = custom_grade(items, flags, grader, group.name)
    else:
        result = default_grade(items, flags)
    if not scoring:
        return Result(result.verdict, None, result.test)
    return out_of_range(group, result) or result
