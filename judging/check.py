"""Checking one output: the package's output validators by the format's protocol, or the format's
default comparison when it has none.

Protocol: `validator input answer feedback_dir/ [flags] < output`, exit 42 accepted, 43 wrong
answer, anything else (a crash, an overrun, exit 0) a judge error; the message is the feedback
folder's judgemessage.txt, and a scoring validator's score is its score.txt.

Default comparison, token by token (white space is any run of the bytes 9-13 and 32):
case_sensitive, space_change_sensitive (the white space before, between and after the tokens must
be the same bytes), float_relative_tolerance e, float_absolute_tolerance e, float_tolerance e
(both). With a tolerance, a token of the answer that is a number wants a number within either
tolerance, whatever its spelling; other tokens, and every token without a tolerance, are compared
as text. A number is what C's strtod reads as the whole token, when finite: decimal or
hexadecimal (0x1p-3), signed or not; "inf", "nan" and values that overflow are text, as they are
to the reference comparison.
"""

import dataclasses
import errno
import math
import os
import re
from typing import Any, Dict, List, Optional, Tuple

from judging import runner, verdicts
from judging.verdicts import Verdict

_DECIMAL = rb"([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?"
_HEXADECIMAL = rb"0[xX]([0-9a-fA-F]+\.?[0-9a-fA-F]*|\.[0-9a-fA-F]+)([pP][+-]?[0-9]+)?"
_NUMBER = re.compile(rb"[+-]?(?:%s|(?P<hexadecimal>%s))" % (_DECIMAL, _HEXADECIMAL))
_SCORE = re.compile(rb"[+-]?" + _DECIMAL)
_TOKENS = re.compile(rb"[^\t\n\v\f\r ]+")
MESSAGE_BYTES = 4096
# A score is one number; a file much longer than that is not a score.
SCORE_BYTES = 256


def number_of(token: bytes) -> Optional[float]:
    """The finite value of a token that is a number, else None."""
    match = _NUMBER.fullmatch(token)
    if match is None:
        return None
    if match.group("hexadecimal") is None:
        value = float(token)
    else:
        try:
            value = float.fromhex(token.decode("ascii"))
        except OverflowError:
            return None
    return value if math.isfinite(value) else None


@dataclasses.dataclass(frozen=True)
class Check:
    verdict: verdicts.Ruling  # AC, WA or JE
    message: str
    score: Optional[float] = None
    not_started: bool = False  # the output validator could not be started: the judge's fault


@dataclasses.dataclass(frozen=True)
class Comparison:
    case_sensitive: bool = False
    space_change_sensitive: bool = False
    relative: Optional[float] = None
    absolute: Optional[float] = None


def comparison_of(flags: List[str]) -> Comparison:
    """The default comparison that the flags ask for; ValueError names a flag it cannot take."""
    settings: Dict[str, Any] = {}
    i = 0
    while i < len(flags):
        flag = flags[i]
        if flag in ("case_sensitive", "space_change_sensitive"):
            settings[flag] = True
        elif flag in ("float_relative_tolerance", "float_absolute_tolerance", "float_tolerance"):
            if i + 1 == len(flags):
                raise ValueError("%s wants a number" % flag)
            value = number_of(flags[i + 1].encode(errors="replace"))
            if value is None:
                raise ValueError("%s wants a number, not %r" % (flag, flags[i + 1]))
            if value < 0:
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
    got, want = output.split(), answer.split()
    for index, (mine, theirs) in enumerate(zip(got, want)):
        if not _same_token(mine, theirs, how):
            return _wrong("token %d differs: expected %s, found %s" % (index + 1, _quote(theirs), _quote(mine)))
    if len(got) < len(want):
        return _wrong("the output ends after %d tokens, the answer has %d" % (len(got), len(want)))
    if len(got) > len(want):
        return _wrong("the output has %d tokens, the answer %d: extra %s" % (len(got), len(want),
                                                                          _quote(got[len(want)])))
    if how.space_change_sensitive:
        # One run of white space (maybe empty) before each token and one after the last.
        for index, (mine, theirs) in enumerate(zip(_TOKENS.split(output), _TOKENS.split(answer))):
            if mine != theirs:
                return _wrong("white space %d differs: expected %r, found %r" % (index + 1, theirs, mine))
    return Check(verdicts.Ruling(Verdict.AC), "%d tokens match" % len(want))


def _wrong(message):
    return Check(verdicts.Ruling(Verdict.WA), message)


def _quote(token):
    text = token.decode(errors="replace")
    return repr(text if len(text) <= 64 else text[:30] + "..." + text[-31:])


