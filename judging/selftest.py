"""The validators' self-tests: trials that a package's own validators must get right, found in
two parts, each a pure function that the pipeline calls with the running of the validators.

The input validators (run): junk files and altered copies of the tests, each of which some
validator must refuse. Altered copies: spaces added after white space, spaces at the ends of
lines, line ends doubled, leading zeros on integers, CR LF line ends, the final line end removed,
junk at the end. An alteration is tried on the tests that it changes, in order, up to
TESTS_PER_ALTERATION of them; the first test on which all validators accept it is reported. The junk is fixed (a seeded generator), so every run tries the
same bytes.

The output validators (output_findings): junk outputs (JUNK_OUTPUTS), each given as the
submission's output for a test, which the check must neither crash on nor accept; and each test's
answer file, given as the output of its own test, which the check must accept (not for
interactive or multi-pass problems, whose answer file is not an output). Only a package with an
output validator of its own is self-tested: the default comparison is this judge's own code,
tested with it, so the pipeline does not call output_findings then.

Memory: the tests are read a batch at a time, when their turn comes (as many as there are
workers, and no more once they hold 64 MiB), and each trial is written to its file block by
block as it is made, so the self-test holds one batch and a block per trial at once, whatever the
size of the package; the junk outputs of several MiB are never held whole.
"""

import dataclasses
import os
import random
import re
import shutil
import tempfile
from typing import BinaryIO, Callable, Dict, Iterable, Iterator, List, Optional, Protocol, Sequence, Tuple, Union

# An alteration is tried on this many tests that it changes, at most, and no more once the
# validators refused it on all of them: the reference tool tries each on one test, the first it
# changes; a few more catch a validator that is lax on some tests only, and a package of
# thousands of tests is not validated thousands of times over.
TESTS_PER_ALTERATION = 8
_RANDOM = random.Random(20260101)
JUNK = [
    ("an empty file", b""),
    ("random bytes", bytes(_RANDOM.randrange(256) for _ in range(1024))),
    ("the printable ASCII characters", bytes(range(32, 127))),
    ("random printable text", bytes(_RANDOM.choice(b"0123456789 \n-abcxyzABC.,") for _ in range(200))),
]
_JUNK_TAIL = bytes(_RANDOM.choice(b"0123456789abcdefXYZ !?-+.\n") for _ in range(40)) + b"\n"

# A substitution runs on blocks of whole lines of about this size: over a whole test of megabytes,
# re.sub holds a piece for every match at once, some thirty times the test's size.
_BLOCK_BYTES = 1 << 16

Pieces = Callable[[bytes], Iterator[bytes]]  # an alteration: the altered copy's bytes, in pieces


def _sub(pattern, replacement) -> Pieces:
    """The substitution, block by block: each block ends just after a line end, so a match never
    spans two blocks (no pattern here matches across a line end, or looks past one) and the
    pieces are the bytes of one substitution over the whole."""
    compiled = re.compile(pattern)

    def pieces(data):
        start = 0
        while start < len(data):
            end = data.find(b"\n", start + _BLOCK_BYTES)
            end = len(data) if end < 0 else end + 1
            yield compiled.sub(replacement, data[start:end])
            start = end
    return pieces


def _without_final_line_end(data):
    yield memoryview(data)[:-1] if data.endswith(b"\n") else data


def _with_junk_tail(data):
    yield data
    yield _JUNK_TAIL


ALTERATIONS: List[Tuple[str, Pieces]] = [
    ("spaces added after white space", _sub(rb"([ \n])", rb"\1 ")),
    ("spaces added at the ends of lines", _sub(rb"\n", b" \n")),
    ("line ends doubled", _sub(rb"\n", b"\n\n")),
    ("leading zeros added to integers", _sub(rb"(?<![0-9.eE+-])(-?)([0-9]+)(?![0-9.])", rb"\g<1>00\g<2>")),
    ("CR LF line ends", _sub(rb"\r?\n", b"\r\n")),
    ("the final line end removed", _without_final_line_end),
    ("junk added at the end", _with_junk_tail),
]


def altered(pieces: Pieces, data: bytes) -> bytes:
    """The whole altered copy, for a reader who wants to see it."""
    return b"".join(bytes(piece) for piece in pieces(data))


def _write_altered(pieces: Pieces, data: bytes, out: BinaryIO) -> bool:
    """Write the altered copy; whether it differs from the test."""
    original = memoryview(data)
    position, changed = 0, False
    for piece in pieces(data):
        size = len(piece)
        changed = changed or original[position:position + size] != piece
        position += size
        out.write(piece)
    return changed or position != len(data)


@dataclasses.dataclass(frozen=True)
class Accepted:
    description: str
    source: Optional[str]

    def __str__(self):
        if self.source is None:
            return "the input validators accept junk: %s" % self.description
        return "the input validators accept an altered test: %s (from %s)" % (self.description, self.source)


