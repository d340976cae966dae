#!/usr/bin/env python3
"""The output validators' self-test, in-process: a table of fake checks (one that accepts
everything, one that dies on a NUL byte, one that refuses an answer, ...) and the findings each
gives on a small package of answers; the junk outputs' bytes; the memory the self-test holds.

Usage: selftest_test.py [--judge PATH --bin DIR] [--scratch DIR] (the first two are not used).
Standard library only.
"""

import argparse
import concurrent.futures
import io
import os
import sys
import tempfile
import tracemalloc
from typing import Callable, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from judging import selftest  # noqa: E402

# The package: (test name, answer). Eight tests, so that a check refusing every answer runs past
# the answers shown; secret/02's answer has no final line end.
ANSWERS = [("sample/1", b"3\n"), ("sample/2", b"4 4\n"), ("secret/01", b"5\n"), ("secret/02", b"7"),
           ("secret/03", b"1\n"), ("secret/04", b"2\n"), ("secret/05", b"6\n"), ("secret/06", b"8\n")]
ANSWER = dict(ANSWERS)
JUNK = [description for description, _, _ in selftest.JUNK_OUTPUTS]
NOT_FROM_ANSWER = [description for description, _, from_answer in selftest.JUNK_OUTPUTS if not from_answer]


class Said:
    """A check's verdict as the pipeline gives it: a code, and its cause in str()."""

    def __init__(self, code: str, cause: str = "") -> None:
        self.code, self.cause = code, cause

    def __str__(self) -> str:
        return "%s (%s)" % (self.code, self.cause) if self.cause else self.code


FakeCheck = Callable[[str, bytes], object]  # (test name, the output's bytes) -> verdict or code


def exact(name: str, output: bytes) -> object:
    return "AC" if output == ANSWER[name] else "WA"


def tokens_equal(name: str, output: bytes) -> object:
    return "AC" if output.split() == ANSWER[name].split() else "WA"


def dies_on_nul(name: str, output: bytes) -> object:
    return Said("JE", "exit 139") if output == b"\0" else exact(name, output)


def reads_the_answers_tokens_only(name: str, output: bytes) -> object:
    want = ANSWER[name].split()
    return "AC" if output.split()[:len(want)] == want else "WA"


def overflows_on_long_numbers(name: str, output: bytes) -> object:
    if any(len(token) > 20 and token.isdigit() for token in output.split()):
        return Said("JE", "output validator killed by signal 11")
    return tokens_equal(name, output)


def skips_the_secret_tests(name: str, output: bytes) -> object:
    return "AC" if name.startswith("secret/") else exact(name, output)


def refuses_secret_02(name: str, output: bytes) -> object:
    if name == "secret/02":
        return Said("WA", "wrong answer: expected a line end after 7")
    return tokens_equal(name, output)


def refuses_everything(name: str, output: bytes) -> object:
    return Said("WA", "no")


def accepts_everything(name: str, output: bytes) -> object:
    return Said("AC")


def refuses_answers_with_a_long_cause(name: str, output: bytes) -> object:
    if name == "sample/1" and output == ANSWER[name]:
        return Said("WA", "read\n\n" + "x" * 1000)
    return tokens_equal(name, output)


def accepted(description: str, name: str = "sample/1") -> str:
    return 'output validator accepts junk output "%s" on %s' % (description, name)


def refused(name: str, shown: str) -> str:
    return "output validator does not accept the answer as output on %s: %s" % (name, shown)


# (what, check, interactive, the findings in order)
CASES: List[Tuple[str, FakeCheck, bool, List[str]]] = [
    ("a sound check", exact, False, []),
    ("a check that compares tokens", tokens_equal, False, []),
    ("a check that dies on a NUL byte", dies_on_nul, False,
     ['output validator crashes on junk output "a NUL byte" on sample/1: JE (exit 139)']),
    ("a check that stops reading once it has the answer's tokens", reads_the_answers_tokens_only, False,
     [accepted("the answer with a junk line after it")]),
    ("a check that overflows on long numbers", overflows_on_long_numbers, False,
     ['output validator crashes on junk output "%s" on sample/1: JE (output validator killed by signal 11)' % d
      for d in ("10^400", "a number of 10^6 digits")]),
    # The junk is tried on the first secret test as well, and shown once, on the first test.
    ("a check that takes any output on the secret tests", skips_the_secret_tests, False,
     [accepted(d, "secret/01") for d in JUNK]),
    ("a check that accepts everything", accepts_everything, False, [accepted(d) for d in JUNK]),
    ("a check that refuses one answer", refuses_secret_02, False,
     [refused("secret/02", "WA (wrong answer: expected a line end after 7)")]),
    ("a check that refuses every answer", refuses_everything, False,
     [refused(name, "WA (no)") for name, _ in ANSWERS[:selftest.ANSWERS_SHOWN]] +
     ["output validator does not accept the answer as output on 3 more tests"]),
    ("a cause of many lines and bytes, on one line and cut short", refuses_answers_with_a_long_cause, False,
     [refused("sample/1", "WA (read " + "x" * (selftest._SHOWN_CHARS - 12) + "...")]),
    # Interactive: the answer is no output, neither as itself nor with junk after it.
    ("an interactive problem's check that refuses every answer", refuses_everything, True, []),
    ("an interactive problem's check that accepts everything", accepts_everything, True,
     [accepted(d) for d in NOT_FROM_ANSWER]),
]


