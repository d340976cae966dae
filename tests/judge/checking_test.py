#!/usr/bin/env python3
"""Checking an output, in-process: the default comparison as a table of (answer, output, flags,
verdict), held against the reference tool's own default validator where a compiler and its source
are at hand; the reading of a validator's score.txt, on small fixtures of every kind of file.

Usage: checking_test.py [--judge PATH --bin DIR] --scratch DIR (the first two are not used).
Standard library only.
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
from judging import check  # noqa: E402

REFERENCE_SOURCE = os.path.join(HERE, "..", "..", "..", "shared", "tools", "problemtools", "support",
                                "default_validator", "default_validator.cc")
TOLERANT = "float_tolerance 1e-6"

# (answer, output, flags, verdict, the reference agrees). The reference reads numbers with the C
# library's sscanf, and glibc's takes a dangling exponent ("1e") for a number; it compares tokens
# with strcmp, blind past a NUL byte. Those rows are ours alone.
COMPARISONS = [
    # Numbers in any spelling that strtod reads, hexadecimal included, once there is a tolerance.
    ("1\n", "0x1p0\n", TOLERANT, "AC", True),
    ("0.125\n", "0X1P-3\n", "float_absolute_tolerance 0", "AC", True),
    ("42.75\n", "+0xA.Bp2\n", TOLERANT, "AC", True),
    ("16\n", "0x10\n", TOLERANT, "AC", True),
    ("0.0314\n", "3.14000000e-2\n", "float_relative_tolerance 1e-9", "AC", True),
    ("1\n", "0x1p0\n", "", "WA", True),
    ("1.0\n", "1.00\n", "", "WA", True),
    ("1000\n", "1_000\n", TOLERANT, "WA", True),
    ("1\n", "0x\n", TOLERANT, "WA", True),
    ("1\n", "1e\n", TOLERANT, "WA", False),
    ("1\n", "0x1p\n", TOLERANT, "WA", False),
    # inf, nan and what overflows are text: the same text or nothing.
    ("1\n", "inf\n", TOLERANT, "WA", True),
    ("inf\n", "INF\n", TOLERANT, "AC", True),
    ("inf\n", "INF\n", "case_sensitive " + TOLERANT, "WA", True),
    ("inf\n", "1e999\n", TOLERANT, "WA", True),
    ("nan\n", "NaN\n", TOLERANT, "AC", True),
    ("1e400\n", "1e401\n", "float_absolute_tolerance 1e300", "WA", True),
    ("1e400\n", "1E400\n", TOLERANT, "AC", True),
    # A number of the answer wants a number, whatever the case flags say.
    ("0x1P0\n", "1\n", "case_sensitive " + TOLERANT, "AC", True),
    ("abc\n", "1\n", TOLERANT, "WA", True),
    ("0x1g\n", "0X1G\n", TOLERANT, "AC", True),
    # Either tolerance will do; the relative one is relative to the answer.
    ("100\n", "101\n", "float_absolute_tolerance 1", "AC", True),
    ("100\n", "101.5\n", "float_absolute_tolerance 1", "WA", True),
    ("100\n", "101\n", "float_relative_tolerance 0.01", "AC", True),
    ("100\n", "101.5\n", "float_relative_tolerance 0.01", "WA", True),
    ("100\n", "101.5\n", "float_relative_tolerance 0.01 float_absolute_tolerance 2", "AC", True),
    ("0\n", "1e-7\n", "float_tolerance 1e-6", "AC", True),
    ("0\n", "1e-7\n", "float_relative_tolerance 1e-6", "WA", True),
    ("1\n", "0.5\n", "float_absolute_tolerance 0x1p-1", "AC", True),
    ("1e308\n", "-1e308\n", "float_absolute_tolerance 1e308", "WA", True),
    ("1e-400\n", "0\n", "float_absolute_tolerance 0", "AC", True),
    # Text: case folds for ASCII letters only.
    ("Yes\n", "yes\n", "", "AC", True),
    ("Yes\n", "yes\n", "case_sensitive", "WA", True),
    ("\xc9\n", "\xe9\n", "", "WA", True),
    ("a\0b\n", "a\0c\n", "", "WA", False),
    # White space: any run of 9-13 and 32 is one, unless the flag wants the same bytes throughout.
    ("1 2\n", "1\x0b\x0c 2\r\n", "", "AC", True),
    ("\n", "", "", "AC", True),
    ("1 2\n", "1\n", "", "WA", True),
    ("1\n", "1 2\n", "", "WA", True),
    ("1 2\n", "1  2\n", "space_change_sensitive", "WA", True),
    ("1\n", "1", "space_change_sensitive", "WA", True),
    ("1\n", " 1\n", "space_change_sensitive", "WA", True),
    ("1\n", "1\n\n", "space_change_sensitive", "WA", True),
    ("1\r\n2\n", "1\r\n2\n", "space_change_sensitive", "AC", True),
    ("1.0 x\n", "0x1p0 X\n", "space_change_sensitive " + TOLERANT, "AC", True),
]

# Flags that the comparison cannot take: a judge error naming them, before any output is read.
BAD_FLAGS = ["float_tolerance", "float_tolerance x", "float_tolerance inf", "float_tolerance -1",
             "float_relative_tolerance 1_0", "case_insensitive"]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode("latin-1"))


def ours(folder, answer, output, flags):
    write(os.path.join(folder, "answer"), answer)
    write(os.path.join(folder, "output"), output)
    try:
        how = check.comparison_of(flags.split())
    except ValueError:
        return "JE"
    return check.default_compare(os.path.join(folder, "output"), os.path.join(folder, "answer"), how).verdict.code


def reference_validator(scratch):
    """The reference default validator built from its source, or None where it cannot be."""
    compiler = shutil.which("g++") or shutil.which("c++")
    if not compiler or not os.path.isfile(REFERENCE_SOURCE):
        return None
    program = os.path.join(scratch, "reference_default_validator")
    built = subprocess.run([compiler, "-O2", "-o", program, REFERENCE_SOURCE], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    return program if built.returncode == 0 else None


def theirs(program, folder, flags):
    feedback = os.path.join(folder, "feedback")
    os.makedirs(feedback, exist_ok=True)
    answer = os.path.join(folder, "answer")
    with open(os.path.join(folder, "output"), "rb") as output:
        done = subprocess.run([program, answer, answer, feedback] + flags.split(), stdin=output,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return {42: "AC", 43: "WA"}.get(done.returncode, "exit %d" % done.returncode)


def comparison_failures(scratch):
    failures = []
    folder = os.path.join(scratch, "comparison")
    os.makedirs(folder, exist_ok=True)
    reference = reference_validator(scratch)
    if reference is None:
        print("checking_test: no reference default validator here; the table stands alone")
    for answer, output, flags, want, agreed in COMPARISONS:
        got = ours(folder, answer, output, flags)
        if got != want:
            failures.append("answer %r, output %r, flags %r: want %s, got %s" % (answer, output, flags, want, got))
        if reference and agreed:
            said = theirs(reference, folder, flags)
            if said != want:
                failures.append("answer %r, output %r, flags %r: the reference says %s, the table %s"
                                % (answer, output, flags, said, want))
    for flags in BAD_FLAGS:
        try:
            check.comparison_of(flags.split())
            failures.append("flags %r were taken" % flags)
        except ValueError as error:
            if flags.split()[0] not in str(error) and flags.split()[-1] not in str(error):
                failures.append("flags %r refused without naming them: %s" % (flags, error))
    return failures


def make_text(text):
    return lambda path: write(path, text)


def make_link(path):
    write(path + ".target", "30\n")
    os.symlink(os.path.basename(path) + ".target", path)


# (what the validator left as score.txt, how it is made, the score or the words of the error)
SCORE_FILES = [
    ("a plain score", make_text("30\n"), 30.0),
    ("spaces and an exponent", make_text("  2.5e1 \n"), 25.0),
    ("a signed fraction", make_text("-.5"), -0.5),
    ("no file", lambda path: None, None),
    ("underscores", make_text("1_000\n"), "not a decimal number"),
    ("Arabic-Indic digits", lambda path: open(path, "wb").write("\u0663\u0660\n".encode()), "not a decimal number"),
    ("a hexadecimal float", make_text("0x1p0\n"), "not a decimal number"),
    ("nothing", make_text(""), "not a decimal number"),
    ("two numbers", make_text("30 100\n"), "not a decimal number"),
    ("infinity", make_text("inf\n"), "not a decimal number"),
    ("an overflow", make_text("1e999\n"), "not a finite number"),
    ("a long file", make_text("0" * 300 + "\n"), "more than 256 bytes"),
    ("a folder", os.mkdir, "not a regular file"),
    ("a FIFO", os.mkfifo, "not a regular file"),
    ("a link", make_link, "symbolic link"),
]


def score_failures(scratch):
    failures = []
    for index, (what, make, want) in enumerate(SCORE_FILES):
        folder = os.path.join(scratch, "score%d" % index)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        path = os.path.join(folder, "score.txt")
        make(path)
        try:
            got = check.read_score(path)
        except ValueError as error:
            got = str(error)
            if not isinstance(want, str) or want not in got or "score.txt" not in got:
                failures.append("%s: want %r, refused with %r" % (what, want, got))
            continue
        if got != want:
            failures.append("%s: want %r, got %r" % (what, want, got))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge")
    parser.add_argument("--bin")
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    os.makedirs(args.scratch, exist_ok=True)
    failures = comparison_failures(args.scratch) + score_failures(args.scratch)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
