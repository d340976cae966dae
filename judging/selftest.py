"""The input validators' self-test: junk files and altered copies of the tests, each of which some
validator must refuse.

Altered copies: spaces added after white space, spaces at the ends of lines, line ends doubled,
leading zeros on integers, CR LF line ends, the final line end removed, junk at the end. An
alteration is tried on every test that it changes; the first test on which all validators accept
it is reported. The junk is fixed (a seeded generator), so every run tries the same bytes.

Memory: the tests are read one at a time, when their turn comes, and each altered copy is written
to its file block by block as it is made, so the self-test holds one test and a block per trial
at once, whatever the size of the package.
"""

import dataclasses
import os
import random
import re
import tempfile
from typing import BinaryIO, Callable, Iterable, Iterator, List, Optional, Tuple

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
        scratch: str) -> List[Accepted]:
    """For each kind of trial, the first one that every validator accepts (accepts(path) on the
    file that holds it, in the folder scratch), the junk first, then the alterations in their
    order, each from the first test in the package's order that it gets through on.

    tests: (name, read) pairs, read() giving the test's bytes. map_in_order runs a test's trials
    at once. An alteration found on one test is not tried on the later ones."""
    junk = map_in_order(lambda item: _trial(scratch, _writing(item[1]), accepts), JUNK)
    found = {description: None for (description, _), accepted in zip(JUNK, junk) if accepted}
    for name, read in tests:
        pending = [(d, pieces) for d, pieces in ALTERATIONS if d not in found]
        if not pending:
            break
        for description in _alterations_accepted(read(), pending, accepts, map_in_order, scratch):
            found[description] = name
    order = [d for d, _ in JUNK] + [d for d, _ in ALTERATIONS]
    return [Accepted(d, found[d]) for d in order if d in found]


def _alterations_accepted(data, alterations, accepts, map_in_order, scratch):
    """The descriptions of the alterations of one test's bytes that get through."""
    results = map_in_order(lambda item: _trial(scratch, lambda out: _write_altered(item[1], data, out), accepts),
                           alterations)
    return [description for (description, _), accepted in zip(alterations, results) if accepted]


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
