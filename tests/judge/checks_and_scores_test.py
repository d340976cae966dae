#!/usr/bin/env python3
"""./judge PACKAGE_DIR on what a submission leaves for its check and on scores as the reference
tool reads them, a table of small packages:

  a submission that leaves feedback (a score.txt, a message) or a FIFO where the check writes
  neither forges the score nor holds the judge; a score.txt that the problem does not ask for is
  the validator's fault; problem.yaml's grading settings from before the legacy version set every
  group's scores; an output of exactly the limit is no output over it; a grader's score that
  overflows to infinity is a judge error; tagged YAML values and limits no process can be given
  are listed package errors.

Usage: checks_and_scores_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from claims_test import check_case  # noqa: E402
from packages import run_judge, sum_package, test_arguments, write_tree  # noqa: E402

SUM = "a, b = map(int, input().split())\nprint(a + b)\n"
# A validator of tokens against the answer; with SCORE it also leaves that score.
TOKENS = ("import os, sys\nwant = open(sys.argv[2]).read().split()\nok = sys.stdin.read().split() == want\n"
          "%s\nsys.exit(42 if ok else 43)\n")
SCORED = "name: Sum\ntype: scoring\nvalidation: custom score\n"
FORGES = ("import os\nos.makedirs('feedback', exist_ok=True)\nopen('feedback/score.txt', 'w').write('1000\\n')\n"
          "open('feedback/judgemessage.txt', 'w').write('forged\\n')\n" + SUM)

# (name, files over sum_package's, arguments, exit code, {row: (verdict, score, mark)}, lines of the output)
CASES = [
    ("feedback left by the submission", {
        "problem.yaml": SCORED,
        "output_validators/tokens.py": TOKENS % "",
        "submissions/accepted/sum.cpp": None, "submissions/accepted/forges.py": FORGES,
        # A FIFO where the check's standard output goes would hold the validator's start for ever.
        "submissions/accepted/fifo.py": "import os\nos.mkfifo('checker.stdout')\n" + SUM,
    }, ["--time-limit", "1"], 0, {
        "accepted/forges.py": ("AC", "2", "ok"),
        "accepted/fifo.py": ("AC", "2", "ok"),
    }, ["judging run passed"]),
    ("a score the problem does not ask for", {
        "problem.yaml": "name: Sum\ntype: scoring\nvalidation: custom\n",
        "output_validators/tokens.py": TOKENS % "open(os.path.join(sys.argv[3], 'score.txt'), 'w').write('7')",
    }, ["--time-limit", "1"], 1, {
        "accepted/sum.cpp": ("JE (the output validator wrote score.txt, but the problem's validation is not "
                             "\"custom score\")", "-", "MISMATCH"),
    }, []),
    # The grading settings are set on every group, over testdata.yaml's: 2 tests of 5 points each.
    ("grading settings in problem.yaml", {
        "problem.yaml": "name: Sum\ntype: scoring\ngrading:\n  accept_score: 5\n  range: 0 10\n",
        "data/testdata.yaml": "accept_score: 3\n",
    }, ["--time-limit", "1"], 0, {
        "accepted/sum.cpp": ("AC", "10", "ok"),
    }, ["judging run passed"]),
    ("an output of exactly the limit", {
        "problem.yaml": "name: Sum\nlimits:\n  output: 1\n",
        "submissions/accepted/sum.cpp": None,
        "submissions/accepted/exact.py":
            "import sys\na, b = map(int, input().split())\nline = str(a + b) + '\\n'\n"
            "sys.stdout.write(line + ' ' * ((1 << 20) - len(line)))\n",
        "submissions/run_time_error/over.py":
            "import sys\na, b = map(int, input().split())\nsys.stdout.write(str(a + b) + ' ' * (1 << 20))\n",
    }, ["--time-limit", "1"], 0, {
        "accepted/exact.py": ("AC", "-", "ok"),
        "run_time_error/over.py": ("OL (over 1048576 bytes)", "-", "ok"),
    }, ["judging run passed"]),
    ("a grader's score past the largest number", {
        "problem.yaml": "name: Sum\ntype: scoring\n",
        "data/testdata.yaml": "grading: custom\n",
        "graders/big.py": "import sys\nsys.stdin.read()\nprint('AC 1' + '0' * 400)\n",
    }, ["--time-limit", "1"], 1, {
        "accepted/sum.cpp": ("JE (grader printed the score 1" + "0" * 39 + ", not a finite number, for sample)", "-",
                             "MISMATCH"),
    }, []),
]

# (name, problem.yaml, what standard error must hold); each is a listed package error, exit 2
REFUSED = [
    ("a tagged value PyYAML cannot make", "name: !!timestamp x\n", "problem.yaml: not valid YAML: "),
    ("a memory limit no process can be given", "name: Sum\nlimits:\n  memory: 10000000000000\n",
     "problem.yaml: limit memory of 10000000000000 MiB is more than a process can be given (at most "
     "8796093022207 MiB)"),
    ("a grading score that is no number", "name: Sum\ntype: scoring\ngrading:\n  accept_score: .nan\n",
     "problem.yaml: grading accept_score must be a finite number, not "),
]


def refused(args):
    failures = []
    for name, problem, want in REFUSED:
        package = os.path.join(args.scratch, name.replace(" ", "-"))
        write_tree(package, sum_package({}, {"problem.yaml": problem}))
        code, out, err, _, _ = run_judge(args, package)
        if code != 2 or want not in err or "Traceback" in err + out or "internal error" in err:
            failures.append("%s: exit %d:\n%s%s" % (name, code, out, err))
    return failures


def main():
    args = test_arguments()
    failures = []
    for name, files, extra, code, rows, lines in CASES:
        failures += check_case(args, name, files, extra, code, rows, lines)
    failures += refused(args)
    for failure in failures:
        print("FAILED: " + failure)
    total = len(CASES) + len(REFUSED)
    print("%d passed, %d failed" % (total - len({f.split(":")[0] for f in failures}), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
