#!/usr/bin/env python3
"""Interactors as a judge runs them: each one started with two real pipes, one to its standard
input and one from its standard output, against a submission the driver plays from a script (or a
compiled submission joined to it by the same two pipes). Every case checks the exit code, the
verdict line on standard error, the bytes the submission was sent, and the file the verdict
leaves: the output for the checker (classic) or judgemessage.txt (ICPC), byte for byte.

A read from an interactor that does not answer gives up after a timeout and the case fails as
"hung", so an interactor that waits for a full buffer before answering fails here rather than
stopping the run.

Usage: interaction_test.py --interactor classic:PROGRAM --interactor icpc:PROGRAM ...
           --lines PROGRAM --solution PROGRAM --wrong-solution PROGRAM --scratch DIR
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Tuple

TIMEOUT = 20.0

# The test of every guessing case: n = 1000, the number 792, at most 10 questions.
GUESS_INPUT = b"1000 792 10\n"


class Hung(Exception):
    pass


class Submission:
    """The submission's ends of the two pipes: what it reads from the interactor and writes to it."""

    def __init__(self, reads: Optional[int], writes: Optional[int]) -> None:
        self.reads = reads
        self.writes = writes
        self.pending = b""
        self.received = b""

    def write(self, data: bytes) -> bool:
        """Writes everything, or stops where the interactor has gone; False then."""
        assert self.writes is not None
        view = memoryview(data)
        while view:
            _, ready, _ = select.select([], [self.writes], [], TIMEOUT)
            if not ready:
                raise Hung("the interactor stopped reading")
            try:
                view = view[os.write(self.writes, view[:65536]):]
            except BrokenPipeError:
                return False
        return True

    def read_line(self) -> bytes:
        """The next line from the interactor, without its LF; b"" at the end of its output."""
        assert self.reads is not None
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.reads], [], [], TIMEOUT)
            if not ready:
                raise Hung("no answer from the interactor")
            chunk = os.read(self.reads, 65536)
            if not chunk:
                break
            self.pending += chunk
            self.received += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line

    def read_to_end(self) -> None:
        """Reads until the interactor closes its output; it must, once it has decided."""
        while self.read_line() != b"" or self.pending:
            pass

    def close_output(self) -> None:
        if self.writes is not None:
            os.close(self.writes)
            self.writes = None

    def close_input(self) -> None:
        if self.reads is not None:
            os.close(self.reads)
            self.reads = None


Script = Callable[[Submission], None]


def halving(sub: Submission) -> None:
    """The correct submission: halves the range with every question."""
    low, high = 1, int(sub.read_line())
    while low < high:
        middle = (low + high) // 2
        sub.write(b"? %d\n" % middle)
        reply = sub.read_line()
        if reply == b"=":
            low = high = middle
        elif reply == b"<":
            high = middle - 1
        else:
            low = middle + 1
    sub.write(b"! %d\n" % low)


def right_then_waits(sub: Submission) -> None:
    """Right, and then waits for more input, which the interactor ends by closing its output."""
    halving(sub)
    sub.read_to_end()


def right_in_pieces(sub: Submission) -> None:
    """Right, with each question written a byte at a time."""
    sub.read_line()
    for question, reply in ((b"? 500\n", b">"), (b"? 792\n", b"=")):
        for byte in question:
            sub.write(bytes([byte]))
            time.sleep(0.001)
        if sub.read_line() != reply:
            raise AssertionError("unexpected reply to %r" % question)
    sub.write(b"! 792\n")


def wrong_number(sub: Submission) -> None:
    sub.read_line()
    sub.write(b"? 500\n")
    sub.read_line()
    sub.write(b"! 700\n")


def closes_early(sub: Submission) -> None:
    sub.read_line()
    sub.write(b"? 500\n")
    sub.read_line()
    sub.close_output()


def closes_mid_line(sub: Submission) -> None:
    sub.read_line()
    sub.write(b"? ")
    sub.close_output()


def floods_questions(sub: Submission) -> None:
    """Asks without reading a reply, far more than the bound."""
    sub.write(b"? 1\n" * 20000)


def floods_junk(sub: Submission) -> None:
    sub.write(b"x" * (1 << 20))


def floods_digits(sub: Submission) -> None:
    """One number of a million digits: refused without holding it."""
    sub.write(b"? " + b"9" * 1000000 + b"\n")


def never_reads(sub: Submission) -> None:
    """Its input closed before the interactor starts: every write of the interactor fails."""
    sub.write(b"? 500\n? 792\n! 792\n")