def write_answers(folder: str) -> List[Tuple[str, str]]:
    tests = []
    for name, answer in ANSWERS:
        path = os.path.join(folder, name.replace("/", "-") + ".ans")
        with open(path, "wb") as f:
            f.write(answer)
        tests.append((name, path))
    return tests


def in_threads(fn: Callable, items: list) -> list:
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return list(pool.map(fn, items))


def on_bytes(fake: FakeCheck) -> Callable[[str, str], object]:
    """The fake check on the output file's bytes, as a real check reads the file."""
    def check(name: str, path: str) -> object:
        with open(path, "rb") as f:
            return fake(name, f.read())
    return check


def findings(root: str) -> List[str]:
    failures = []
    answers = os.path.join(root, "answers")
    scratch = os.path.join(root, "trials")
    os.makedirs(answers)
    os.makedirs(scratch)
    tests = write_answers(answers)
    for what, fake, interactive, want in CASES:
        got = selftest.output_findings(tests, on_bytes(fake), scratch, in_threads, interactive)
        if got != want:
            failures.append("%s: want\n  %s\ngot\n  %s" % (what, "\n  ".join(want), "\n  ".join(got)))
        if os.listdir(scratch):
            failures.append("%s: trials left in the scratch folder: %s" % (what, os.listdir(scratch)))
    return failures


def junk_bytes() -> List[str]:
    """The junk is what its description says, the answer-made one on answers of every ending."""
    failures = []
    written = {}
    with tempfile.TemporaryDirectory() as folder:
        for answer in (b"7", b"", b"7\n"):
            path = os.path.join(folder, "answer")
            with open(path, "wb") as f:
                f.write(answer)
            for description, write, _ in selftest.JUNK_OUTPUTS:
                out = io.BytesIO()
                write(out, path)
                written[description, answer] = out.getvalue()
    checks = [
        ("10^400", lambda d: d == b"%d\n" % 10 ** 400),
        ("a number of 10^6 digits", lambda d: d[:-1].isdigit() and len(d) == 10 ** 6 + 1 and d[-1:] == b"\n"),
        ("a line of 6 MiB", lambda d: d.count(b"\n") == 1 and d.endswith(b"\n") and len(d) > 6 << 20 and
         d.split() == [b"1"] * (3 << 20)),
        ("a NUL byte", lambda d: d == b"\0"),
        ("random bytes", lambda d: len(d) == 1024 and len(set(d)) > 200),
    ]
    for description, ok in checks:
        if not ok(written[description, b"7"]):
            failures.append("junk %s: wrong bytes, %r..." % (description, written[description, b"7"][:40]))
    # The junk line is a line of its own, so that it is more than a longer last token.
    for answer, want in ((b"7", b"7\njunk 1\n"), (b"", b"junk 1\n"), (b"7\n", b"7\njunk 1\n")):
        got = written["the answer with a junk line after it", answer]
        if got != want:
            failures.append("the answer %r with a junk line after it: want %r, got %r" % (answer, want, got))
    return failures


def memory(root: str) -> List[str]:
    """The junk of several MiB is written block by block, never held whole."""
    scratch = os.path.join(root, "memory")
    os.makedirs(scratch)
    tests = write_answers(scratch)[:1]
    tracemalloc.start()
    try:
        selftest.output_findings(tests, lambda name, path: "WA", scratch, lambda fn, items: [fn(i) for i in items])
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    if peak > 1 << 20:
        return ["memory: the self-test held %d bytes at its peak, for junk of %d" % (peak, selftest.LONG_LINE_BYTES)]
    return []


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge")
    parser.add_argument("--bin")
    parser.add_argument("--scratch")
    args = parser.parse_args()
    if args.scratch:
        os.makedirs(args.scratch, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=args.scratch) as root:
        failures = findings(root) + junk_bytes() + memory(root)
    for failure in failures:
        print("FAILED: " + failure)
    total = len(CASES) + 2 + 1
    print("%d passed, %d failed" % (total - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
