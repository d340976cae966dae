#!/usr/bin/env python3
"""Compare gen with an independent model of it on many command lines.

The model computes the seed, the 48-bit steps and the bounded draws with Python's unbounded
integers, then the files gen must write. Every command line runs twice in one fresh directory:
the second run must leave exactly the same files (it replaces the first run's), and no other
file may appear.  Usage: gen_oracle.py <path of gen> [number of command lines]

Standard library only.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

MULTIPLIER = 0x5DEECE66D
ADDEND = 0xB
MASK48 = (1 << 48) - 1
MASK64 = (1 << 64) - 1
DEFAULT_STATE = 0x363296344BF00A53
ARGUMENT_ADDEND = 0x88A12C38

SMALL = [(3, 10, 0), (5, 10, 0), (8, 10, 0), (9, 10, 0), (10, 0, 0)]
LARGE = [(40, 1000, 0), (50, 1000, 0), (100, 1000, 0), (500, 1000, 0), (1000, 1000, 1000)]


def seed(args):
    state = DEFAULT_STATE
    for arg in args:
        for byte in arg:
            x = byte if byte < 0x80 else byte + 0xFFFFFF00  # a signed char widened, read unsigned
            state = (state * ((x * MULTIPLIER) & MASK64) + ADDEND) & MASK64
        state = (state + ARGUMENT_ADDEND) & MASK64
    return state & MASK48


class Generator:
    def __init__(self, state):
        self.state = state

    def advance(self):
        self.state = (self.state * MULTIPLIER + ADDEND) & MASK48
        return self.state >> 17

    def next(self, n):
        assert n > 0
        if n & -n == n:
            return (n * self.advance()) >> 31
        while True:
            r = self.advance()
            v = r % n
            if r - v + n - 1 < 2 ** 31:
                return v


def atoi(text):
    """atoi's reading; values beyond the int range are clamped to its ends."""
    i = 0
    while i < len(text) and text[i:i + 1].isspace():
        i += 1
    sign = 1
    if text[i:i + 1] in (b"+", b"-"):
        sign = -1 if text[i:i + 1] == b"-" else 1
        i += 1
    value = 0
    while i < len(text) and 48 <= text[i] <= 57:
        value = value * 10 + text[i] - 48
        i += 1
    return max(-2 ** 31, min(2 ** 31 - 1, sign * value))


def expected_files(args):
    """{file name: bytes} that `gen args...` writes."""
    generator = Generator(seed(args))
    number = atoi(args[0])
    files = {}
    chosen = (SMALL if atoi(args[1]) else []) + (LARGE if atoi(args[2]) else [])
    for count, max_value, min_value in chosen:
        values = [min_value + generator.next(max_value - min_value + 1) for _ in range(count)]
        files[str(number)] = b"%d\n%s\n" % (count, b" ".join(b"%d" % v for v in values))
        number += 1
    return files


def random_command_line(chooser):
    def number():
        return chooser.choice([b"%d" % chooser.randint(-20, 20), b"0%d" % chooser.randint(0, 9),
                               b" +%d" % chooser.randint(0, 99), b"x", b""])

    def switch():
        return chooser.choice([b"0", b"1", b"2", b"-1", b"", b"no", b" 1x"])

    def extra():
        return bytes(chooser.randint(1, 255) for _ in range(chooser.randint(0, 4)))

    args = [number(), switch(), switch()]
    args += [extra() for _ in range(chooser.choice([0, 0, 1, 2]))]
    return args


def check(gen, args):
    want = expected_files(args)
    work = tempfile.mkdtemp(prefix="gen-oracle-")
    try:
        for run in (1, 2):
            done = subprocess.run([gen] + args, cwd=work, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if done.returncode != 0 or done.stdout or done.stderr:
                return "run %d: exit %d, stdout %r, stderr %r" % (run, done.returncode, done.stdout,
                                                                  done.stderr)
            present = sorted(os.listdir(work))
            if present != sorted(want):
                return "run %d: files %s, expected %s" % (run, present, sorted(want))
            for name, content in want.items():
                with open(os.path.join(work, name), "rb") as f:
                    if f.read() != content:
                        return "run %d: file %s differs from the model" % (run, name)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return None


def main():
    gen = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    chooser = random.Random(20261221)
    failures = 0
    for _ in range(count):
        args = random_command_line(chooser)
        problem = check(gen, args)
        if problem:
            failures += 1
            print("gen %r: %s" % (args, problem))
    print("%d passed, %d failed" % (count - failures, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