def run(tests: Iterable[Tuple[str, Callable[[], bytes]]], accepts: Callable[[str], bool], map_in_order,
        scratch: str, batch: int = 1, batch_bytes: int = 64 << 20) -> List[Accepted]:
    """For each kind of trial, the first one that every validator accepts (accepts(path) on the
    file that holds it, in the folder scratch), the junk first, then the alterations in their
    order, each from the first test in the package's order that it gets through on.

    tests: (name, read) pairs, read() giving the test's bytes. map_in_order runs the trials of
    up to `batch` tests at once (fewer where their bytes would pass batch_bytes), so that a
    package of many small tests keeps every worker busy. An alteration found on one test is not
    tried on the tests of later batches, nor is one that the validators refused on
    TESTS_PER_ALTERATION tests that it changes."""
    junk = map_in_order(lambda item: _trial(scratch, _writing(item[1]), accepts), JUNK)
    found: Dict[str, Optional[str]] = {description: None for (description, _), accepted in zip(JUNK, junk) if accepted}
    pending_tests = iter(tests)
    tried: Dict[str, int] = {}
    refused = set()
    while True:
        pending = [(d, pieces) for d, pieces in ALTERATIONS if d not in found and d not in refused]
        if not pending:
            break
        loaded = _batch_of(pending_tests, batch, batch_bytes)
        if not loaded:
            break
        trials = [(name, data, alteration) for name, data in loaded for alteration in pending]
        results = map_in_order(lambda item: _tried(scratch, lambda out: _write_altered(item[2][1], item[1], out),
                                                   accepts), trials)
        for (name, _, (description, _)), (worth, accepted) in zip(trials, results):
            if description in found:
                continue
            if accepted:
                found[description] = name
            elif worth:
                tried[description] = tried.get(description, 0) + 1
                if tried[description] == TESTS_PER_ALTERATION:
                    refused.add(description)
    order = [d for d, _ in JUNK] + [d for d, _ in ALTERATIONS]
    return [Accepted(d, found[d]) for d in order if d in found]


def _batch_of(tests: Iterator[Tuple[str, Callable[[], bytes]]], count: int, most_bytes: int) -> List[Tuple[str, bytes]]:
    """The next tests, read: at least one, at most count, and none more once they hold most_bytes."""
    loaded: List[Tuple[str, bytes]] = []
    size = 0
    for name, read in tests:
        data = read()
        loaded.append((name, data))
        size += len(data)
        if len(loaded) >= count or size >= most_bytes:
            break
    return loaded


def _tried(scratch, write, accepts) -> Tuple[bool, bool]:
    """(whether the trial was worth a try, whether it got through)."""
    worth = [False]

    def writing(out):
        worth[0] = write(out)
        return worth[0]
    accepted = _trial(scratch, writing, accepts)
    return worth[0], accepted


def _writing(data):
    def write(out):
        out.write(data)
        return True
    return write


def _trial(scratch, write, accepts):
    """write(out) puts the trial's bytes in a file of its own and says whether they are worth a
    try (an altered copy equal to the test proves nothing); then accepts(path) on it."""
    fd, path = tempfile.mkstemp(dir=scratch, prefix="trial-")
    try:
        with os.fdopen(fd, "wb") as out:
            worth = write(out)
        return worth and accepts(path)
    finally:
        os.remove(path)



# The output validators' self-test.

class CheckVerdict(Protocol):
    """What a check gives: its code, and a finding shows str() of it (the code and its cause)."""
    @property
    def code(self) -> str: ...


CheckResult = Union[str, CheckVerdict]  # a bare code will do for a check with nothing more to say
Check = Callable[[str, str], CheckResult]  # check(test name, output path)
Writer = Callable[[BinaryIO, str], None]  # writer(out, the test's answer path)

_BLOCK = 1 << 16
# Under the format's default output limit, 8 MiB, so that a submission could print it and the
# check would then read it.
LONG_LINE_BYTES = 6 << 20
ANSWERS_SHOWN = 5  # a check that refuses every answer says so in a few lines, not one a test
_SHOWN_CHARS = 300


def _fixed(data: bytes) -> Writer:
    def write(out: BinaryIO, answer: str) -> None:
        out.write(data)
    return write


