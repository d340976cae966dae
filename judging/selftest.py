"""The input validators' self-test: junk files and altered copies of the tests, each of which some
validator must refuse.

Altered copies: spaces added after white space, spaces at the ends of lines, line ends doubled,
leading zeros on integers, CR LF line ends, the final line end removed, junk at the end. An
alteration is tried on every test that it changes; the first test on which all validators accept
it is reported. The junk is fixed (a seeded generator), so every run tries the same bytes. The
tests are read one at a time, when their turn comes.
"""

import dataclasses
import random
import re
from typing import Callable, Iterable, List, Optional, Tuple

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


def _sub(pattern, replacement):
    """The substitution, block by block: each block ends just after a line end, so a match never
    spans two blocks (no pattern here matches across a line end, or looks past one) and the
    result is the same bytes as one substitution over the whole."""
    compiled = re.compile(pattern)

    def alter(data):
        pieces = []
        start = 0
        while start < len(data):
            end = data.find(b"\n", start + _BLOCK_BYTES)
            end = len(data) if end < 0 else end + 1
            pieces.append(compiled.sub(replacement, data[start:end]))
            start = end
        return b"".join(pieces)
    return alter


ALTERATIONS = [
    ("spaces added after white space", _sub(rb"([ \n])", rb"\1 ")),
    ("spaces added at the ends of lines", _sub(rb"\n", b" \n")),
    ("line ends doubled", _sub(rb"\n", b"\n\n")),
    ("leading zeros added to integers", _sub(rb"(?<![0-9.eE+-])(-?)([0-9]+)(?![0-9.])", rb"\g<1>00\g<2>")),
    ("CR LF line ends", _sub(rb"\r?\n", b"\r\n")),
    ("the final line end removed", lambda data: data[:-1] if data.endswith(b"\n") else data),
    ("junk added at the end", lambda data: data + _JUNK_TAIL),
]


@dataclasses.dataclass(frozen=True)
class Accepted:
    description: str
    source: Optional[str]

    def __str__(self):
        if self.source is None:
            return "the input validators accept junk: %s" % self.description
        return "the input validators accept an altered test: %s (from %s)" % (self.description, self.source)


def run(tests: Iterable[Tuple[str, Callable[[], bytes]]], accepts: Callable[[bytes], bool],
        map_in_order) -> List[Accepted]:
    """For each kind of trial, the first one that every validator accepts (accepts(data)), the
    junk first, then the alterations in their order, each from the first test in the package's
    order that it gets through on.

    tests: (name, read) pairs, read() giving the test's bytes. One test is held at a time, with
    its altered copies, each made by the job that tries it, so a package of large tests needs
    the memory of its largest test and a few copies, not of all its tests; map_in_order runs a
    test's trials at once. An alteration found on one test is not tried on the later ones."""
    junk = map_in_order(lambda item: accepts(item[1]), JUNK)
    found = {description: None for (description, _), accepted in zip(JUNK, junk) if accepted}
    for name, read in tests:
        pending = [(d, alter) for d, alter in ALTERATIONS if d not in found]
        if not pending:
            break
        for description in _alterations_accepted(read(), pending, accepts, map_in_order):
            found[description] = name
    order = [d for d, _ in JUNK] + [d for d, _ in ALTERATIONS]
    return [Accepted(d, found[d]) for d in order if d in found]


def _alterations_accepted(data, alterations, accepts, map_in_order):
    """The descriptions of the alterations of one test's bytes that get through."""
    results = map_in_order(lambda item: _altered_accepted(item[1], data, accepts), alterations)
    return [description for (description, _), accepted in zip(alterations, results) if accepted]


def _altered_accepted(alter, data, accepts):
    """Whether the altered copy gets through; a copy equal to the test proves nothing."""
    altered = alter(data)
    return altered != data and accepts(altered)
