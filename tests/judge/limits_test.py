#!/usr/bin/env python3
"""./judge on packages that test the limits of a run and what a run or a validator leaves behind:

  runs         deep recursion gets the stack it needs; a program that moves itself into the
               judge's process group is still killed at the wall-clock cap; a program that puts a
               FIFO in place of its standard error holds nobody up, and one that plants a link
               where its record will be written gets a record, not a write through the link
  environment  a hard limit of the judge's own environment below the package's limit: runs get
               the hard limit, the judge says so once, and the verdicts stand
  feedback     a scoring validator that leaves score.txt as a folder or a FIFO, or its message as
               a FIFO: a judge error on that test, never the full score, and no wait

Usage: limits_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import argparse
import glob
import os
import signal
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import MARKER, left_behind, sum_package, write_tree  # noqa: E402

# Well past every cap of these packages: a judge still running then is hung.
HUNG_SECONDS = 150

RUN_SUBMISSIONS = {
    # About 80 MiB of stack, ten times the usual default.
    "submissions/accepted/deep.cpp":
        "#include <cstdio>\n"
        "long depth(long n) { volatile char pad[64]; pad[0] = (char)n;"
        " return n == 0 ? 0 : depth(n - 1) + (pad[0] & 1); }\n"
        "int main() { long a, b; if (std::scanf(\"%ld %ld\", &a, &b) != 2) return 1;"
        " std::printf(\"%ld\\n\", a + b + depth(1000000) - 500000); }\n",
    # The supervisor's group is the judge's: killing the program's own group no longer reaches it.
    "submissions/time_limit_exceeded/joins_group.py":
        "import os\nos.setpgid(0, os.getpgid(os.getppid()))\nos.execvp('sleep', ['sleep', '%s'])\n" % MARKER,
    "submissions/accepted/fifo_stderr.py":
        "import os\nerr = os.readlink('/proc/self/fd/2')\nos.remove(err)\nos.mkfifo(err)\n"
        "a, b = map(int, input().split())\nprint(a + b)\n",
    "submissions/accepted/plants.py":
        "import os\nos.symlink(os.environ['LIMITS_VICTIM'], 'record')\n"
        "a, b = map(int, input().split())\nprint(a + b)\n",
}


def row(out, stem):
    """The summary's line of a submission, named with its extension or without."""
    return next((line for line in out.splitlines()
                 if line.split()[:1] and line.split()[0].rsplit(".", 1)[0] == stem), "")


