#!/usr/bin/env python3
"""Interactive runs: the verdict of a run from its two sides, as a table in-process, and the two
sides joined by pipes as processes (a guessing game whose interactor and submissions are short
Python programs): each ends with its verdict, within its caps, and nothing is left running.

Then ./judge on the guessing game as a package (interactive_package.py), in the legacy format and
in 2025-09: every submission what its folder claims, exit 0.

Usage: interactive_test.py --judge PATH --bin DIR --scratch DIR (--bin is not used).
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from judging import interactive, runner  # noqa: E402
import interactive_package  # noqa: E402
from packages import line_of, write_tree  # noqa: E402
from judging.package import Program, TestCase  # noqa: E402

LIMITS = runner.Limits(wall_seconds=3.0, cpu_seconds=1.0, memory_bytes=1 << 30, output_bytes=1 << 23)


def outcome(exit_code=0, sig=None, cpu=0.1, wall=0.2, capped=False, start_error=None):
    return runner.Outcome(exit_code, sig, cpu, wall, 1000, capped, start_error, None, 0)


# (what happened, the submission's end, the interactor's end, the interactor ended first, verdict)
RULINGS = [
    ("both well, accepted", outcome(), outcome(42), False, "AC"),
    ("both well, a wrong answer", outcome(), outcome(43), False, "WA"),
    ("the interactor refuses first, the submission then crashes", outcome(None, signal.SIGPIPE), outcome(43), True,
     "WA"),
    ("the submission crashes first, the interactor then refuses", outcome(None, signal.SIGSEGV), outcome(43), False,
     "RE (signal 11)"),
    ("the submission over its time, the interactor refuses after", outcome(None, signal.SIGKILL, cpu=0.0, wall=3.0,
                                                                           capped=True), outcome(43), False,
     "TL (wall 3.00 s)"),
    ("the submission over its CPU time, yet accepted", outcome(cpu=1.5), outcome(42), False, "TL (cpu 1.50 s)"),
    ("the interactor crashes", outcome(), outcome(None, signal.SIGSEGV), True, "JE (interactor signal 11 (SIGSEGV))"),
    ("the interactor exits 0", outcome(), outcome(0), True, "JE (interactor exit 0)"),
    ("the interactor at its cap", outcome(), outcome(None, signal.SIGKILL, capped=True), False,
     "JE (the interactor did not finish)"),
    ("the interactor not started", outcome(), outcome(127, start_error="x: No such file or directory"), True,
     "JE (interactor not started: x: No such file or directory)"),
]


# (what happened, the submission's end, when it ended after the interactor, the interactor first)
ORDERS = [
    ("the submission long after", outcome(None, signal.SIGKILL, capped=True), 2.0, True),
    ("the submission long before", outcome(None, signal.SIGSEGV), -2.0, False),
    ("a write to the closed pipe just after", outcome(None, signal.SIGPIPE), 0.001, True),
    ("a write to the closed pipe, seen just before", outcome(None, signal.SIGPIPE), -0.01, True),
    ("its own crash, seen just after", outcome(None, signal.SIGSEGV), 0.01, False),
    ("its CPU limit, seen just after", outcome(None, signal.SIGXCPU), 0.01, False),
    ("the wall-clock cap, seen just after", outcome(None, signal.SIGKILL, capped=True), 0.01, False),
    ("a clean end just after", outcome(), 0.01, True),
    ("an error exit seen just before (a broken pipe in Python)", outcome(1), -0.01, True),
]


def orders():
    failures = []
    for what, submission, gap, want in ORDERS:
        got = interactive.interactor_first(interactive.Side(submission, 100.0 + gap),
                                           interactive.Side(outcome(43), 100.0))
        if got != want:
            failures.append("order, %s: want %s, got %s" % (what, want, got))
    return failures


def rulings():
    failures = []
    for what, submission, validator, first, want in RULINGS:
        got = str(interactive.ruling(submission, LIMITS, validator, first))
        if got != want:
            failures.append("ruling, %s: want %r, got %r" % (what, want, got))
    return failures


GUESSING = """import sys
secret = int(open(sys.argv[1]).read())
for _ in range(30):
    line = sys.stdin.readline()
    if not line:
        open(sys.argv[3] + "judgemessage.txt", "w").write("the submission stopped asking")
        sys.exit(43)
    guess = int(line)
    if guess == secret:
        print("=", flush=True)
        sys.exit(42)
    print("<" if guess < secret else ">", flush=True)