def _repeated(first: bytes, unit: bytes, size: int) -> Writer:
    """first, then unit over and over to size bytes in all, then a line end; a block at a time."""
    block = unit * (_BLOCK // len(unit))

    def write(out: BinaryIO, answer: str) -> None:
        out.write(first)
        left = size - len(first)
        while left > 0:
            out.write(memoryview(block)[:min(left, len(block))])
            left -= len(block)
        out.write(b"\n")
    return write


def _answer_then_junk(out: BinaryIO, answer: str) -> None:
    with open(answer, "rb") as f:
        shutil.copyfileobj(f, out, _BLOCK)
        size = f.tell()
        f.seek(max(size - 1, 0))
        last = f.read(1)
    out.write((b"\n" if last not in (b"", b"\n") else b"") + b"junk 1\n")


_OUTPUT_RANDOM = random.Random(20260102)
# (description, writer, whether it is made from the answer, and so is no junk where the answer is
# no output). The description names the junk in a finding.
JUNK_OUTPUTS: List[Tuple[str, Writer, bool]] = [
    ("an empty output", _fixed(b""), False),
    ("only white space", _fixed(b" \n\t\n\n"), False),
    ("random bytes", _fixed(bytes(_OUTPUT_RANDOM.randrange(256) for _ in range(1024))), False),
    ("a NUL byte", _fixed(b"\0"), False),
    ("-1", _fixed(b"-1\n"), False),
    ("2^64", _fixed(b"%d\n" % (1 << 64)), False),
    ("10^400", _repeated(b"1", b"0", 401), False),
    ("a number of 10^6 digits", _repeated(b"9", b"9", 10 ** 6), False),
    ("NaN", _fixed(b"NaN\n"), False),
    ("inf", _fixed(b"inf\n"), False),
    ("a line of 6 MiB", _repeated(b"", b"1 ", LONG_LINE_BYTES), False),
    # A check that stops reading once it has what it wants takes output that goes on.
    ("the answer with a junk line after it", _answer_then_junk, True),
]


def junk_tests(tests: Sequence[Tuple[str, str]]) -> List[Tuple[str, str]]:
    """The tests the junk is tried on: the first of each top group (sample, secret), in order.
    Junk is wrong in its form, which a check reads alike on every test, so one test would show
    it; the first secret test too, as a check may take the samples apart (their answers are
    written for the statement) and the secret tests are what submissions are judged on. Two
    tests keep the junk at two dozen runs of the check, whatever the size of the package."""
    seen, chosen = set(), []
    for name, answer in tests:
        group = name.split("/", 1)[0]
        if group not in seen:
            seen.add(group)
            chosen.append((name, answer))
    return chosen


def output_findings(tests: Sequence[Tuple[str, str]], check: Check, scratch: str,
                    map_in_order: Callable[[Callable, list], list], interactive: bool = False) -> List[str]:
    """The output validators' findings, one short line each, first the answers they do not accept,
    then the junk they accept or crash on. The pipeline calls this only for a package with an
    output validator of its own: the default comparison needs no self-test.

    tests: (test name, answer path) pairs, in the package's order. check(test name, output path)
    is the check's verdict on that output for that test: an object with .code ("AC", "WA", "JE"
    for a crash: an exit other than 42 or 43, a signal, over its time) whose str() is shown, or a
    bare code. Every answer is checked as its own test's output, unless interactive (or
    multi-pass: the answer is then no output); the answers refused are shown for the first
    ANSWERS_SHOWN tests, and counted past them. Each junk output is tried on junk_tests(tests),
    and shown for the first test it is accepted or crashed on. map_in_order(fn, items) runs all
    the trials at once, in the folder scratch; each file is removed once it is checked. The
    findings are warnings or errors as the pipeline decides."""
    answers = [] if interactive else list(tests)
    junk = [(name, answer, description, write) for name, answer in junk_tests(tests)
            for description, write, from_answer in JUNK_OUTPUTS if not (interactive and from_answer)]
    results = map_in_order(lambda item: _check_trial(scratch, check, item[0], item[1], item[2]),
                           [(name, answer, _copy) for name, answer in answers] +
                           [(name, answer, write) for name, answer, _, write in junk])
    findings = []
    refused = [(name, result) for (name, _), result in zip(answers, results) if _code(result) != "AC"]
    for name, result in refused[:ANSWERS_SHOWN]:
        findings.append("output validator does not accept the answer as output on %s: %s"
                        % (name, _shown(result)))
    if len(refused) > ANSWERS_SHOWN:
        findings.append("output validator does not accept the answer as output on %d more tests"
                        % (len(refused) - ANSWERS_SHOWN))
    # Each junk output on the first test that shows a fault, in the order of JUNK_OUTPUTS.
    faults: Dict[str, Tuple[str, CheckResult]] = {}
    for (name, _, description, _), result in zip(junk, results[len(answers):]):
        if description not in faults and _code(result) in ("AC", "JE"):
            faults[description] = (name, result)
    for description, _, _ in JUNK_OUTPUTS:
        if description not in faults:
            continue
        name, result = faults[description]
        if _code(result) == "AC":
            findings.append('output validator accepts junk output "%s" on %s' % (description, name))
        else:
            findings.append('output validator crashes on junk output "%s" on %s: %s'
                            % (description, name, _shown(result)))
    return findings


def _copy(out: BinaryIO, answer: str) -> None:
    """The answer as an output: a copy, as a check may clear its output as a submission's."""
    with open(answer, "rb") as f:
        shutil.copyfileobj(f, out, _BLOCK)


def _check_trial(scratch: str, check: Check, name: str, answer: str, write: Writer) -> CheckResult:
    fd, path = tempfile.mkstemp(dir=scratch, prefix="output-")
    try:
        with os.fdopen(fd, "wb") as out:
            write(out, answer)
        return check(name, path)
    finally:
        os.remove(path)


def _code(result: CheckResult) -> str:
    return result if isinstance(result, str) else result.code


def _shown(result: CheckResult) -> str:
    """The verdict on one line, cut short: a check's cause may quote the junk that it read."""
    text = " ".join(str(result).split())
    return text if len(text) <= _SHOWN_CHARS else text[:_SHOWN_CHARS - 3] + "..."
