"""One submission on one test of an interactive problem: the submission and the package's output
validator (the interactor) run at once, each under its own limits, the interactor's standard
output the submission's standard input and the submission's standard output the interactor's
standard input.

The two are joined by two FIFOs in the run's folder. Each side is a run of its own (its own
supervisor, limits and records), so the interactor's time never counts against the submission.
Opening a FIFO waits for its other end; the interactor's side opens its output before its input
(through a small sh line), the submission's side its input before its output, so the two meet
in one order and neither waits for the other for ever; a side that never comes is ended by the
other's wall-clock cap.

The verdict, as the reference tool gives it: the interactor's failure (an exit other than 42 or
43, a crash, an overrun) is a judge error; the interactor's wrong answer when it ended first is a
wrong answer (the submission may then crash or wait on a closed pipe); else a submission over its
time is TL, one that crashed RE (ML, OL as for any run); else the interactor's verdict.
"""

import dataclasses
import os
import signal
import tempfile
import threading
import time
from typing import List, Optional, Tuple

from judging import check, languages, runner, sandbox, verdicts
from judging.package import Program, TestCase
from judging.test_run import TestRun
from judging.verdicts import Ruling, Verdict

MIB = 1 << 20
# Two ends closer than this are told apart by how the submission ended, not by their times.
SAME_MOMENT_SECONDS = 0.25
RELEASE_SECONDS = 0.02  # how often a side that waits on a FIFO its ended partner never opened is let go
# The interactor opens its output (what the submission reads) before its input, so that it meets
# the submission's side, which opens its input first.
JOINED = 'exec "$0" "$@" >"$JUDGE_TO_SUBMISSION" <"$JUDGE_FROM_SUBMISSION"'


@dataclasses.dataclass(frozen=True)
class Side:
    """What a side's run came to, and when it returned."""
    outcome: runner.Outcome
    ended: float


@dataclasses.dataclass(frozen=True)
class Interactor:
    command: List[str]
    flags: List[str]
    limits: runner.Limits
    custom_score: bool


def ruling(submission: runner.Outcome, submission_limits: runner.Limits, interactor: runner.Outcome,
           interactor_first: bool, stderr_tail: bytes = b"") -> Ruling:
    """The verdict of one interactive run from its two sides, before the interactor's score."""
    if interactor.start_error is not None:
        return Ruling(Verdict.JE, "interactor not started: " + interactor.start_error)
    if interactor.wall_capped and not submission.wall_capped:
        return Ruling(Verdict.JE, "the interactor did not finish")
    interactor_failed = interactor.signal is not None or interactor.exit_code not in (42, 43)
    if interactor_failed and not interactor.wall_capped:
        return Ruling(Verdict.JE, "interactor " + interactor.status_text())
    if interactor.exit_code == 43 and interactor_first:
        return Ruling(Verdict.WA)
    failure = verdicts.of_run(submission, submission_limits, stderr_tail)
    if failure is not None:
        return failure
    if interactor.wall_capped:
        return Ruling(Verdict.JE, "the interactor did not finish")
    return Ruling(Verdict.AC) if interactor.exit_code == 42 else Ruling(Verdict.WA)


def interactor_first(submission: Side, interactor: Side) -> bool:
    """Whether the interactor ended before the submission. The two ends are taken when each
    supervisor saw them, which a loaded machine can delay by some milliseconds; within that much,
    how the submission ended says which came first: a write to a closed pipe (SIGPIPE) or an exit
    of its own (an error exit when a read or write failed, as Python's on a broken pipe) follows
    the interactor's end; a crash by another signal, its CPU limit or the wall-clock cap does not."""
    gap = submission.ended - interactor.ended
    if abs(gap) > SAME_MOMENT_SECONDS:
        return gap > 0
    outcome = submission.outcome
    if outcome.signal == signal.SIGPIPE:
        return True
    return outcome.signal is None and not outcome.wall_capped


def _release(*fifos: str) -> None:
    """Once one side has ended, the other may still wait to open a FIFO that the first never
    opened (it could not start): an end opened here without waiting and closed at once lets that
    open return, and the side goes on to find the end of its input or a closed output."""
    for fifo in fifos:
        for flags in (os.O_RDONLY, os.O_WRONLY):
            try:
                os.close(os.open(fifo, flags | os.O_NONBLOCK | os.O_CLOEXEC))
            except OSError:
                pass  # no process waits on that end


def _run_side(request: runner.Request, results: List[Optional[Side]], index: int) -> None:
    outcome = runner.run(request)
    # When the program ended, as its supervisor saw it; when the report came, where it gave none.
    results[index] = Side(outcome, outcome.ended_at or time.monotonic())