def _same_token(mine, theirs, how):
    if mine == theirs:  # the same text is the same number too, and most tokens are
        return True
    if how.relative is not None or how.absolute is not None:
        want = number_of(theirs)
        if want is not None:
            got = number_of(mine)
            return got is not None and _within(got, want, how)
    return mine == theirs if how.case_sensitive else mine.lower() == theirs.lower()


def _within(got, want, how):
    difference = abs(got - want)
    return (how.absolute is not None and difference <= how.absolute) or \
        (how.relative is not None and difference <= how.relative * abs(want))


@dataclasses.dataclass(frozen=True)
class ValidatorRun:
    command: List[str]
    flags: List[str]
    limits: runner.Limits


def run_validator(validator: ValidatorRun, test, output_path, run_dir, custom_score) -> Check:
    """One custom output validator on one output, its streams and feedback kept in run_dir (the
    submission's folder, so nothing of it is trusted: every path the check uses is made anew).
    custom_score: the problem's validation asks for score.txt ("custom score")."""
    feedback = os.path.join(run_dir, "feedback")
    verdicts.clear(feedback)
    os.mkdir(feedback)
    outcome, message = validate_output(validator, test, output_path, feedback, run_dir)
    return judged(outcome, message, feedback, custom_score)


def validate_output(validator: ValidatorRun, test, output_path, feedback, run_dir) -> Tuple[runner.Outcome, str]:
    """The validator's run on one output with the feedback folder given, its streams in run_dir
    (made anew): its outcome and its message."""
    streams = [os.path.join(run_dir, "checker.stdout"), os.path.join(run_dir, "checker.stderr")]
    for path in streams:
        verdicts.clear(path)
    outcome = runner.run(runner.Request(
        command=validator.command + [test.input, test.answer, feedback + os.sep] + validator.flags,
        cwd=feedback, stdin=output_path, limits=validator.limits, stdout=streams[0], stderr=streams[1]))
    return outcome, first_message([os.path.join(feedback, "judgemessage.txt")] + streams)


def judged(outcome: runner.Outcome, message: str, feedback: str, custom_score: bool) -> Check:
    """The verdict of an output validator's run, by the format's protocol."""
    if outcome.wall_capped:
        return Check(verdicts.Ruling(Verdict.JE, "the output validator did not finish"), message)
    if outcome.start_error is not None or outcome.signal is not None or outcome.exit_code not in (42, 43):
        return Check(verdicts.Ruling(Verdict.JE, "output validator " + outcome.status_text()), message,
                     not_started=outcome.start_error is not None)
    if outcome.exit_code == 43:
        return Check(verdicts.Ruling(Verdict.WA), message)
    score = None
    if not custom_score:
        # As the reference tool has it: a score the problem does not ask for is a fault of the validator.
        if os.path.lexists(os.path.join(feedback, "score.txt")):
            return Check(verdicts.Ruling(Verdict.JE, "the output validator wrote score.txt, but the problem's validation "
                                                "is not \"custom score\""), message)
    else:
        try:
            score = read_score(os.path.join(feedback, "score.txt"))
        except ValueError as error:
            return Check(verdicts.Ruling(Verdict.JE, str(error)), message)
    return Check(verdicts.Ruling(Verdict.AC), message, score)


def read_score(path) -> Optional[float]:
    """The score a validator left, None when it left none; ValueError, naming the file, for
    anything but a small regular file that holds one finite ASCII decimal number. A validator
    may leave a FIFO (opened without waiting for a writer) or a link there."""
    try:
        f = verdicts.open_regular(path)
    except FileNotFoundError:
        return None
    except OSError as error:
        if error.errno == errno.ELOOP:
            raise ValueError("score.txt is a symbolic link")
        raise ValueError("score.txt cannot be read: %s" % error.strerror)
    if f is None:
        raise ValueError("score.txt is not a regular file")
    with f:
        data = f.read(SCORE_BYTES + 1)
    if len(data) > SCORE_BYTES:
        raise ValueError("score.txt holds more than %d bytes" % SCORE_BYTES)
    text = data.strip()
    if not _SCORE.fullmatch(text):
        raise ValueError("score.txt holds %r, not a decimal number" % text.decode(errors="replace"))
    value = float(text)
    if not math.isfinite(value):
        raise ValueError("score.txt holds %r, not a finite number" % text.decode(errors="replace"))
    return value


def first_message(paths: List[str]) -> str:
    """What the first of the files that says anything says (its last MESSAGE_BYTES, stripped)."""
    for path in paths:
        said = verdicts.tail(path, MESSAGE_BYTES).decode(errors="replace").strip()
        if said:
            return said
    return ""
