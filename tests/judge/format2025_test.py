#!/usr/bin/env python3
"""./judge PACKAGE_DIR on packages of the format's 2025-09 version: a table of small packages,
each judged once, with the rows and lines its report must hold.

  the scoring of test data groups (pass-fail groups of 30, a sum group of 40 that requires them,
  whose runs are never made where it is not scored; min aggregation; score_multiplier.txt;
  score.txt over a test's share and in a pass-fail group: judge errors); submissions.yaml's rules met and not met
  (permitted and required verdicts on test globs with braces, scores and ranges on the whole and
  on a group, a message); data/invalid_input that the input validator accepts, data/invalid_output
  that the output validator accepts, data/valid_output it refuses; include/default/; the time
  limit from the lower-bound runs in steps of time_resolution, and problem.yaml's own; and
  packages refused with every problem listed (unknown and missing keys, submit-answer problems,
  require_pass on a later group, a score in a pass-fail problem).

Where BAPCtools is beside the project (../shared/tools/bt), `bt validate` and `bt run` pass on a
pass-fail package and give the verdicts ./judge gives.

Usage: format2025_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import argparse
import os
import re
import subprocess
import sys
import uuid
from typing import Any, Dict, List, Optional, Tuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import SUM_VALIDATOR, run_judge, test_arguments, write_tree  # noqa: E402

BT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "tools", "bt")

PROBLEM = "problem_format_version: 2025-09\nname: Sum\nuuid: 5b0f3e0a-6d1c-4c59-9a51-2025090000%02d\n"
BASE: Dict[str, Optional[str]] = {
    "problem.yaml": PROBLEM,
    "statement/problem.en.tex": "\\problemname{Sum}\nAdd two numbers.\n",
    "data/sample/1.in": "1 2\n", "data/sample/1.ans": "3\n",
    "data/secret/1.in": "10 20\n", "data/secret/1.ans": "30\n",
    "data/secret/2.in": "100 200\n", "data/secret/2.ans": "300\n",
    "input_validators/sum.py": SUM_VALIDATOR,
    "submissions/accepted/sum.py": "a, b = map(int, input().split())\nprint(a + b)\n",
}

# Prints a + b, but 0 where a is one of SKIP: a sum that is wrong exactly there.
SUM_BUT = "a, b = map(int, input().split())\nprint(0 if a in %s else a + b)\n"

# The orvels plan's form: group2 and group3 pass-fail worth 30 each, group4 a sum of 40 that
# requires both. Each group's tests start with its own first number.
PLAN: Dict[str, Optional[str]] = {
    "problem.yaml": PROBLEM + "type: scoring\n",
    "data/secret/1.in": None, "data/secret/1.ans": None, "data/secret/2.in": None, "data/secret/2.ans": None,
    "data/secret/group2/test_group.yaml": "score_aggregation: pass-fail\nmax_score: 30\n",
    "data/secret/group2/1.in": "21 1\n", "data/secret/group2/1.ans": "22\n",
    "data/secret/group2/2.in": "22 1\n", "data/secret/group2/2.ans": "23\n",
    "data/secret/group3/test_group.yaml": "score_aggregation: pass-fail\nmax_score: 30\n",
    "data/secret/group3/1.in": "31 1\n", "data/secret/group3/1.ans": "32\n",
    "data/secret/group4/test_group.yaml": "score_aggregation: sum\nmax_score: 40\n"
                                          "require_pass: [secret/group2, secret/group3]\n",
    "data/secret/group4/1.in": "41 1\n", "data/secret/group4/1.ans": "42\n",
    "data/secret/group4/2.in": "42 1\n", "data/secret/group4/2.ans": "43\n",
    "submissions/partially_accepted/group2.py": SUM_BUT % "(31, 41, 42)",
    "submissions/partially_accepted/group3.py": SUM_BUT % "(21, 41)",
    "submissions/partially_accepted/group4.py": SUM_BUT % "(21, 31)",
    "submissions/partially_accepted/half4.py": SUM_BUT % "(42,)",
    "submissions/submissions.yaml": "partially_accepted/group{2,3}.py:\n  score: 30\n"
                                    "partially_accepted/group4.py:\n  score: 0\n"
                                    "partially_accepted/half4.py:\n  score: [70, 90]\n  secret/group4:\n    score: 20\n",
}

# The score of a test is the number the submission prints.
SCORES: Dict[str, Optional[str]] = {
    "problem.yaml": PROBLEM + "type: scoring\n",
    "output_validator/score.py": "import os, sys\nsaid = sys.stdin.read().strip()\n"
                                 "if said != 'wrong':\n"
                                 "    open(os.path.join(sys.argv[3], 'score.txt'), 'w').write(said)\n"
                                 "sys.exit(43 if said == 'wrong' else 42)\n",
    "submissions/accepted/sum.py": "a, b = map(int, input().split())\nprint(50 if a > 1 else 0)\n",
}


def prints(on_first: object, on_second: object) -> str:
    return "a, b = map(int, input().split())\nprint(%r if a == 10 else %r if a == 100 else 0)\n" % (on_first,
                                                                                                   on_second)


# (name, files over BASE, arguments, exit code, {row: (verdict, score, mark)}, lines of the output,
#  folders of the work folder that must not exist)
CASES: List[Tuple[str, Dict[str, Any], List[str], int, Dict[str, Tuple[str, str, str]], List[str], List[str]]] = [
    ("the plan scores 100, 30, 30 and 0", PLAN, [], 0, {
        "accepted/sum.py": ("AC", "100", "ok"),
        "partially_accepted/group2.py": ("WA", "30", "ok"),
        "partially_accepted/group3.py": ("WA", "30", "ok"),
        "partially_accepted/group4.py": ("WA", "0", "ok"),
        "partially_accepted/half4.py": ("WA", "80", "ok"),
    }, ["judging run passed"], ["runs/partially_accepted/group4.py/secret/group4",
                                "runs/partially_accepted/group2.py/secret/group4"]),
    # The groups it requires are not run, so they hold it back no more; no score is compared.
    ("the plan on one group only", PLAN, ["--tests", "secret/group4/*"], 0, {
        "accepted/sum.py": ("AC", "40", "ok"),
        "partially_accepted/group2.py": ("WA", "0", "ok"),
        "partially_accepted/group4.py": ("AC", "40", "ok"),
    }, ["package p1: 2 tests,"], []),
    ("the plan's scores not as submissions.yaml gives them", dict(PLAN, **{
        "submissions/submissions.yaml": "partially_accepted/group2.py:\n  score: 60\n"
                                        "partially_accepted/half4.py:\n  secret/group4:\n    score: [30, 40]\n",
    }), [], 1, {
        "partially_accepted/group2.py": ("WA", "30", "MISMATCH"),
        "partially_accepted/half4.py": ("WA", "80", "MISMATCH"),
    }, ["partially_accepted/group2.py: submissions.yaml: partially_accepted/group2.py gives the score 60, got 30",
        "partially_accepted/half4.py: submissions.yaml: partially_accepted/half4.py: secret/group4 gives the score "
        "30 to 40 on secret/group4, got 20",
        "judging run FAILED: 2 of 5 submissions do not meet submissions.yaml's rules"], []),
    ("min aggregation and score.txt", dict(SCORES, **{
        "data/secret/test_group.yaml": "score_aggregation: min\n",
        "submissions/accepted/sum.py": prints(70, 90),
        "submissions/wrong_answer/second.py": prints(70, "wrong"),
        "submissions/run_time_error/over.py": prints(101, 20),
        "submissions/submissions.yaml": "accepted:\n  score: 70\nwrong_answer:\n  score: 0\n",
    }), [], 1, {
        "accepted/sum.py": ("AC", "70", "ok"),
        "wrong_answer/second.py": ("WA", "0", "ok"),
        "run_time_error/over.py": ("JE (score.txt on secret/1 holds 101, more than the test's maximum 100)", "-",
                                   "MISMATCH"),
    }, ["run_time_error/over.py: a judge error, which no rule of submissions.yaml permits"], []),
    ("score_multiplier.txt, a share of the test's worth", dict(SCORES, **{
        "output_validator/score.py": "import os, sys\n"
                                     "open(os.path.join(sys.argv[3], 'score_multiplier.txt'), 'w')"
                                     ".write(sys.stdin.read())\nsys.exit(42)\n",
        "submissions/accepted/sum.py": prints(1, 1),
        "submissions/partially_accepted/half.py": prints(0.5, 0.25),
        "submissions/partially_accepted/over.py": prints(0.5, 1.5),
        "submissions/submissions.yaml": "partially_accepted/half.py:\n  score: 37.5\n",
    }), [], 1, {
        "accepted/sum.py": ("AC", "100", "ok"),
        "partially_accepted/half.py": ("AC", "37.5", "ok"),
        "partially_accepted/over.py": ("JE (score_multiplier.txt holds 1.5, not a number from 0 to 1)", "-",
                                       "MISMATCH"),
    }, [], []),
    ("score.txt in a sum group and in a pass-fail group", dict(SCORES, **{
        "data/secret/1.in": None, "data/secret/1.ans": None, "data/secret/2.in": None, "data/secret/2.ans": None,
        "data/secret/a/test_group.yaml": "max_score: 60\nscore_aggregation: sum\n",
        "data/secret/a/1.in": "10 20\n", "data/secret/a/1.ans": "30\n",
        "data/secret/a/2.in": "11 20\n", "data/secret/a/2.ans": "31\n",
        "data/secret/b/test_group.yaml": "max_score: 40\nscore_aggregation: pass-fail\n",
        "data/secret/b/1.in": "100 200\n", "data/secret/b/1.ans": "300\n",
        "submissions/accepted/sum.py": "a, b = map(int, input().split())\nprint(30 if a < 100 else 0)\n",
    }), [], 1, {
        "accepted/sum.py": ("JE (the output validator wrote score.txt on secret/b/1, in a group of pass-fail "
                            "aggregation)", "-", "MISMATCH"),
    }, [], []),
    ("rules on test globs and messages", {
        "data/secret/1-easy.in": "10 20\n", "data/secret/1-easy.ans": "30\n",
        "data/secret/2-hard.in": "100 200\n", "data/secret/2-hard.ans": "300\n",
        "data/secret/1.in": None, "data/secret/1.ans": None, "data/secret/2.in": None, "data/secret/2.ans": None,
        "submissions/wrong_answer/hard.py": SUM_BUT % "(100,)",
        "submissions/wrong_answer/easy.py": SUM_BUT % "(10,)",
        "submissions/wrong_answer/right.py": SUM_BUT % "()",
        "submissions/submissions.yaml": "wrong_answer/{hard,easy}.py:\n  message: differs\n"
                                        "  secret/*-easy:\n    permitted: [AC]\n"
                                        "  secret/*-hard:\n    required: [WA]\n",
    }, ["--time-limit", "1"], 1, {
        "accepted/sum.py": ("AC", "-", "ok"),
        "wrong_answer/hard.py": ("WA", "-", "ok"),
        "wrong_answer/easy.py": ("WA", "-", "MISMATCH"),
        "wrong_answer/right.py": ("AC", "-", "MISMATCH"),
    }, ["wrong_answer/easy.py: submissions.yaml: wrong_answer/{hard,easy}.py: secret/*-easy permits AC, got WA on "
        "secret/1-easy, see {work}/runs/wrong_answer/easy.py/secret/1-easy",
        "wrong_answer/right.py: submissions.yaml: wrong_answer requires WA on some test, got none",
        "judging run FAILED: 2 of 4 submissions do not meet submissions.yaml's rules"], []),
    ("the validation test cases misjudged", {
        "data/invalid_input/letters.in": "one two\n",
        "data/invalid_input/plus.in": "+1 2\n",
        "data/invalid_output/right.in": "1 1\n", "data/invalid_output/right.ans": "2\n",
        "data/invalid_output/right.out": "2\n",
        "data/invalid_output/wrong.in": "1 1\n", "data/invalid_output/wrong.ans": "2\n",
        "data/invalid_output/wrong.out": "3\n",
        "data/valid_output/spaced.in": "1 1\n", "data/valid_output/spaced.ans": "2\n",
        "data/valid_output/spaced.out": "  2\n\n",
        "data/valid_output/wrong.in": "1 1\n", "data/valid_output/wrong.ans": "2\n",
        "data/valid_output/wrong.out": "4\n",
        "data/sample/1.out": "3\n",
        "input_validators/sum.py": SUM_VALIDATOR.replace('rb"(0|', 'rb"\\+?(0|'),
    }, ["--time-limit", "1"], 1, {"accepted/sum.py": ("AC", "-", "ok")}, [
        "validation: data/invalid_input/plus.in: every input validator accepts it, but it is invalid input",
        "validation: data/invalid_output/right.out: the output validator accepts it, but it is invalid output "
        "(see {work}/runs/validation/output/invalid_output/right)",
        "validation: data/valid_output/wrong.out: the output validator says WA: token 1 differs: expected '2', "
        "found '4', but it is valid output (see {work}/runs/validation/output/valid_output/wrong)",
        "judging run FAILED: the validators misjudge 3 validation test cases"], []),
    ("include/default and the time limit in steps", {
        "problem.yaml": PROBLEM + "limits:\n  time_resolution: 0.25\n"
                                               "  time_multipliers:\n    ac_to_time_limit: 3\n",
        "include/default/add.h": "inline long add(long a, long b) { return a + b; }\n",
        "submissions/accepted/sum.py": None,
        "submissions/accepted/sum.cpp": "#include <cstdio>\n#include \"add.h\"\nint main() { long a, b;"
                                        " if (std::scanf(\"%ld %ld\", &a, &b) == 2) std::printf(\"%ld\\n\", add(a, b)); }\n",
    }, [], 0, {"accepted/sum.cpp": ("AC", "-", "ok")}, ["time limit 0.25 s (slowest lower-bound run 0."], []),
    ("problem.yaml's time limit", {
        "problem.yaml": PROBLEM + "limits:\n  time_limit: 2\n",
        "submissions/time_limit_exceeded/sleeps.py": "import time\ntime.sleep(5)\n",
    }, [], 0, {"accepted/sum.py": ("AC", "-", "ok"), "time_limit_exceeded/sleeps.py": ("TL (wall ", "-", "ok")},
     ["time limit 2 s (problem.yaml limits time_limit)"], []),
]

# (name, files over BASE, lines of the refusal)
REFUSED: List[Tuple[str, Dict[str, Any], List[str]]] = [
    ("unknown and missing keys", {
        "problem.yaml": "problem_format_version: 2025-09\nauthor: Someone\nlimits:\n  memory: 0\n  time: 1\n",
        "data/secret/test_group.yaml": "accept_score: 1\n",
        "data/secret/1.yaml": "hint: 3\ncolour: red\n",
        "submissions/submissions.yaml": "accepted:\n  permitted: [AC, OK]\n  verdict: AC\n",
    }, ["problem.yaml: unknown key 'author'", "problem.yaml: name is missing; the format requires it",
        "problem.yaml: uuid is missing; the format requires it",
        "problem.yaml: limits memory must be a positive integer, not 0", "problem.yaml: unknown limit 'time'",
        "data/secret/test_group.yaml: unknown key 'accept_score'", "data/secret/1.yaml: unknown key 'colour'",
        "data/secret/1.yaml: hint must be a string",
        "submissions.yaml: accepted: permitted: unknown verdict 'OK'; the verdicts are AC, WA, TLE, RTE",
        "submissions.yaml: accepted: unknown key 'verdict' (a test glob starts with sample, secret or *)"]),
    ("what is not judged here, and groups out of order", dict(PLAN, **{
        "problem.yaml": str(PLAN["problem.yaml"]).replace("type: scoring", "type: [scoring, submit-answer]"),
        "data/secret/group2/test_group.yaml": "score_aggregation: pass-fail\nmax_score: 30\n"
                                              "require_pass: secret/group3\n",
        "data/secret/group3/test_group.yaml": "score_aggregation: sum\n",
        "data/secret/group3/1.yaml": "args: [fast]\n",
        "data/secret/stray.in": "1 1\n", "data/secret/stray.ans": "2\n",
    }), ["problem.yaml: type submit-answer: submit-answer problems are not judged here yet",
         "data/secret/group2/test_group.yaml: require_pass names secret/group3, which does not come before "
         "secret/group2",
         "data/secret/group3/test_group.yaml: max_score is unbounded, but secret's max_score is 100; every group "
         "needs one",
         "data/secret/group3/1.yaml: args: arguments to submissions are not judged here yet",
         "data/secret/stray.in: data/secret/ holds test data groups, so everything in it must be one (a folder "
         "with test_group.yaml)"]),
    ("scoring keys in a pass-fail problem", {
        "data/secret/test_group.yaml": "max_score: 10\n",
        "output_validators/check.py": "import sys\nsys.exit(42)\n",
        "submissions/submissions.yaml": "accepted:\n  score: 100\n",
    }, ["data/secret/test_group.yaml: max_score is only for scoring problems",
        "output_validators/ is the legacy folder; in 2025-09 the output validator is the program output_validator/",
        "submissions.yaml: accepted: score is only for scoring problems"]),
]


def package(args: argparse.Namespace, number: int, extra: Dict[str, Optional[str]]) -> str:
    files: Dict[str, Optional[str]] = dict(BASE, **extra)
    files["problem.yaml"] = str(files["problem.yaml"]).replace("%02d", "%02d" % number)
    root = os.path.join(args.scratch, "p%d" % number)
    write_tree(root, {k: v for k, v in files.items() if v is not None})
    return root


def row_of(out: str, name: str) -> Optional[str]:
    for line in out.splitlines():
        if line.split()[:1] == [name]:
            return line
    return None


def check_case(args: argparse.Namespace, number: int, name: str, extra: Dict[str, Optional[str]], argv: List[str],
               code: int, rows: Dict[str, Tuple[str, str, str]], lines: List[str], absent: List[str]) -> List[str]:
    root = package(args, number, extra)
    got, out, err, _, work = run_judge(args, root, *argv)
    failures = []
    if got != code:
        failures.append("exit %d, not %d" % (got, code))
    for row, (verdict, score, mark) in rows.items():
        line = row_of(out, row)
        rest = line[len(row):].strip() if line else ""
        if line is None or not rest.startswith(verdict) or not re.search(r"\s%s\s.*\s%s$" % (
                re.escape(score), re.escape(mark)), " " + rest):
            failures.append("row %s: %r, not %s %s ... %s" % (row, line, verdict, score, mark))
    for wanted in lines:
        text = wanted.replace("{work}", os.path.relpath(work, args.scratch))
        if text not in out:
            failures.append("no line %r" % text)
    for folder in absent:
        if os.path.exists(os.path.join(work, folder)):
            failures.append("%s was made, but no verdict needs it" % folder)
    if failures:
        return ["%s: %s\n%s%s" % (name, "; ".join(failures), out, err)]
    return []


def check_refused(args: argparse.Namespace, number: int, name: str, extra: Dict[str, Optional[str]],
                  lines: List[str]) -> List[str]:
    root = package(args, number, extra)
    got, out, err, _, _ = run_judge(args, root)
    missing = [line for line in lines if "  " + line + "\n" not in err]
    if got != 2 or out or missing:
        return ["%s: exit %d, lines missing: %s\n%s%s" % (name, got, missing, out, err)]
    return []


# A pass-fail package that BAPCtools and ./judge must both pass, with the same verdicts.
TOOLS_AGREE: Dict[str, Optional[str]] = {
    "data/invalid_input/letters.in": "one two\n",
    "data/invalid_output/wrong.in": "1 1\n", "data/invalid_output/wrong.ans": "2\n",
    "data/invalid_output/wrong.out": "3\n",
    "data/valid_output/right.in": "1 1\n", "data/valid_output/right.ans": "2\n", "data/valid_output/right.out": "2\n",
    "submissions/wrong_answer/zero.py": SUM_BUT % "(100,)",
    "submissions/run_time_error/crash.py": "a, b = map(int, input().split())\nassert a != 100\nprint(a + b)\n",
    "submissions/time_limit_exceeded/loop.py": "a, b = map(int, input().split())\nwhile a == 100: pass\n"
                                               "print(a + b)\n",
}
OURS = {"AC": "AC", "WA": "WA", "TL": "TLE", "RE": "RTE"}


def tools_agree(args: argparse.Namespace) -> Optional[List[str]]:
    if not os.path.isfile(BT):
        return None
    # BAPCtools remembers the uuids it has seen, and warns of a second package under one.
    root = package(args, 99, dict(TOOLS_AGREE, **{"problem.yaml": PROBLEM.replace(
        "5b0f3e0a-6d1c-4c59-9a51-2025090000%02d", str(uuid.uuid4()))}))
    failures = []
    said = {}
    for action in ("validate", "run"):
        done = subprocess.run([BT, action, "--no-bar"], cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=600)
        # BAPCtools colours its report on some machines (a CI runner, say): the colours go.
        said[action] = re.sub(r"\x1b\[[0-9;]*m", "", done.stdout.decode(errors="replace"))
        if done.returncode != 0:
            failures.append("bt %s: exit %d\n%s" % (action, done.returncode, said[action]))
    theirs = dict(re.findall(r"^(\S+/\S+):\s+(AC|WA|TLE|RTE)\b", said["run"], re.M))
    code, out, err, _, _ = run_judge(args, root)
    if code != 0:
        failures.append("./judge: exit %d\n%s%s" % (code, out, err))
    for submission in sorted(s[len("submissions/"):] for s in TOOLS_AGREE if s.startswith("submissions/")) + [
            "accepted/sum.py"]:
        line = row_of(out, submission) or ""
        mine = OURS.get(line[len(submission):].split()[0] if line else "", "?")
        if theirs.get(submission) != mine:
            failures.append("%s: bt says %s, ./judge %s" % (submission, theirs.get(submission), mine))
    return failures


def main() -> int:
    args = test_arguments()
    failures: List[str] = []
    for number, case in enumerate(CASES):
        failures += check_case(args, number, *case)
    for number, refused in enumerate(REFUSED, start=len(CASES)):
        failures += check_refused(args, number, *refused)
    agreed = tools_agree(args)
    if agreed is None:
        print("BAPCtools: skipped: ../shared/tools/bt is not there")
    failures += agreed or []
    for failure in failures:
        print("FAILED: " + failure)
    print("format 2025-09: %d failures in %d cases" % (len(failures), len(CASES) + len(REFUSED) + (agreed is not None)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