def extra_output(sub: Submission) -> None:
    halving(sub)
    sub.write(b"thanks\n")


def too_many_questions(sub: Submission) -> None:
    sub.read_line()
    for _ in range(11):
        sub.write(b"? 1\n")
        if sub.read_line() == b"":
            return


@dataclass
class Case:
    name: str
    play: Script
    # Exit code and verdict line: classic, then ICPC.
    classic: Tuple[int, bytes]
    icpc: Tuple[int, bytes]
    sent: Optional[bytes]  # everything the submission received, where it is fixed
    checker_output: bytes  # what the classic interactor leaves for the checker
    input_closed: bool = False


HALVING_SENT = b"1000\n>\n>\n<\n<\n>\n<\n>\n=\n"

CASES = [
    Case("right", halving, (0, b"ok found 792 with 8 questions"),
         (42, b"ok found 792 with 8 questions"), HALVING_SENT, b"8\n"),
    Case("right_then_waits", right_then_waits, (0, b"ok found 792 with 8 questions"),
         (42, b"ok found 792 with 8 questions"), HALVING_SENT, b"8\n"),
    Case("right_in_pieces", right_in_pieces, (0, b"ok found 792 with 2 questions"),
         (42, b"ok found 792 with 2 questions"), b"1000\n>\n=\n", b"2\n"),
    Case("wrong_number", wrong_number, (1, b"wrong answer answered 700, the number is 792"),
         (43, b"wrong answer answered 700, the number is 792"), b"1000\n>\n", b"1\n"),
    Case("closes_early", closes_early,
         (1, b"wrong answer Unexpected end of file - '?' expected (the submission's output ended)"),
         (43, b"wrong answer Unexpected end of file - '?' expected (the submission's output ended)"),
         b"1000\n>\n", b""),
    Case("closes_mid_line", closes_mid_line,
         (1, b"wrong answer Unexpected end of file - int32 expected (the submission's output ended)"),
         (43, b"wrong answer Unexpected end of file - int32 expected (the submission's output ended)"),
         b"1000\n", b""),
    Case("floods_questions", floods_questions, (1, b"wrong answer more than 10 questions"),
         (43, b"wrong answer more than 10 questions"), b"1000\n" + b">\n" * 10, b""),
    Case("floods_junk", floods_junk,
         (2, b"wrong output format Unexpected character 'x', but '?' expected"),
         (43, b"wrong output format Unexpected character 'x', but '?' expected"), b"1000\n", b""),
    Case("floods_digits", floods_digits,
         (2, b"wrong output format Expected integer, but \"999999999999999999999999999999..."
             b"9999999999999999999999999999999\" found"),
         (43, b"wrong output format Expected integer, but \"999999999999999999999999999999..."
              b"9999999999999999999999999999999\" found"), b"1000\n", b""),
    Case("never_reads", never_reads, (0, b"ok found 792 with 2 questions"),
         (42, b"ok found 792 with 2 questions"), None, b"2\n", input_closed=True),
    Case("extra_output", extra_output,
         (2, b"wrong output format Extra information in the output file"),
         (43, b"wrong output format Extra information in the output file"), HALVING_SENT, b"8\n"),
    Case("too_many_questions", too_many_questions, (1, b"wrong answer more than 10 questions"),
         (43, b"wrong answer more than 10 questions"), b"1000\n" + b">\n" * 10, b""),
]


@dataclass
class Run:
    code: int
    stderr: bytes
    sent: bytes
    files: Dict[str, bytes] = field(default_factory=dict)
    hung: str = ""  # what the driver waited for in vain, or what the script found wrong


def command(protocol: str, program: str, work: str) -> List[str]:
    if protocol == "icpc":
        feedback = os.path.join(work, "feedback") + "/"
        os.makedirs(feedback)
        return [program, os.path.join(work, "in"), os.path.join(work, "ans"), feedback]
    return [program, os.path.join(work, "in"), os.path.join(work, "out"), os.path.join(work, "ans")]


def left_files(work: str) -> Dict[str, bytes]:
    files = {}
    for folder, _, names in os.walk(work):
        for name in names:
            path = os.path.join(folder, name)
            if name not in ("in", "ans"):
                with open(path, "rb") as f:
                    files[os.path.relpath(path, work)] = f.read()
    return files


