"""The input validators' self-test: junk files and altered copies of the tests, each of which some
validator must refuse.

Altered copies: spaces added after white space, spaces at the ends of lines, line ends doubled,
leading zeros on integers, CR LF line ends, the final line end removed, junk at the end. An
alteration is tried on every test that it changes; the first test on which all validators accept
it is reported. The junk is fixed (a seeded generator), so every run tries the same bytes.
"""

import dataclasses
import random
import re
from typing import Callable, List, Optional

_RANDOM = random.Random(20260101)
JUNK = [
    ("an empty file", b""),
    ("random bytes", bytes(_RANDOM.randrange(256) for _ in range(1024))),
    ("the printable ASCII characters", bytes(range(32, 127))),
    ("random printable text", bytes(_RANDOM.choice(b"0123456789 \n-abcxyzABC.,") for _ in range(200))),
]
_JUNK_TAIL = bytes(_RANDOM.choice(b"0123456789abcdefXYZ !?-+.\n") for _ in range(40)) + b"\n"


def _sub(pattern, replacement):
    compiled = re.compile(pattern)
    return lambda data: compiled.sub(replacement, data)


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
class Trial:
    description: str
    source: Optional[str]  # the test an altered copy comes from; None for junk
    data: bytes


@dataclasses.dataclass(frozen=True)
class Accepted:
    description: str
    source: Optional[str]

    def __str__(self):
        if self.source is None:
            return "the input validators accept junk: %s" % self.description
        return "the input validators accept an altered test: %s (from %s)" % (self.description, self.source)


def trials(tests) -> List[Trial]:
    """tests: (name, bytes) pairs, in the package's order."""
    made = [Trial(description, None, data) for description, data in JUNK]
    for description, alter in ALTERATIONS:
        for name, data in tests:
            altered = alter(data)
            if altered != data:
                made.append(Trial(description, name, altered))
    return made


def run(tests, accepts: Callable[[bytes], bool], map_in_order) -> List[Accepted]:
    """Every trial through accepts(data) (all validators say yes), mapped by map_in_order so that
    they may run at once; for each kind of trial the first one accepted."""
    made = trials(tests)
    verdicts = map_in_order(lambda trial: accepts(trial.data), made)
    reported = []
    seen = set()
    for trial, accepted in zip(made, verdicts):
        if accepted and trial.description not in seen:
            seen.add(trial.description)
            reported.append(Accepted(trial.description, trial.source))
    return reported
