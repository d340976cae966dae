#!/usr/bin/env python3
"""The four solutions against Python's integers, run as processes on orvels.in files.

orvels_kq must write the exact results; the fixed-width programs the exact results reduced to
two's complement of their width. A table of named tests pins where each fixed-width program
must agree with the reference and where it must differ, with the literal lines the problem's
own examples give. A random sweep follows, over k from 1 to 1000 with the width boundaries,
values across their range and any line layout.

Usage: oracle_test.py --bin <folder of built programs>
SOLUTIONS_ORACLE_ROUNDS sets the number of random tests (default 25); SOLUTIONS_ORACLE_SEED
fixes the sweep (default: a fixed seed, so a run is reproducible). Standard library only.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = None
REFERENCE = "orvels_kq"
# program -> (width in bits, lower end raised to 0)
FIXED_WIDTH = {
    "orvels_kq_int32": (32, True),
    "orvels_kq_int64": (64, True),
    "orvels_kq_int32_wa": (32, False),
}
PROGRAMS = [REFERENCE] + list(FIXED_WIDTH)
WIDTH_BOUNDARIES = [1, 2, 3, 20, 21, 31, 32, 33, 52, 53, 63, 64, 65, 999, 1000]


def exact(values):
    k = len(values)
    twice_w = 2 * sum(v << i for i, v in enumerate(values))
    spread = (1 << k) - 1
    return max(0, twice_w - spread), twice_w + spread


def wrapped(values, bits, raise_lower_end):
    """The exact quantities taken modulo 2^bits and read as signed."""
    def signed(x):
        x %= 1 << bits
        return x - (1 << bits) if x >> (bits - 1) else x

    k = len(values)
    twice_w = 2 * sum(v << i for i, v in enumerate(values))
    pw = signed(1 << k)
    total = signed(twice_w)
    hi = signed(twice_w + (1 << k) - 1)
    if raise_lower_end and pw > total:
        return 0, hi
    return signed(twice_w - (1 << k) + 1), hi


def expected(program, values):
    if program == REFERENCE:
        return exact(values)
    return wrapped(values, *FIXED_WIDTH[program])


def layout(values, rng):
    """k and the values with blanks of every kind between them and a tail that is never read."""
    separators = [" ", "\n", "\t", "\r\n", "  \n ", "\n\n"]
    tokens = [str(len(values))] + [str(v) for v in values]
    text = rng.choice(["", " ", "\n"])
    for token in tokens:
        text += token + rng.choice(separators)
    text += rng.choice(["", "7\n", "-5 junk\n", "x"])
    return text.encode()


def run(program, data):
    work = tempfile.mkdtemp(prefix="oracle-")
    try:
        with open(os.path.join(work, "orvels.in"), "wb") as f:
            f.write(data)
        done = subprocess.run([os.path.join(BIN_DIR, program)], cwd=work,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        with open(os.path.join(work, "orvels.out"), "rb") as f:
            out = f.read()
        return done, out
    finally:
        shutil.rmtree(work, ignore_errors=True)


def as_file(lo, hi):
    return b"%d\n%d\n" % (lo, hi)


class SolutionCase(unittest.TestCase):
    def check_run(self, program, data, want):
        done, out = run(program, data)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertEqual(done.stderr, b"")
        self.assertEqual(done.stdout, b"")
        self.assertEqual(out, as_file(*want))


class KnownResults(SolutionCase):
    """Literal results: they check the oracle functions as much as the programs."""

    TABLE = [
        # (name, values, program, lo, hi)
        ("k1 zero", [0], REFERENCE, 0, 1),
        ("k1 zero", [0], "orvels_kq_int32", 0, 1),
        ("k1 zero", [0], "orvels_kq_int32_wa", -1, 1),
        ("k1 max", [1000], REFERENCE, 1999, 2001),
        ("k2 zeros", [0, 0], REFERENCE, 0, 3),
        ("k2 low limb decides", [1, 0], REFERENCE, 0, 5),
        ("k2 low limb decides", [1, 0], "orvels_kq_int32_wa", -1, 5),
        ("k3", [5, 7, 1], REFERENCE, 39, 53),
        ("k20 max", [1000] * 20, "orvels_kq_int32", 2096101425, 2098198575),
        ("k21 max", [1000] * 21, REFERENCE, 4192204849, 4196399151),
        ("k21 max", [1000] * 21, "orvels_kq_int32", 0, -98568145),
        ("k21 max", [1000] * 21, "orvels_kq_int32_wa", -102762447, -98568145),
        ("k21 max", [1000] * 21, "orvels_kq_int64", 4192204849, 4196399151),
        ("k32 zeros", [0] * 32, "orvels_kq_int32", 1, -1),
        ("k32 zeros", [0] * 32, "orvels_kq_int32_wa", 1, -1),
        ("k32 zeros", [0] * 32, "orvels_kq_int64", 0, 4294967295),
        ("k53 max", [1000] * 53, REFERENCE, 18005391310227241009, 18023405708736722991),
        ("k53 max", [1000] * 53, "orvels_kq_int64", 0, -423338364972828625),
        ("k64 zeros", [0] * 64, "orvels_kq_int64", 1, -1),
    ]

    def test_literal_results(self):
        rng = random.Random(1)
        for name, values, program, lo, hi in self.TABLE:
            with self.subTest(name=name, program=program):
                self.assertEqual(expected(program, values), (lo, hi), "oracle")
                self.check_run(program, layout(values, rng), (lo, hi))

    def test_largest_upper_end_has_305_digits(self):
        values = [1000] * 1000
        lo, hi = exact(values)
        self.assertEqual(len(str(hi)), 305)
        self.check_run(REFERENCE, layout(values, random.Random(2)), (lo, hi))


class WrongWhereExpected(SolutionCase):
    """Each fixed-width program must agree with the reference exactly where its width suffices."""

    # (name, values, the programs that must differ from the reference; the others must agree)
    TABLE = [
        ("k1 zero", [0], {"orvels_kq_int32_wa"}),
        ("k3", [5, 7, 1], set()),
        ("k3 top only", [0, 0, 1], set()),
        ("k20 max", [1000] * 20, set()),
        ("k20 zeros", [0] * 20, {"orvels_kq_int32_wa"}),
        ("k21 max", [1000] * 21, {"orvels_kq_int32", "orvels_kq_int32_wa"}),
        ("k21 small", [3] * 21, set()),
        ("k31 zeros", [0] * 31, {"orvels_kq_int32", "orvels_kq_int32_wa"}),
        ("k32 zeros", [0] * 32, {"orvels_kq_int32", "orvels_kq_int32_wa"}),
        ("k52 max", [1000] * 52, {"orvels_kq_int32", "orvels_kq_int32_wa"}),
        ("k53 max", [1000] * 53, {"orvels_kq_int32", "orvels_kq_int32_wa", "orvels_kq_int64"}),
        ("k63 zeros", [0] * 63, {"orvels_kq_int32", "orvels_kq_int32_wa", "orvels_kq_int64"}),
        ("k64 zeros", [0] * 64, {"orvels_kq_int32", "orvels_kq_int32_wa", "orvels_kq_int64"}),
        ("k1000 max", [1000] * 1000, set(FIXED_WIDTH)),
    ]

    def test_agreement_table(self):
        rng = random.Random(3)
        for name, values, differing in self.TABLE:
            data = layout(values, rng)
            _, reference = run(REFERENCE, data)
            self.assertEqual(reference, as_file(*exact(values)), name)
            for program in FIXED_WIDTH:
                with self.subTest(name=name, program=program):
                    _, out = run(program, data)
                    if program in differing:
                        self.assertNotEqual(out, reference)
                    else:
                        self.assertEqual(out, reference)


class RandomSweep(SolutionCase):
    def test_every_program_matches_its_oracle(self):
        seed = int(os.environ.get("SOLUTIONS_ORACLE_SEED", "20261221"))
        rounds = int(os.environ.get("SOLUTIONS_ORACLE_ROUNDS", "25"))
        rng = random.Random(seed)
        for round_number in range(rounds):
            k = rng.choice(WIDTH_BOUNDARIES) if round_number % 2 else rng.randint(1, 1000)
            top = rng.choice([0, 1, 1000, rng.randint(0, 1000)])
            values = [rng.randint(0, top) for _ in range(k)]
            data = layout(values, rng)
            for program in PROGRAMS:
                with self.subTest(seed=seed, round=round_number, k=k, program=program):
                    self.check_run(program, data, expected(program, values))


def main():
    global BIN_DIR
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder holding the built programs")
    options, rest = parser.parse_known_args()
    BIN_DIR = os.path.abspath(options.bin)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
