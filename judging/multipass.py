"""One submission on one test of a multi-pass problem (2025-09, type multi-pass): the submission is
run again on the input that the output validator left as feedback_dir/nextpass.in, pass after
pass, up to the problem's validation_passes.

Each pass is a run of its own under the full limits, in runs/<submission>/<test>/pass-N/, checked
by the output validator with the test's own .in and .ans (the format does not adjust them) and
one feedback folder kept over all the passes (outside the runs' reach while they run, in the
test's folder at the end). Judging stops at the first pass that is not accepted; an accepted pass
that leaves nextpass.in asks for another. It is a judge error to leave nextpass.in with any exit
but 42, or to ask for more passes than validation_passes. The run's CPU time is its slowest
pass's, as the limits hold for each pass alone.
"""

import os
import shutil
import tempfile
from typing import List, Optional, Tuple

from judging import check, runner, verdicts
from judging.package import Program, TestCase
from judging.test_run import Files, TestRun, run_submission
from judging.verdicts import Ruling, Verdict

NEXT_PASS = "nextpass.in"


def run_test(submission: Program, command: List[str], test: TestCase, folder: str, limits: runner.Limits,
             validator: check.ValidatorRun, passes: int, custom_score: bool) -> TestRun:
    if os.path.isdir(folder):
        shutil.rmtree(folder)  # a timing run that went past the final limit
    os.makedirs(folder)
    feedback = tempfile.mkdtemp(prefix=".feedback-", dir=os.path.dirname(folder))
    given = test
    slowest: Optional[runner.Outcome] = None
    verdict, message, score, not_started = Ruling(Verdict.JE, "no pass was run"), "", None, False
    try:
        for number in range(1, passes + 1):
            where = os.path.join(folder, "pass-%d" % number)
            os.makedirs(where)
            outcome, output = run_submission(submission, command, given, where, limits, Files())
            if slowest is None or outcome.cpu_seconds > slowest.cpu_seconds:
                slowest = outcome
            failure = verdicts.of_run(outcome, limits, verdicts.tail(os.path.join(where, "stderr")),
                                      verdicts.file_size(output))
            not_started = outcome.start_error is not None
            if failure is None and not verdicts.regular_output(output, outcome):
                failure = Ruling(Verdict.WA, "output is not a regular file")
            verdicts.write_record(where, outcome, failure or "checked")
            if failure is not None:
                verdict = failure
                break
            verdict, message, score, next_input, stopped = _check_pass(validator, test, output, where, feedback,
                                                                      custom_score, number == passes)
            if stopped or next_input is None:
                break
            given = TestCase(test.name, next_input, test.answer, test.config)
    finally:
        verdicts.clear(os.path.join(folder, "feedback"))
        os.rename(feedback, os.path.join(folder, "feedback"))
    assert slowest is not None
    with verdicts.fresh_file(os.path.join(folder, "checker")) as f:
        f.write(message + ("\n" if message else ""))
    verdicts.write_record(folder, slowest, verdict, message)
    return TestRun(test.name, verdict, score, slowest.cpu_seconds, folder, slowest, limits, not_started, message)


def _check_pass(validator: check.ValidatorRun, test: TestCase, output: str, where: str, feedback: str,
                custom_score: bool, last: bool) -> Tuple[Ruling, str, Optional[float], Optional[str], bool]:
    """(verdict, message, score, the next pass's input or None, whether judging stops) of one pass."""
    next_pass = os.path.join(feedback, NEXT_PASS)
    verdicts.clear(next_pass)  # removed before every pass, as the format has it
    outcome, message = check.validate_output(validator, test, output, feedback, where)
    left_next = os.path.lexists(next_pass)
    done = check.judged(outcome, message, feedback, custom_score)
    if done.verdict.verdict is Verdict.JE:
        return done.verdict, message, None, None, True
    if left_next and outcome.exit_code != 42:
        return Ruling(Verdict.JE, "the output validator left %s and exited %s" % (NEXT_PASS, outcome.exit_code)), \
            message, None, None, True
    if done.verdict.verdict is not Verdict.AC:
        return done.verdict, message, None, None, True
    if left_next:
        if last:
            return Ruling(Verdict.JE, "the output validator asked for more passes than validation_passes"), \
                message, None, None, True
        if not verdicts.regular_file(next_pass):
            return Ruling(Verdict.JE, "%s is not a regular file" % NEXT_PASS), message, None, None, True
        kept = os.path.join(where, NEXT_PASS)
        shutil.copyfile(next_pass, kept)
        return Ruling(Verdict.AC), message, None, kept, False
    return done.verdict, message, done.score, None, True