def play(argv: List[str], work: str, script: Script, input_closed: bool = False) -> Run:
    """Starts the interactor on two pipes and plays the script as its submission."""
    interactor_stdin, to_interactor = os.pipe()
    from_interactor, interactor_stdout = os.pipe()
    if input_closed:
        os.close(from_interactor)
    stderr_path = os.path.join(work, "..", os.path.basename(work) + ".stderr")
    with open(stderr_path, "wb") as stderr:
        process = subprocess.Popen(argv, stdin=interactor_stdin, stdout=interactor_stdout,
                                   stderr=stderr, cwd=work)
    os.close(interactor_stdin)
    os.close(interactor_stdout)
    sub = Submission(None if input_closed else from_interactor, to_interactor)
    hung = ""
    try:
        script(sub)
        sub.close_output()
        if sub.reads is not None:
            sub.read_to_end()
        process.wait(timeout=TIMEOUT)
    except (Hung, AssertionError, subprocess.TimeoutExpired) as error:
        process.kill()
        process.wait()
        hung = str(error) or "the interactor did not end"
    finally:
        sub.close_output()
        sub.close_input()
    with open(stderr_path, "rb") as f:
        text = f.read()
    return Run(process.returncode, text, sub.received, left_files(work), hung)


def pair(argv: List[str], work: str, submission: str) -> Run:
    """The interactor and a compiled submission, each with the other's pipe ends."""
    submission_stdin, interactor_stdout = os.pipe()
    interactor_stdin, submission_stdout = os.pipe()
    stderr_path = os.path.join(work, "..", os.path.basename(work) + ".stderr")
    with open(stderr_path, "wb") as stderr:
        interactor = subprocess.Popen(argv, stdin=interactor_stdin, stdout=interactor_stdout,
                                      stderr=stderr, cwd=work)
    peer = subprocess.Popen([submission], stdin=submission_stdin, stdout=submission_stdout)
    for end in (submission_stdin, interactor_stdout, interactor_stdin, submission_stdout):
        os.close(end)
    hung = ""
    try:
        interactor.wait(timeout=TIMEOUT)
        peer.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        for process in (interactor, peer):
            process.kill()
            process.wait()
        hung = "the pair did not end"
    with open(stderr_path, "rb") as f:
        text = f.read()
    return Run(interactor.returncode, text, b"", left_files(work), hung)


def expect(failures: List[str], label: str, run: Run, code: int, line: bytes,
           result_file: Optional[Tuple[str, bytes]]) -> None:
    if run.hung:
        failures.append("%s: hung: %s" % (label, run.hung))
        return
    problems = []
    if run.code != code:
        problems.append("exit code %d, expected %d" % (run.code, code))
    if run.stderr != line + b"\n":
        problems.append("standard error %r, expected %r" % (run.stderr[:300], line + b"\n"))
    if result_file is not None:
        name, content = result_file
        expected_files = {name: content}
        if run.files != expected_files:
            problems.append("files %r, expected %r" % (
                {k: v[:300] for k, v in run.files.items()}, expected_files))
    failures.extend("%s: %s" % (label, p) for p in problems)


def fresh(scratch: str, name: str, answer: bytes = b"792\n", given: bytes = GUESS_INPUT) -> str:
    work = os.path.join(scratch, name)
    os.makedirs(work)
    for file, content in (("in", given), ("ans", answer)):
        with open(os.path.join(work, file), "wb") as f:
            f.write(content)
    return work


def guess_cases(failures: List[str], scratch: str, protocol: str, program: str, tag: str) -> None:
    for case in CASES:
        label = "%s %s" % (tag, case.name)
        work = fresh(scratch, "%s-%s" % (tag, case.name))
        run = play(command(protocol, program, work), work, case.play, case.input_closed)
        code, line = case.classic if protocol == "classic" else case.icpc
        # Nothing else is left: no score.txt, no output file in the ICPC form.
        left = ("out", case.checker_output) if protocol == "classic" else (
            os.path.join("feedback", "judgemessage.txt"), line + b"\n")
        expect(failures, label, run, code, line, left)
        if not run.hung and case.sent is not None and run.sent != case.sent:
            failures.append("%s: the submission was sent %r, expected %r" % (
                label, run.sent[:300], case.sent))


def compiled_submissions(failures: List[str], scratch: str, protocol: str, program: str,
                         tag: str, solution: str, wrong: str) -> None:
    ok = 42 if protocol == "icpc" else 0
    rejected = 43 if protocol == "icpc" else 1
    given = b"1000000000 123456789 30\n"
    for name, submission, code, line in (
            ("solution", solution, ok, b"ok found 123456789 with 29 questions"),
            ("wrong_solution", wrong, rejected, b"wrong answer answered 1000000000, the number is 123456789")):
        label = "%s compiled %s" % (tag, name)
        work = fresh(scratch, "%s-compiled-%s" % (tag, name), given=given)
        run = pair(command(protocol, program, work), work, submission)
        expect(failures, label, run, code, line, None)