def judge(args, package, *extra, prefix=(), env=None):
    """./judge in a session of its own, so that a hung one can be killed with all its runs."""
    work = os.path.join(args.scratch, "work-" + os.path.basename(package))
    command = list(prefix) + [args.judge, package, "--work", work, "-j", "2"] + list(extra)
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=args.scratch,
                               start_new_session=True, env=env)
    try:
        out, err = process.communicate(timeout=HUNG_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        return None, out.decode(), err.decode(), work
    return process.returncode, out.decode(), err.decode(), work


def group_runs(args):
    package = os.path.join(args.scratch, "runs")
    write_tree(package, sum_package(RUN_SUBMISSIONS, {".timelimit": "1\n"}))
    victim = os.path.join(args.scratch, "victim")
    with open(victim, "w") as f:
        f.write("untouched\n")
    code, out, err, work = judge(args, package, env=dict(os.environ, LIMITS_VICTIM=victim))
    failures = []
    if code is None:
        failures.append("the judge hung:\n%s%s" % (out, err))
    wanted = {"accepted/deep": "AC", "accepted/fifo_stderr": "AC", "accepted/plants": "AC",
              "time_limit_exceeded/joins_group": "TL (wall "}
    for name, verdict in wanted.items():
        line = row(out, name)
        if verdict not in line or not line.endswith(" ok"):
            failures.append("%s: want %s and ok, got %r" % (name, verdict, line))
    if code not in (None, 0):
        failures.append("exit %d:\n%s%s" % (code, out, err))
    if open(victim).read() != "untouched\n":
        failures.append("the record was written through a planted link: %r" % open(victim).read())
    planted = glob.glob(os.path.join(work, "runs", "accepted", "plants*", "secret", "1", "record"))
    if not planted or os.path.islink(planted[0]) or "verdict: AC\n" not in open(planted[0]).read():
        failures.append("no record of its own for the run that planted a link: %s" % planted)
    if left_behind():
        failures.append("processes of the runs left behind: %s" % left_behind())
    return failures


# (what is capped, prlimit's option, a package setting that needs more, the judge's note)
ENVIRONMENTS = [
    ("memory", "--as=%d:%d" % (1 << 30, 1 << 30), {"problem.yaml": "name: Sum\nlimits:\n  memory: 2048\n"},
     "the memory limit 2048 MiB is above this environment's hard limit 1024 MiB; runs get 1024 MiB"),
    ("stack", "--stack=%d:%d" % (8 << 20, 8 << 20), {},
     "the stack limit of runs is this environment's hard limit 8 MiB, not unlimited"),
    ("CPU time", "--cpu=8:8", {".timelimit": "8\n"},
     "the CPU time cut-off 9 s is above this environment's hard limit 8 s; runs get 8 s"),
    ("output", "--fsize=%d:%d" % (4 << 20, 4 << 20), {},
     "the output limit 8 MiB is above this environment's hard limit 4 MiB; runs get 4 MiB"),
]


def group_environment(args):
    failures = []
    for what, option, extra, note in ENVIRONMENTS:
        package = os.path.join(args.scratch, "capped-" + what.replace(" ", "-"))
        write_tree(package, sum_package({"submissions/wrong_answer/off.py":
                                         "a, b = map(int, input().split())\nprint(a + b + 1)\n"}, extra))
        code, out, err, _ = judge(args, package, prefix=("prlimit", option))
        said = err.count("judge: " + note + "\n")
        if code != 0 or said != 1 or "not started" in out + err or " ok" not in row(out, "wrong_answer/off"):
            failures.append("%s capped by %s: exit %s, the note %d times:\n%s%s" % (what, option, code, said, out, err))
    return failures


FEEDBACK_VALIDATOR = r'''import os, sys
test, feedback = open(sys.argv[1]).read().split()[0], sys.argv[3]
score = os.path.join(feedback, "score.txt")
if test == "1":
    os.mkdir(score)
elif test == "2":
    os.mkfifo(score)
else:
    os.mkfifo(os.path.join(feedback, "judgemessage.txt"))
    open(score, "w").write("7\n")
sys.exit(42)
'''


def group_feedback(args):
    package = os.path.join(args.scratch, "feedback")
    files = sum_package({}, {
        "problem.yaml": "name: Sum\ntype: scoring\nvalidation: custom score\n",
        "output_validators/leaves.py": FEEDBACK_VALIDATOR,
        "data/testdata.yaml": "on_reject: continue\n",
        "data/secret/testdata.yaml": "on_reject: continue\n",
        "data/secret/2.in": "2 20\n", "data/secret/2.ans": "22\n",
        "data/secret/3.in": "3 30\n", "data/secret/3.ans": "33\n",
    })
    files["data/secret/1.in"] = "1 10\n"
    files["data/secret/1.ans"] = "11\n"
    write_tree(package, files)
    code, out, err, work = judge(args, package)
    failures = []
    if code is None:
        failures.append("the judge hung:\n%s%s" % (out, err))
    wanted = {"1": "verdict: JE (score.txt is not a regular file)\n",
              "2": "verdict: JE (score.txt is not a regular file)\n", "3": "verdict: AC\n"}
    for test, verdict in wanted.items():
        found = glob.glob(os.path.join(work, "runs", "accepted", "*", "secret", test, "record"))
        text = open(found[0]).read() if found else ""
        if verdict not in text:
            failures.append("secret/%s: want %r in its record, got %r" % (test, verdict, text))
    return failures


# Reads a line, holds about 600 MiB of heap, and answers: within the default memory limit of
# 1024 MiB, as a virtual machine runs under no address-space limit, its heap the memory limit.
BIG_HEAP_JAVA = """import java.util.Scanner;
public class Sum {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        long a = in.nextLong(), b = in.nextLong();
        long[] held = new long[75_000_000];
        held[held.length - 1] = a + b;
        System.out.println(held[held.length - 1]);
    }
}
"""


def group_memory(args):
    if shutil.which("javac") is None or shutil.which("java") is None:
        print("memory: skipped: no Java compiler on PATH")
        return []
    package = os.path.join(args.scratch, "memory")
    write_tree(package, sum_package({"submissions/accepted/Sum.java": BIG_HEAP_JAVA}))
    code, out, err, _ = judge(args, package, "--time-limit", "10")
    if code != 0 or not row(out, "accepted/Sum").endswith("  ok") or "AC" not in row(out, "accepted/Sum"):
        return ["a Java submission with 600 MiB of heap: exit %s\n%s%s" % (code, out, err)]
    return []


GROUPS = {"runs": group_runs, "environment": group_environment, "feedback": group_feedback, "memory": group_memory}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("groups", nargs="*", default=sorted(GROUPS))
    args = parser.parse_args()
    args.judge = os.path.abspath(args.judge)
    os.makedirs(args.scratch, exist_ok=True)
    failures = []
    for group in args.groups:
        failures += ["%s: %s" % (group, f) for f in GROUPS[group](args)]
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
