#!/usr/bin/env python3
"""The problem's checker and validator under the real Kattis verifyproblem, as the ICPC format's
judges build them: from source, with VORPLEX_PROTOCOL_ICPC and the single-file library.

  icpc_verifyproblem.py --verifyproblem PROGRAM --single-header FILE --source ROOT --scratch DIR

Writes a small pass-fail package into DIR: the hand-written tests with answers computed here by
Python's integers, problem/validator.cpp and problem/checker.cpp, an accepted submission and
two wrong ones (a wrong number, a missing number). verifyproblem must report 0 errors, 0 warnings and every
submission in the verdict of its folder. Skipped (exit 77, with the reason) where PROGRAM is
absent, as in a clone without the shared tools. Standard library only.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
SAMPLE_TESTS = ["1"]
SECRET_TESTS = ["2", "13", "14", "15", "16", "17"]

PROBLEM_YAML = ("name: orvels\nvalidation: custom\nuuid: 0c9f3a52-6e1d-4b8a-9f27-3d5e8a1b7c40\nlicense: permission\n"
                "rights_owner: the orvels package developers\n")
STATEMENT = "\\problemname{orvels}\n\nThe two ends of the range around $2W$.\n"

SOLUTION = """import sys
data = sys.stdin.read().split()
k, a = int(data[0]), [int(x) for x in data[1:]]
w = sum(v << i for i, v in enumerate(a))
low, high = max(0, 2 * w - (2 ** k - 1)), 2 * w + (2 ** k - 1)
"""
SUBMISSIONS = {
    ("accepted", "exact.py"): SOLUTION + "print(low)\nprint(high)\n",
    ("wrong_answer", "upper_end_plus_one.py"): SOLUTION + "print(low)\nprint(high + 1)\n",
    ("wrong_answer", "lower_end_only.py"): SOLUTION + "print(low)\n",
}
EXPECTED_LINES = [
    "AC submission exact.py (Python 3) OK: AC",
    "WA submission upper_end_plus_one.py (Python 3) OK: WA",
    "WA submission lower_end_only.py (Python 3) OK: WA",
]


def answer(test):
    numbers = [int(x) for x in test.split()]
    k, a = numbers[0], numbers[1:]
    w = sum(v << i for i, v in enumerate(a))
    return "%d\n%d\n" % (max(0, 2 * w - (2 ** k - 1)), 2 * w + (2 ** k - 1))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def write_program(source, folder, single_header):
    """The source as a judge compiles it: the protocol chosen first, the library beside it."""
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text, count = re.subn(r"^(\s*#\s*include\s*)<vorplex>", r'\1"vorplex"', text, flags=re.M)
    if count != 1:
        raise SystemExit("%s does not include <vorplex> once" % source)
    write(os.path.join(folder, os.path.basename(source)), "#define VORPLEX_PROTOCOL_ICPC\n" + text)
    shutil.copyfile(single_header, os.path.join(folder, "vorplex"))


def write_package(package, source_root, single_header):
    shutil.rmtree(package, ignore_errors=True)
    write(os.path.join(package, "problem.yaml"), PROBLEM_YAML)
    write(os.path.join(package, "problem_statement", "problem.tex"), STATEMENT)
    for part, tests in (("sample", SAMPLE_TESTS), ("secret", SECRET_TESTS)):
        for test in tests:
            with open(os.path.join(source_root, "problem", "tests", test), encoding="ascii") as f:
                text = f.read()
            write(os.path.join(package, "data", part, test + ".in"), text)
            write(os.path.join(package, "data", part, test + ".ans"), answer(text))
    write_program(os.path.join(source_root, "problem", "validator.cpp"),
                  os.path.join(package, "input_validators", "validator"), single_header)
    write_program(os.path.join(source_root, "problem", "checker.cpp"),
                  os.path.join(package, "output_validators", "checker"), single_header)
    for (folder, name), text in SUBMISSIONS.items():
        write(os.path.join(package, "submissions", folder, name), text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--verifyproblem", required=True)
    parser.add_argument("--single-header", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    if not os.access(args.verifyproblem, os.X_OK):
        print("skipped: %s is absent (a clone without the shared tools)" % args.verifyproblem)
        return SKIP

    package = os.path.join(args.scratch, "orvels")
    write_package(package, args.source, args.single_header)
    done = subprocess.run([args.verifyproblem, package, "-p", "config", "validators", "data", "submissions"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    report = done.stdout.decode(errors="replace")
    problems = []
    summary = re.search(r"tested: (\d+) errors?, (\d+) warnings?", report)
    if done.returncode != 0 or not summary or summary.groups() != ("0", "0"):
        problems.append("verifyproblem: exit %d, %s" % (done.returncode, summary.group(0) if summary else "no summary"))
    problems += ["no line: " + line for line in EXPECTED_LINES if line not in report]
    if problems:
        print(report)
        print("\n".join(problems))
        return 1
    print("verifyproblem: %s; every submission in its folder's verdict" % summary.group(0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
