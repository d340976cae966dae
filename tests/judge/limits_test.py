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
  supervisor   a run's supervisor killed outright, or either of its two processes: the run is a
               judge error and nothing of it outlives it; a supervisor binary that is missing,
               is some other program or reports garbage, or a source that does not compile: one
               clear message, never a traceback

Usage: limits_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import argparse
import glob
import os
import signal
import shutil
import subprocess
import sys
import time
from typing import List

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
    # In the sandbox the file cannot be replaced: the attempt fails, and the run goes on.
    "submissions/accepted/fifo_stderr.py":
        "import os\ntry:\n    err = os.readlink('/proc/self/fd/2')\n    os.remove(err)\n    os.mkfifo(err)\n"
        "except OSError:\n    pass\na, b = map(int, input().split())\nprint(a + b)\n",
}
# The link's target is written into the source: a run is not given the judge's environment.
PLANTS = "import os\nos.symlink(%r, 'record')\na, b = map(int, input().split())\nprint(a + b)\n"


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
    victim = os.path.join(args.scratch, "victim")
    write_tree(package, sum_package(dict(RUN_SUBMISSIONS, **{"submissions/accepted/plants.py": PLANTS % victim}),
                                    {".timelimit": "1\n"}))
    with open(victim, "w") as f:
        f.write("untouched\n")
    code, out, err, work = judge(args, package)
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
    ("CPU time", "--cpu=8:8", {".timelimit": "9\n"},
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


# Runs long on the sample, with a child in a session of its own (out of the program's group, so
# only the walk of what is below the supervisor finds it); answers the secret test at once.
SLEEPER = ("import os\nif input().split() == ['1', '2']:\n    os.system('setsid sleep %s &')\n"
           "    os.system('sleep %s')\nprint(30)\n" % (MARKER, MARKER))

# (case, which of the supervisor's processes is signalled: 0 the one the judge started, 1 the
# one it forked, which forks the program; the signal; whether the run becomes a judge error)
SUPERVISOR_SIGNALS = [
    ("the supervisor killed", 0, signal.SIGKILL, True),
    ("its inner process killed", 1, signal.SIGKILL, True),
    ("the supervisor terminated", 0, signal.SIGTERM, False),
]


def supervisors_above(pid):
    """[the one the judge started, the inner one] of the supervisor above a process of a run."""
    chain: List[int] = []
    while pid > 1 and len(chain) < 2:
        with open("/proc/%d/stat" % pid) as f:
            pid = int(f.read().rsplit(")", 1)[1].split()[1])
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if f.read().split(b"\0")[1:2] == [b"--cwd"]:
                chain.insert(0, pid)
    return chain


def signalled(args, case, which, number):
    """./judge on a package whose sleeping submission's supervisor gets the signal mid-run."""
    package = os.path.join(args.scratch, "supervisor-" + case.replace(" ", "-"))
    write_tree(package, sum_package({"submissions/time_limit_exceeded/sleeps.py": SLEEPER}, {".timelimit": "1\n"}))
    work = os.path.join(args.scratch, "work-" + os.path.basename(package))
    process = subprocess.Popen([args.judge, package, "--work", work], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, cwd=args.scratch, start_new_session=True)
    failures = []
    deadline = time.monotonic() + 60
    while len(left_behind()) < 2 and time.monotonic() < deadline:
        time.sleep(0.02)
    try:
        os.kill(supervisors_above(left_behind()[0])[which], number)
    except (IndexError, OSError) as error:
        failures.append("%s: no supervisor above the sleeping run (%s)" % (case, error))
    try:
        out, err = process.communicate(timeout=HUNG_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        failures.append("%s: the judge hung" % case)
    time.sleep(0.2)
    if left_behind():
        failures.append("%s: processes of the run left behind: %s" % (case, left_behind()))
    return failures, out.decode(), err.decode(), work


def group_supervisor(args):
    failures = []
    for case, which, number, judge_error in SUPERVISOR_SIGNALS:
        found, out, err, work = signalled(args, case, which, number)
        failures += found
        record = os.path.join(work, "runs", "time_limit_exceeded", "sleeps.py", "sample", "1", "record")
        said = open(record).read() if os.path.isfile(record) else ""
        if "internal error" in err or judge_error != ("verdict: JE (not started: the supervisor failed)\n" in said):
            failures.append("%s: the run's record: %r\n%s%s" % (case, said, out, err))
    failures += bad_supervisors(args)
    failures += garbled_reports(args)
    return failures


def script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


def bad_supervisors(args):
    """The supervisor JUDGE_SUPERVISOR names, or the one built from a broken source."""
    absent = os.path.join(args.scratch, "no-supervisor")
    other = script(os.path.join(args.scratch, "other-program"), "#!/bin/sh\necho 'usage: other-program FILE'\n")
    # A copy of the judge whose supervisor source does not compile, built into the copy's own
    # build folder.
    copy = os.path.join(args.scratch, "judge-copy")
    shutil.rmtree(copy, ignore_errors=True)
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shutil.copytree(os.path.join(project, "judging"), os.path.join(copy, "judging"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copytree(os.path.join(project, "scripts"), os.path.join(copy, "scripts"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(args.judge, os.path.join(copy, "judge"))
    with open(os.path.join(copy, "judging", "supervisor.cpp"), "a") as f:
        f.write("\nint broken = ;\n")
    # (case, the judge, JUDGE_SUPERVISOR or None, the start of its one line of error)
    cases = [
        ("missing", args.judge, absent,
         "judge: the run supervisor JUDGE_SUPERVISOR=%s cannot be started: No such file or directory\n" % absent),
        ("another program", args.judge, other,
         "judge: JUDGE_SUPERVISOR=%s is not the judge's run supervisor: --version gives exit 0 and "
         "'usage: other-program FILE\\n', not 'judge-supervisor 3\\n'\n" % other),
        ("not compiling", os.path.join(copy, "judge"), None,
         "judge: the run supervisor (judging/supervisor.cpp) could not be built:\n"),
    ]
    package = os.path.join(args.scratch, "supervisor-bad")
    write_tree(package, sum_package({}))
    failures = []
    for case, judge_path, named, want in cases:
        env = {k: v for k, v in os.environ.items() if k != "JUDGE_SUPERVISOR"}
        if named is not None:
            env["JUDGE_SUPERVISOR"] = named
        done = subprocess.run([judge_path, package, "--work", os.path.join(args.scratch, "work-bad")],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=args.scratch,
                              timeout=HUNG_SECONDS)
        err = done.stderr.decode()
        last = err[err.rfind("\njudge: ") + 1:] if "\njudge: " in err else err
        ok = done.returncode == 2 and last.startswith(want) and "internal error" not in err
        if case == "not compiling":
            ok = ok and "int broken = ;" in last and os.path.isdir(os.path.join(copy, "build", "supervisor"))
        elif ok:
            ok = last.count("\n") == 1
        if not ok:
            failures.append("%s: exit %d, want %r:\n%s" % (case, done.returncode, want, err))
    return failures


def garbled_reports(args):
    """A supervisor that ends well but reports garbage on the runs of one submission (not on its
    build): those runs are judge errors, and the judge goes on with the rest."""
    project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    found = subprocess.run([sys.executable, "-c", "import sys; sys.path.insert(0, sys.argv[1]); "
                            "from judging import runner; print(runner.supervisor())", project],
                           stdout=subprocess.PIPE, check=True)
    wrapper = script(os.path.join(args.scratch, "garbling-supervisor"),
                     "#!/bin/sh\n[ \"$1\" = --version ] && exec \"%s\" --version\n"
                     "\"%s\" \"$@\" | { read -r report; case \"$*\" in */runs/accepted/garbled.py/*) echo \"exit_code=0 ???\";;"
                     " *) echo \"$report\";; esac; }\n" % ((found.stdout.decode().strip(),) * 2))
    package = os.path.join(args.scratch, "supervisor-reports")
    write_tree(package, sum_package({"submissions/accepted/garbled.py": "print(sum(map(int, input().split())))\n"}))
    # Without the sandbox: the supervisor in a sandbox would be this wrapper, which calls one that
    # the sandbox does not show.
    code, out, err, work = judge(args, package, env=dict(os.environ, JUDGE_SUPERVISOR=wrapper, JUDGE_SANDBOX="off"))
    record = os.path.join(work, "runs", "accepted", "garbled.py", "sample", "1", "record")
    said = open(record).read() if os.path.isfile(record) else ""
    if code not in (1, 2) or "verdict: JE (not started: the supervisor failed)\n" not in said \
            or not row(out, "accepted/sum").endswith(" ok") or "internal error" in err:
        return ["garbled reports: exit %s, the record %r:\n%s%s" % (code, said, out, err)]
    return []


GROUPS = {"runs": group_runs, "environment": group_environment, "feedback": group_feedback, "memory": group_memory,
          "supervisor": group_supervisor}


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