open(sys.argv[3] + "judgemessage.txt", "w").write("too many guesses")
sys.exit(43)
"""
MARKER = "interactive-test-%d" % os.getpid()
SUBMISSIONS = {
    "bisects": "lo, hi = 1, 1000\nwhile True:\n    m = (lo + hi) // 2\n    print(m, flush=True)\n    r = input()\n"
               "    if r == '=':\n        break\n    lo, hi = (m + 1, hi) if r == '<' else (lo, m - 1)\n",
    "guesses_once": "print(5, flush=True)\ninput()\n",
    "never_asks": "import time\ntime.sleep(100)\n",
    "crashes": "import os\nos.kill(os.getpid(), 11)\n",
    # Floods the interactor with guesses and never reads its answers, leaving a child behind.
    "floods": "import os, sys\nos.system(\"setsid sh -c 'exec sleep 1000 %s' &\")\n"
              "for _ in range(100000):\n    sys.stdout.write('1\\n')\n" % MARKER,
}
# (submission, interactor, the verdict's start, what the message holds)
RUNS = [
    ("bisects", "guessing", "AC", ""),
    ("guesses_once", "guessing", "WA", "the submission stopped asking"),
    ("never_asks", "guessing", "TL (wall ", "the submission stopped asking"),
    ("crashes", "guessing", "RE (signal 11)", "the submission stopped asking"),
    ("floods", "guessing", "WA", "too many guesses"),
    ("bisects", "missing", "JE (interactor exit 127)", "not found"),
]


def left_behind():
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if MARKER.encode() in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def runs(scratch):
    failures = []
    os.makedirs(scratch, exist_ok=True)
    for name, source in dict(SUBMISSIONS, guessing=GUESSING).items():
        with open(os.path.join(scratch, name + ".py"), "w") as f:
            f.write(source)
    with open(os.path.join(scratch, "secret.in"), "w") as f:
        f.write("437\n")
    open(os.path.join(scratch, "secret.ans"), "w").close()
    test = TestCase("secret/1", os.path.join(scratch, "secret.in"), os.path.join(scratch, "secret.ans"), {})
    python = shutil.which("python3")
    for submission, interactor, want, message in RUNS:
        folder = os.path.join(scratch, "run-%s-%s" % (submission, interactor))
        shutil.rmtree(folder, ignore_errors=True)
        command = [python, os.path.join(scratch, "guessing.py")] if interactor == "guessing" else [
            os.path.join(scratch, "no-such-interactor")]
        started = time.monotonic()
        program = Program("submission", "accepted/" + submission, "", "python3", [])
        run = interactive.run_test(program, [python, os.path.join(scratch, submission + ".py")], test, folder, LIMITS,
                                   interactive.Interactor(command, [], runner.Limits(10.0), False))
        took = time.monotonic() - started
        if not str(run.verdict).startswith(want) or message not in run.message or (not message and run.message):
            failures.append("%s against %s: want %r %r, got %r %r" % (submission, interactor, want, message,
                                                                       str(run.verdict), run.message))
        if took > LIMITS.wall_seconds + 5:
            failures.append("%s against %s took %.1f s, past its caps" % (submission, interactor, took))
        for name in ("record", "interactor.record", "checker"):
            if not os.path.isfile(os.path.join(folder, name)):
                failures.append("%s against %s: no %s" % (submission, interactor, name))
    if left_behind():
        failures.append("processes of the runs left behind: %s" % left_behind())
    return failures


# (submission, the verdict's start in the judge's table)
JUDGED = [("accepted/halving.cpp", "AC"), ("wrong_answer/wrong_half.cpp", "WA"),
          ("time_limit_exceeded/never_asks.py", "TL"), ("time_limit_exceeded/spins.cpp", "TL"),
          ("run_time_error/crashes.cpp", "RE (signal 11)")]


def packages(judge, scratch):
    failures = []
    for version, files in (("legacy", interactive_package.files()), ("2025-09", interactive_package.files_2025())):
        package = os.path.join(scratch, "guess-" + version)
        shutil.rmtree(package, ignore_errors=True)
        write_tree(package, files)
        done = subprocess.run([judge, package, "--work", os.path.join(scratch, "work-" + version)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        out = done.stdout.decode()
        for name, verdict in JUDGED:
            cells = line_of(out, name).split()
            if cells[1:2] != [verdict.split()[0]] or not line_of(out, name).endswith(" ok") or verdict not in out:
                failures.append("%s: %s: want %s and ok, got %r" % (version, name, verdict, line_of(out, name)))
        if done.returncode != 0:
            failures.append("%s: exit %d:\n%s%s" % (version, done.returncode, out, done.stderr.decode()))
    if left_behind():
        failures.append("processes of the packages' runs left behind: %s" % left_behind())
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge")
    parser.add_argument("--bin")
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    failures = rulings() + orders() + runs(os.path.join(args.scratch, "runs")) + packages(os.path.abspath(args.judge),
                                                                                args.scratch)
    for failure in failures:
        print("FAILED: " + failure)
    print("%d passed, %d failed" % (len(RULINGS) + len(ORDERS) + len(RUNS) + 2 - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
