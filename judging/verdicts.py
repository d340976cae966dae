"""What a finished run amounts to, and the record that each run folder keeps of it.

A run that did not end normally within its limits gets one verdict with its cause:
TL (cpu 2.31 s) or TL (wall 3.00 s), OL, ML, RE (signal 11), RE (exit 3). A program that could
not be started at all is the judge's failure, JE (not started: ...), never the program's. The
order matters: a program stopped for its CPU time is a time limit even though a signal ended it,
and one killed by the file-size limit is an output limit.

Memory: the limit is an address-space limit, so a refused allocation shows as a crash, not as a
measure. A crash counts as ML when the peak resident memory reached the limit or the program's
standard error ends with a runtime's out-of-memory report (std::bad_alloc, MemoryError, ...).
In the sandbox with control groups (docs/containment.md) the limit holds for the run's processes
together as well: when the kernel kills one of them for it, the run's peak is its group's, which
has reached the limit, so the run is ML whatever it did after.
"""

import dataclasses
import enum
import os
import shutil
import signal
import stat
from typing import Optional

from judging import runner

MEMORY_FAILURE_MARKS = (b"std::bad_alloc", b"MemoryError", b"Cannot allocate memory", b"out of memory")
TAIL_BYTES = 2048


class Verdict(enum.Enum):
    """Every verdict the judge gives, with each name it goes by: its code (the records and the
    package report), its word in the orvels table, its status in the records an ejudge valuer
    reads, its code for a format's grader, and its colour on a terminal. A memory or output limit
    is a run-time error to a grader; to ejudge an output limit is the run-time error its signal
    makes, and a check that failed is its "check failed"."""

    AC = ("AC", "OK", 0, "AC", "32")
    WA = ("WA", "WA", 5, "WA", "31")
    PE = ("PE", "PE", 4, "WA", "31")
    RE = ("RE", "RE", 2, "RTE", "35")
    TL = ("TL", "TL", 3, "TLE", "35")
    ML = ("ML", "ML", 12, "RTE", "35")
    OL = ("OL", "RE", 2, "RTE", "35")
    JE = ("JE", "CF", 6, "JE", "1;31")
    CE = ("CE", "CE", 1, "CE", "1;31")

    def __init__(self, code: str, table_word: str, ejudge_status: int, grader_code: str, colour: str) -> None:
        self.code = code
        self.table_word = table_word
        self.ejudge_status = ejudge_status
        self.grader_code = grader_code
        self.colour = colour

    @classmethod
    def of_code(cls, code: str) -> "Verdict":
        return cls[code]

    @classmethod
    def of_grader_code(cls, code: str) -> "Verdict":
        """A grader's word as a verdict; MLE, OLE and PE are words some graders print too."""
        return {"RTE": cls.RE, "TLE": cls.TL, "MLE": cls.ML, "OLE": cls.OL, "PE": cls.WA}.get(code) or cls[code]

    def __str__(self) -> str:
        return self.code


@dataclasses.dataclass(frozen=True)
class Ruling:
    """A verdict with what caused it: "TL (cpu 2.31 s)"."""
    verdict: Verdict
    cause: str = ""

    @property
    def code(self) -> str:
        return self.verdict.code

    def __str__(self) -> str:
        return "%s (%s)" % (self.verdict.code, self.cause) if self.cause else self.verdict.code


def open_regular(path):
    """The file open for reading when it is a regular file, None when it is something else (a
    FIFO would block its reader); OSError when there is nothing to open, or a link. The files
    read here sit where a program or a validator could have put anything in their place."""
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        return None
    return os.fdopen(fd, "rb")


def tail(path, size=TAIL_BYTES):
    """The last bytes of a regular file, or b"" when there is none."""
    try:
        f = open_regular(path)
    except OSError:
        return b""
    if f is None:
        return b""
    with f:
        f.seek(0, os.SEEK_END)
        f.seek(max(0, f.tell() - size))
        return f.read()


