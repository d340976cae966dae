"""Checking one output: the package's output validators by the format's protocol, or the format's
default comparison when it has none.

Protocol: `validator input answer feedback_dir/ [flags] < output`, exit 42 accepted, 43 wrong
answer, anything else (a crash, an overrun, exit 0) a judge error; the message is the feedback
folder's judgemessage.txt, and a scoring validator's score is its score.txt.

Default comparison, token by token (white space is any run of the bytes 9-13 and 32):
case_sensitive, space_change_sensitive (the white space between tokens must be the same bytes),
float_relative_tolerance e, float_absolute_tolerance e, float_tolerance e (both). With a
tolerance a token of the answer that is a number accepts any number within either tolerance;
without one, numbers are compared as text like every other token.
"""

import dataclasses
import math
import os
import re
from typing import List, Optional

from judging import runner, verdicts

_NUMBER = re.compile(rb"[+-]?(([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?|inf|infinity|nan)", re.IGNORECASE)
_SPACE = re.compile(rb"[\t\n\v\f\r ]+")
MESSAGE_BYTES = 4096


@dataclasses.dataclass(frozen=True)
class Check:
    verdict: verdicts.Verdict  # AC, WA or JE
    message: str
    score: Optional[float] = None


@dataclasses.dataclass(frozen=True)
class Comparison:
    case_sensitive: bool = False
    space_change_sensitive: bool = False
    relative: Optional[float] = None
    absolute: Optional[float] = None


def comparison_of(flags: List[str]) -> Comparison:
    """The default comparison that the flags ask for; ValueError names a flag it cannot take."""
    settings = {}
    i = 0
    while i < len(flags):
        flag = flags[i]
        if flag in ("case_sensitive", "space_change_sensitive"):
            settings[flag] = True
        elif flag in ("float_relative_tolerance", "float_absolute_tolerance", "float_tolerance"):
            if i + 1 == len(flags):
                raise ValueError("%s wants a number" % flag)
            try:
                value = float(flags[i + 1])
            except ValueError:
                raise ValueError("%s wants a number, not %r" % (flag, flags[i + 1]))
            if not value >= 0:
                raise ValueError("%s wants a number that is not negative" % flag)
            if flag != "float_absolute_tolerance":
                settings["relative"] = value
            if flag != "float_relative_tolerance":
                settings["absolute"] = value
            i += 1
        else:
            raise ValueError("unknown flag %r" % flag)
        i += 1
    return Comparison(**settings)


def default_compare(output_path, answer_path, how: Comparison) -> Check:
    with open(output_path, "rb") as f:
        output = f.read()
    with open(answer_path, "rb") as f:
        answer = f.read()
    if how.space_change_sensitive:
        got, want = _SPACE.split(output), _SPACE.split(answer)
        got_spaces, want_spaces = _SPACE.findall(output), _SPACE.findall(answer)
    else:
        got, want = output.split(), answer.split()
        got_spaces = want_spaces = []
    for index, (mine, theirs) in enumerate(zip(got, want)):
        if not _same_token(mine, theirs, how):
            return _wrong("token %d differs: expected %s, found %s" % (index + 1, _quote(theirs), _quote(mine)))
    if len(got) != len(want):
        if len(got) < len(want):
            return _wrong("the output ends after %d tokens, the answer has %d" % (len(got), len(want)))
        return _wrong("the output has %d tokens, the answer %d: extra %s" % (len(got), len(want),
                                                                          _quote(got[len(want)])))
    for index, (mine, theirs) in enumerate(zip(got_spaces, want_spaces)):
        if mine != theirs:
            return _wrong("white space %d differs: expected %r, found %r" % (index + 1, theirs, mine))
    if len(got_spaces) != len(want_spaces):
        return _wrong("white space differs in amount")
    return Check(verdicts.Verdict("AC"), "%d tokens match" % len([t for t in want if t]))


def _wrong(message):
    return Check(verdicts.Verdict("WA"), message)


def _quote(token):
    text = token.decode(errors="replace")
    return repr(text if len(text) <= 64 else text[:30] + "..." + text[-31:])


def _same_token(mine, theirs, how):
    if mine == theirs or (not how.case_sensitive and mine.lower() == theirs.lower()):
        return True
    if how.relative is None and how.absolute is None:
        return False
    if not (_NUMBER.fullmatch(theirs) and _NUMBER.fullmatch(mine)):
        return False
    want, got = float(theirs), float(mine)
    if math.isnan(want) or math.isnan(got):
        return math.isnan(want) and math.isnan(got)
    if math.isinf(want) or math.isinf(got):
        return want == got
    difference = abs(got - want)
    return (how.absolute is not None and difference <= how.absolute) or \
        (how.relative is not None and difference <= how.relative * abs(want))


@dataclasses.dataclass(frozen=True)
class ValidatorRun:
    command: List[str]
    flags: List[str]
    limits: runner.Limits


def run_validator(validator: ValidatorRun, test, output_path, run_dir, scoring) -> Check:
    """One custom output validator on one output, its streams and feedback kept in run_dir."""
    feedback = os.path.join(run_dir, "feedback")
    os.makedirs(feedback, exist_ok=True)
    outcome = runner.run(runner.Request(
        command=validator.command + [test.input, test.answer, feedback + os.sep] + validator.flags,
        cwd=feedback, stdin=output_path, limits=validator.limits,
        stdout=os.path.join(run_dir, "checker.stdout"), stderr=os.path.join(run_dir, "checker.stderr")))
    message = _feedback_message(feedback, run_dir)
    if outcome.wall_capped:
        return Check(verdicts.Verdict("JE", "the output validator did not finish"), message)
    if outcome.start_error is not None or outcome.signal is not None or outcome.exit_code not in (42, 43):
        return Check(verdicts.Verdict("JE", "output validator " + outcome.status_text()), message)
    if outcome.exit_code == 43:
        return Check(verdicts.Verdict("WA"), message)
    score = None
    if scoring and os.path.isfile(os.path.join(feedback, "score.txt")):
        with open(os.path.join(feedback, "score.txt"), "rb") as f:
            text = f.read(256).decode(errors="replace").strip()
        try:
            score = float(text)
        except ValueError:
            return Check(verdicts.Verdict("JE", "score.txt holds %r, not a number" % text), message)
        if not math.isfinite(score):
            return Check(verdicts.Verdict("JE", "score.txt holds %r, not a finite number" % text), message)
    return Check(verdicts.Verdict("AC"), message, score)


def _feedback_message(feedback, run_dir):
    for path in (os.path.join(feedback, "judgemessage.txt"), os.path.join(run_dir, "checker.stdout"),
                 os.path.join(run_dir, "checker.stderr")):
        said = verdicts.tail(path, MESSAGE_BYTES).decode(errors="replace").strip()
        if said:
            return said
    return ""
