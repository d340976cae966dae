#!/usr/bin/env python3
"""Multi-pass problems (2025-09, type multi-pass): the submission runs again on the input that the
output validator leaves as nextpass.in. A small package, "double it twice": every submission's
verdict and the passes it took, and a validator that asks for one pass too many (a judge error).
Where BAPCtools is beside the project, `bt validate` and `bt run` pass on the package and give each
submission the verdict ./judge gives.

Usage: multipass_test.py --judge PATH --bin DIR --scratch DIR (--bin is not used).
"""

import os
import re
import shutil
import subprocess
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import line_of, test_arguments, write_tree  # noqa: E402

BT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "tools", "bt")

# Pass 1 wants twice the test's number and hands it on; pass 2 wants twice that, and ends. The
# number is kept in the feedback folder: a judge may give the validator the test's own input on
# every pass (as the format says) or the pass's (as BAPCtools does).
VALIDATOR = r"""import os, sys
feedback = sys.argv[3]
state = os.path.join(feedback, "state")
second = os.path.exists(state)
n = int(open(state).read()) if second else int(open(sys.argv[1]).read())
want = 4 * n if second else 2 * n
try:
    got = int(sys.stdin.read())
except ValueError:
    got = None
if got != want:
    with open(os.path.join(feedback, "judgemessage.txt"), "a") as f:
        f.write("pass %d: wanted %d, got %s\n" % (2 if second else 1, want, got))
    sys.exit(43)
if not second or ASK_AGAIN:
    with open(state, "w") as f:
        f.write("%d\n" % n)
    with open(os.path.join(feedback, "nextpass.in"), "w") as f:
        f.write("%d\n" % got)
sys.exit(42)
"""


def files(ask_again=False):
    return {
        "problem.yaml": "problem_format_version: 2025-09\ntype: multi-pass\nname: Double It Twice\n"
                        "uuid: %s\nlimits:\n  validation_passes: 2\n" % uuid.uuid4(),
        "statement/problem.en.tex": "\\problemname{Double It Twice}\nDouble the number, twice over.\n",
        "data/sample/1.in": "3\n", "data/sample/1.ans": "12\n",
        "data/secret/1.in": "5\n", "data/secret/1.ans": "20\n",
        "data/secret/2.in": "21\n", "data/secret/2.ans": "84\n",
        "input_validators/validate.py": "import re, sys\nsys.exit(42 if re.fullmatch(r'[1-9][0-9]{0,3}\\n', "
                                        "sys.stdin.read()) else 43)\n",
        "answer_validators/validate.py": "import re, sys\nsys.exit(42 if re.fullmatch(r'[1-9][0-9]*\\n', "
                                         "sys.stdin.read()) else 43)\n",
        "output_validator/validate.py": VALIDATOR.replace("ASK_AGAIN", "True" if ask_again else "False"),
        "submissions/accepted/double.py": "print(2 * int(input()))\n",
        # Right on the first pass, whose input is odd; wrong on the second.
        "submissions/wrong_answer/once.py": "n = int(input())\nprint(2 * n if n % 2 else 2 * n + 1)\n",
        "submissions/run_time_error/second.py": "n = int(input())\nassert n % 2\nprint(2 * n)\n",
    }


# (submission, the verdict's start in ./judge's table, BAPCtools' verdict)
WANTED = [("accepted/double.py", "AC", "AC"), ("wrong_answer/once.py", "WA", "WA"),
          ("run_time_error/second.py", "RE (exit 1)", "RTE")]


def run_judge(judge, package, work):
    done = subprocess.run([judge, package, "--work", work], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=600)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def judged(args):
    failures = []
    package = os.path.join(args.scratch, "double")
    shutil.rmtree(package, ignore_errors=True)
    write_tree(package, files())
    work = os.path.join(args.scratch, "work")
    code, out, err = run_judge(args.judge, package, work)
    for name, verdict, _ in WANTED:
        line = line_of(out, name)
        if verdict not in line or not line.endswith(" ok"):
            failures.append("%s: want %s and ok, got %r" % (name, verdict, line))
    if code != 0:
        failures.append("exit %d:\n%s%s" % (code, out, err))
    passes = sorted(os.listdir(os.path.join(work, "runs", "accepted", "double.py", "secret", "1")))
    if [p for p in passes if p.startswith("pass-")] != ["pass-1", "pass-2"]:
        failures.append("the accepted run's passes: %s" % passes)
    message = os.path.join(work, "runs", "wrong_answer", "once.py", "sample", "1", "checker")
    if not os.path.isfile(message) or "pass 2: wanted 12, got 13" not in open(message).read():
        failures.append("the wrong answer's message, from the kept feedback folder: %r" % (
            open(message).read() if os.path.isfile(message) else None))

    too_many = os.path.join(args.scratch, "too-many")
    shutil.rmtree(too_many, ignore_errors=True)
    write_tree(too_many, files(ask_again=True))
    code, again, err = run_judge(args.judge, too_many, os.path.join(args.scratch, "work-too-many"))
    if "JE (the output validator asked for more passes than validation_passes)" not in line_of(again,
                                                                                        "accepted/double.py"):
        failures.append("a validator asking for a third pass: %r (exit %d)" % (line_of(again, "accepted/double.py"),
                                                                               code))
    return failures, package, out


def bapctools(package, ours):
    """The package as BAPCtools judges it, against ./judge's verdicts."""
    if not os.path.isfile(BT):
        print("bapctools: skipped: no bt in ../shared/tools")
        return []
    failures = []
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(os.path.dirname(package), "bt-config"))
    said = {}
    for action in ("validate", "run"):
        done = subprocess.run([BT, action, "--no-bar"], cwd=package, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=600, env=env)
        # BAPCtools colours its report on some machines (a CI runner, say): the colours go.
        said[action] = re.sub(r"\x1b\[[0-9;]*m", "", done.stdout.decode(errors="replace"))
        if done.returncode != 0:
            failures.append("bt %s: exit %d\n%s" % (action, done.returncode, said[action]))
    theirs = dict(re.findall(r"^(\S+/\S+):\s+(AC|WA|TLE|RTE)\b", said["run"], re.M))
    for name, _, verdict in WANTED:
        if theirs.get(name) != verdict:
            failures.append("bt run: %s is %s, want %s (./judge: %r)" % (name, theirs.get(name), verdict,
                                                                          line_of(ours, name)))
    return failures


def main():
    args = test_arguments()
    failures, package, out = judged(args)
    failures += bapctools(package, out)
    for failure in failures:
        print("FAILED: " + failure)
    print("multi-pass: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