def command_lines(failures: List[str], scratch: str, protocol: str, program: str, tag: str) -> None:
    """Reports before any stream is open go to standard error too, never to the submission."""
    work = fresh(scratch, "%s-usage" % tag)
    if protocol == "icpc":
        usage = (b"<input-file> <answer-file> <feedback-dir> [<flag>...] < team-output "
                 b"> team-input")
        rows = [([program, "in", "ans"], True), ([program, "in", "ans", ""], False)]
    else:
        usage = b"<input-file> <output-file> [<answer-file>]"
        rows = [([program, "in"], True), ([program, "in", "out", "ans", "more"], True)]
    for argv, usage_error in rows:
        ran = subprocess.run(argv, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=TIMEOUT)
        line = (b"FAIL Program must be run with the following arguments: " + usage +
                b"\nUse \"--help\" to get help information" if usage_error else
                b"FAIL The feedback directory (the third argument) is empty: the verdict's files "
                b"could not be written")
        label = "%s %r" % (tag, argv[1:])
        if (ran.returncode, ran.stdout, ran.stderr) != (3, b"", line + b"\n"):
            failures.append("%s: exit %d, stdout %r, stderr %r" % (
                label, ran.returncode, ran.stdout, ran.stderr))
    if protocol == "classic":
        # The answer file may be left out; this interactor never reads it.
        work = fresh(scratch, "%s-no-answer" % tag)
        run = play([program, "in", "out"], work, halving)
        expect(failures, "%s without an answer file" % tag, run, 0,
               b"ok found 792 with 8 questions", ("out", b"8\n"))
        # An output for the checker that cannot be created fails before anything is sent.
        work = fresh(scratch, "%s-no-output" % tag)
        run = play([program, "in", os.path.join("missing", "out")], work, lambda sub: None)
        expect(failures, "%s unwritable output" % tag, run, 3,
               b"FAIL Can not create file \"missing/out\": No such file or directory", None)
        if not run.hung and run.sent != b"":
            failures.append("%s unwritable output: sent %r" % (tag, run.sent))


def line_cases(failures: List[str], scratch: str, program: str) -> None:
    """Lines that come in pieces or are longer than the stream's buffer are answered as soon as
    their line end arrives; a submission that stops in the middle of a line is a wrong answer."""
    long_line = b"a" * 200000

    def long_lines(sub: Submission) -> None:
        for line in (long_line, b"", b"short", long_line + b"b"):
            sub.write(line + b"\n")
            if sub.read_line() != b"%d" % len(line):
                raise AssertionError("wrong length for a line of %d bytes" % len(line))
        sub.write(b"end\n")

    def stops(sub: Submission) -> None:
        sub.write(b"one\n")
        sub.read_line()
        sub.write(b"half a line")

    for name, script, code, line in (
            ("long_lines", long_lines, 0, b"ok 4 lines"),
            ("stops", stops, 1,
             b"wrong answer Unexpected end of file - line expected (the submission's output ended)")):
        work = fresh(scratch, "lines-" + name)
        run = play([program, "in", "out"], work, script)
        expect(failures, "lines " + name, run, code, line, ("out", b""))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--interactor", action="append", required=True,
                        help="protocol:program, protocol classic or icpc")
    parser.add_argument("--lines", required=True)
    parser.add_argument("--solution", required=True)
    parser.add_argument("--wrong-solution", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    # A judge starts the interactor with SIGPIPE at its default, which ends a process that
    # writes to a closed pipe; subprocess restores it in the child, and this driver must not die
    # of it either.
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    failures: List[str] = []
    for index, given in enumerate(args.interactor):
        protocol, _, program = given.partition(":")
        program = os.path.abspath(program)
        tag = "%s#%d" % (protocol, index)
        guess_cases(failures, args.scratch, protocol, program, tag)
        compiled_submissions(failures, args.scratch, protocol, program, tag,
                             os.path.abspath(args.solution), os.path.abspath(args.wrong_solution))
        command_lines(failures, args.scratch, protocol, program, tag)
    line_cases(failures, args.scratch, os.path.abspath(args.lines))
    for failure in failures:
        print(failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