def file_size(path):
    try:
        return os.lstat(path).st_size
    except OSError:
        return 0


def of_run(outcome: runner.Outcome, limits: runner.Limits, stderr_tail: bytes = b"", written: int = 0) -> Optional[Ruling]:
    """The verdict of a run that failed by itself, or None when it ended normally within limits.
    written: the bytes of output it left, against the output limit (a program may ignore the
    signal and go on with refused writes)."""
    if outcome.start_error is not None:
        return Ruling(Verdict.JE, "not started: " + outcome.start_error)
    over_cpu = limits.cpu_seconds is not None and (outcome.cpu_seconds > limits.cpu_seconds
                                                   or outcome.signal == signal.SIGXCPU)
    if over_cpu:
        return Ruling(Verdict.TL, "cpu %.2f s" % outcome.cpu_seconds)
    if outcome.wall_capped:
        return Ruling(Verdict.TL, "wall %.2f s" % outcome.wall_seconds)
    if limits.output_bytes is not None and (outcome.signal == signal.SIGXFSZ or written > limits.output_bytes):
        return Ruling(Verdict.OL, "over %d bytes" % limits.output_bytes)
    failed = outcome.signal is not None or outcome.exit_code != 0
    if limits.memory_bytes is not None and (outcome.peak_memory_kib * 1024 >= limits.memory_bytes or
                                            (failed and any(m in stderr_tail for m in MEMORY_FAILURE_MARKS))):
        return Ruling(Verdict.ML, "over %d MiB" % (limits.memory_bytes >> 20))
    if outcome.signal is not None:
        return Ruling(Verdict.RE, "signal %d" % outcome.signal)
    if outcome.exit_code is not None and outcome.exit_code != 0:
        return Ruling(Verdict.RE, "exit %d" % outcome.exit_code)
    return None


def regular_file(path):
    """A regular file, not a link to one (which could point at the answer), a device or a folder."""
    try:
        return stat.S_ISREG(os.lstat(path).st_mode)
    except OSError:
        return False


def regular_output(path, outcome: runner.Outcome):
    """The output file is the regular file the program was given, not a link, device or folder
    put in its place (which could point at the answer)."""
    try:
        info = os.lstat(path)
    except OSError:
        return False
    return stat.S_ISREG(info.st_mode) and outcome.stdout_identity == [info.st_dev, info.st_ino]


def write_record(folder, outcome: runner.Outcome, verdict, checker_message="", name="record"):
    """The run's record, one "key: value" line each, then the tail of its standard error."""
    lines = [
        "verdict: %s" % (verdict if verdict is not None else "-"),
        "status: %s" % outcome.status_text(),
        "cpu: %.3f s" % outcome.cpu_seconds,
        "wall: %.3f s%s" % (outcome.wall_seconds, " (killed at the cap)" if outcome.wall_capped else ""),
        "peak memory: %d KiB" % outcome.peak_memory_kib,
    ]
    if outcome.left_behind:
        lines.append("processes left behind: %d" % outcome.left_behind)
    if checker_message:
        lines.append("checker: " + " ".join(checker_message.split("\n")).strip())
    err = tail(os.path.join(folder, "stderr"))
    lines.append("stderr tail:")
    text = "\n".join(lines) + "\n" + err.decode(errors="replace")
    with fresh_file(os.path.join(folder, name)) as f:
        f.write(text if text.endswith("\n") else text + "\n")


def clear(path):
    """Removes whatever a run left at a path the judge is to write: a folder (of forged feedback,
    say), a link out of the work folder, a FIFO that would block the writer."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.unlink(path)


def fresh_file(path):
    """A new regular file open for writing at path, in place of whatever the run left there: a
    link would be written through (to any file the judge may write), and a FIFO would block."""
    clear(path)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o644)
    return os.fdopen(fd, "w")