def run_test(submission: Program, command: List[str], test: TestCase, folder: str, limits: runner.Limits,
             interactor: Interactor) -> TestRun:
    """The submission (its command) on the test against the interactor, in folder, with its record."""
    os.makedirs(folder)
    to_submission = os.path.join(folder, "to_submission")
    from_submission = os.path.join(folder, "from_submission")
    for fifo in (to_submission, from_submission):
        os.mkfifo(fifo, 0o600)
    stderr = os.path.join(folder, "stderr")
    open(stderr, "wb").close()
    # The interactor's feedback folder is outside the run's folder while the two run: what the
    # submission writes can never be read as feedback (in the sandbox it cannot reach it at all).
    feedback = tempfile.mkdtemp(prefix=".feedback-", dir=os.path.dirname(folder))
    run_limits, side_env = limits, None
    if submission.language in languages.WITHOUT_ADDRESS_SPACE_LIMIT and limits.memory_bytes is not None:
        # As for any run: the heap is bounded to the limit, and the verdict holds the peak to it.
        run_limits = dataclasses.replace(limits, memory_bytes=None)
        side_env = {"JUDGE_MEMORY_MIB": str(limits.memory_bytes // MIB)}
    # The submission sees its folder with the two pipes and its standard error in it, in the
    # sandbox where there is one, with the clean environment in either mode.
    contained = sandbox.Contained(folder, binds=((to_submission, False), (from_submission, True), (stderr, True)),
                                  memory_bytes=limits.memory_bytes)
    interactor_env = dict(os.environ, JUDGE_TO_SUBMISSION=to_submission, JUDGE_FROM_SUBMISSION=from_submission)
    requests = [
        runner.Request(command=command, cwd=folder, stdin=to_submission, stdout=from_submission,
                       stderr=stderr, limits=run_limits, env=side_env, contained=contained),
        runner.Request(command=["/bin/sh", "-c", JOINED] + interactor.command +
                       [test.input, test.answer, feedback + os.sep] + interactor.flags,
                       cwd=feedback, stdout=os.path.join(folder, "interactor.stdout"),
                       stderr=os.path.join(folder, "interactor.stderr"), limits=interactor.limits,
                       env=interactor_env),
    ]
    results: List[Optional[Side]] = [None, None]
    threads = [threading.Thread(target=_run_side, args=(request, results, i)) for i, request in enumerate(requests)]
    for thread in threads:
        thread.start()
    while any(thread.is_alive() for thread in threads):
        if not all(thread.is_alive() for thread in threads):
            _release(to_submission, from_submission)
        threads[0].join(RELEASE_SECONDS)
        threads[1].join(RELEASE_SECONDS if not threads[0].is_alive() else 0)
    ours, theirs = results
    assert ours is not None and theirs is not None
    for fifo in (to_submission, from_submission):
        verdicts.clear(fifo)
    verdicts.clear(os.path.join(folder, "feedback"))
    os.rename(feedback, os.path.join(folder, "feedback"))
    feedback = os.path.join(folder, "feedback")
    first = interactor_first(ours, theirs)
    verdict = ruling(ours.outcome, limits, theirs.outcome, first,
                     verdicts.tail(os.path.join(folder, "stderr")))
    message = check.first_message([os.path.join(feedback, "judgemessage.txt"),
                                   os.path.join(folder, "interactor.stderr")])
    score = None
    if verdict.verdict is Verdict.AC:
        verdict, score = _scored(verdict, feedback, interactor.custom_score)
    with verdicts.fresh_file(os.path.join(folder, "checker")) as f:
        f.write(message + ("\n" if message else ""))
    verdicts.write_record(folder, ours.outcome, verdict, message)
    _interactor_record(folder, theirs.outcome, first)
    not_started = ours.outcome.start_error is not None or theirs.outcome.start_error is not None
    return TestRun(test.name, verdict, score, ours.outcome.cpu_seconds, folder, ours.outcome, limits,
                   not_started, message)


def _interactor_record(folder: str, outcome: runner.Outcome, first: bool) -> None:
    lines = ["status: %s" % outcome.status_text(), "cpu: %.3f s" % outcome.cpu_seconds,
             "wall: %.3f s%s" % (outcome.wall_seconds, " (killed at the cap)" if outcome.wall_capped else ""),
             "peak memory: %d KiB" % outcome.peak_memory_kib, "ended %s" % ("first" if first else "second"),
             "stderr tail:"]
    text = "\n".join(lines) + "\n" + verdicts.tail(os.path.join(folder, "interactor.stderr")).decode(errors="replace")
    with verdicts.fresh_file(os.path.join(folder, "interactor.record")) as f:
        f.write(text if text.endswith("\n") else text + "\n")


def _scored(verdict: Ruling, feedback: str, custom_score: bool) -> Tuple[Ruling, Optional[float]]:
    if not custom_score:
        return verdict, None
    try:
        return verdict, check.read_score(os.path.join(feedback, "score.txt"))
    except ValueError as error:
        return Ruling(Verdict.JE, str(error)), None
