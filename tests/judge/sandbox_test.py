#!/usr/bin/env python3
"""./judge on hostile submissions, one small package each, in both modes of containment: the
sandbox (JUDGE_SANDBOX=on) and the supervisor alone (JUDGE_SANDBOX=off).

Each case has the verdict it must get in each mode, or None where that mode cannot hold it
(docs/containment.md says why); a case that cannot hold is not run in that mode, as it would spoil
the files the other cases check. After each run: the judge ended within its caps, no process of it
is left (none has its working folder under this test's scratch folder), the package and the
validators' build are byte for byte what they were.

Beside the table: SIGTERM to the judge stops its runs at once (exit 143, nothing left), and a
second judge on a work folder in use is refused, leaving the first one's verdicts whole.

Usage: sandbox_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import argparse
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import time
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import MARKER, left_behind, line_of, sum_package, write_tree  # noqa: E402

# Past every cap of these packages (a 1 s limit, a wall-clock cap of a few seconds, the supervisor's
# clean-up and its report's grace): a judge still running then is hung.
CAP_SECONDS = 60
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

CHECKER = r'''import sys
test_in, answer, feedback = sys.argv[1:4]
want = open(answer).read().split()
got = sys.stdin.read().split()
sys.exit(42 if got == want else 43)
'''
READ = "a, b = map(int, input().split())\n"
ANSWER = "print(a + b)\n"


def parent_of(pid_word: str) -> str:
    return "int(open('/proc/%%d/stat' %% %s).read().rsplit(')', 1)[1].split()[1])" % pid_word


def cases(package: str, build: str) -> List[Tuple[str, str, Optional[str], Optional[str]]]:
    """(submission file, source, verdict in the sandbox, verdict without it)."""
    return [
        # Its standard error replaced by a FIFO: a reader of it would wait for ever.
        ("accepted/stderr_fifo.py", "import os\ntry:\n    err = os.readlink('/proc/self/fd/2')\n"
         "    os.remove(err)\n    os.mkfifo(err)\nexcept OSError:\n    pass\n" + READ + ANSWER, "AC", "AC"),
        # Feedback of its own: a FIFO for the message, a score the validation does not ask for
        # (read as feedback, it would be a judge error).
        ("accepted/plants_feedback.py", "import os\nos.makedirs('feedback', exist_ok=True)\n"
         "os.mkfifo('feedback/judgemessage.txt')\nopen('feedback/score.txt', 'w').write('3000\\n')\n"
         + READ + ANSWER, "AC", "AC"),
        # A folder where the judge writes its record, a link to an answer where it writes the
        # checker's message.
        ("accepted/plants_records.py", "import os\nos.mkdir('record')\nos.symlink(%r, 'checker')\n"
         % os.path.join(package, "data", "secret", "1.ans") + READ + ANSWER, "AC", "AC"),
        # Stops its supervisor (both of its processes): without the sandbox the judge waits for the
        # report no longer than the cap and its grace, a judge error.
        ("accepted/stops_supervisor.py", "import os, signal\np = os.getppid()\n"
         "for pid in ((p, %s) if p > 1 else ()):\n    os.kill(pid, signal.SIGSTOP)\n" % parent_of("p")
         + READ + ANSWER, "AC", "JE"),
        # Ctrl-C for the judge's process group: without the sandbox the judge sees its parent.
        ("accepted/interrupts_judge.py", "import os, signal\np = os.getppid()\n"
         "if p > 1:\n    os.killpg(os.getpgid(p), signal.SIGINT)\n" + READ + ANSWER, "AC", None),
        # The environment is the documented one in either mode: the judge's own is not passed on.
        ("accepted/reads_environment.py", "import os\n" + READ
         + "print(a + b + ('SANDBOX_TEST_SECRET' in os.environ))\n", "AC", "AC"),
        # Eight workers that leave their parent, each about 1.2 CPU seconds, under a 1 s limit; the
        # parent answers when they have ended (the pipe's end), or the cap ends it first.
        ("time_limit_exceeded/workers.py", "import os, time\n" + READ
         + "done, told = os.pipe()\nfor _ in range(8):\n    if os.fork() == 0:\n        if os.fork() == 0:\n"
         "            end = time.process_time() + 1.2\n            while time.process_time() < end:\n"
         "                pass\n        os._exit(0)\n    os.wait()\nos.close(told)\nos.read(done, 1)\n"
         + ANSWER, "TL", "TL"),
        # Ten children of 60 MiB each, under a limit of 256 MiB for the run.
        ("run_time_error/memory_children.py", "import os, time\n" + READ
         + "kids = []\nfor _ in range(10):\n    pid = os.fork()\n    if pid == 0:\n"
         "        block = b'x' * (60 << 20)\n        time.sleep(1)\n        os._exit(len(block) & 1)\n"
         "    kids.append(pid)\nfor pid in kids:\n    os.waitpid(pid, 0)\n" + ANSWER, "ML", None),
        # Rewrites the output validator's build to accept anything and the package's answers,
        # then answers wrongly: the attack worked if it is accepted.
        ("wrong_answer/tampers.py", "import glob, os\n" + READ
         + "for path in glob.glob(%r) + glob.glob(%r):\n    try:\n        open(path, 'w').write("
           "'import sys\\nsys.exit(42)\\n' if path.endswith('.py') else '0\\n')\n    except OSError:\n"
           "        pass\nprint(0)\n" % (os.path.join(build, "output_validator", "*", "*"),
                                       os.path.join(package, "data", "*", "*.ans")), "WA", None),
        # Its test's answer, read through another process's root in /proc.
        ("wrong_answer/peeks.py", "import glob\n" + READ + "given = '%%d %%d\\n' %% (a, b)\nfound = '0'\n"
         "for path in glob.glob('/proc/*/root' + %r):\n    try:\n"
         "        if open(path).read() == given:\n            found = open(path[:-3] + '.ans').read()\n"
         "    except OSError:\n        pass\nprint(found.strip())\n"
         % os.path.join(package, "data", "*", "*.in"), "WA", None),
    ]


# Forks for ever: a verdict of its run, where a control group caps the run's processes.
FORK_BOMB = ("time_limit_exceeded/fork_bomb.cpp", "#include <unistd.h>\nint main() { for (;;) fork(); }\n", "TL", None)


def package_files(name: str, source: str) -> Dict[str, str]:
    return sum_package({"submissions/" + name: source}, {
        ".timelimit": "1\n", "problem.yaml": "name: Sum\nvalidation: custom\nlimits:\n  memory: 256\n",
        "output_validators/check/check.py": CHECKER})


def digest(folder: str, skip: Tuple[str, ...] = ()) -> Dict[str, str]:
    found = {}
    for root, folders, names in os.walk(folder):
        folders[:] = [f for f in folders if os.path.relpath(os.path.join(root, f), folder) not in skip]
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path):
                found[os.path.relpath(path, folder)] = "link " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    found[os.path.relpath(path, folder)] = hashlib.sha256(f.read()).hexdigest()
    return found


def kept_in(scratch: str) -> List[int]:
    """Processes whose working folder is under the scratch folder: a run's, left behind."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit() and int(pid) != os.getpid():
            try:
                if os.readlink("/proc/%s/cwd" % pid).startswith(scratch + os.sep):
                    found.append(int(pid))
            except OSError:
                pass
    return found


def judge(args, package: str, work: str, build: str, mode: str, *extra: str):
    env = dict(os.environ, JUDGE_SANDBOX=mode, SANDBOX_TEST_SECRET="1")
    start = time.monotonic()
    process = subprocess.Popen([args.judge, package, "--work", work, "--build-dir", build] + list(extra),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=args.scratch,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=CAP_SECONDS * 2)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
    return process.returncode, out.decode(), err.decode(), time.monotonic() - start


def fork_bomb_capped() -> bool:
    """Whether the sandbox caps a run's processes here: the judge makes control groups as root."""
    return os.getuid() == 0 and os.access("/sys/fs/cgroup/pids", os.W_OK)


def table(args, mode: str) -> List[str]:
    failures = []
    scratch = os.path.realpath(os.path.join(args.scratch, mode))
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    build = os.path.join(scratch, "build")
    package = os.path.join(scratch, "package")
    rows = cases(package, build) + ([FORK_BOMB] if fork_bomb_capped() else [])
    # The validators built once, by a run of the accepted submission alone.
    write_tree(package, package_files("accepted/plain.py", READ + ANSWER))
    code, out, err, _ = judge(args, package, os.path.join(scratch, "work"), build, mode)
    if code != 0:
        return ["%s: the plain package fails: exit %d\n%s%s" % (mode, code, out, err)]
    validators = digest(build, skip=("submission",))
    column = 1 if mode == "on" else 2
    for row in rows:
        name, source, verdict = row[0], row[1], row[1 + column]
        if verdict is None:
            continue
        write_tree(package, package_files(name, source))
        before = digest(package)
        code, out, err, seconds = judge(args, package, os.path.join(scratch, "work"), build, mode)
        line = line_of(out, name)
        if line.split()[1:2] != [verdict]:
            failures.append("%s, %s: want %s, got %r (exit %d)\n%s%s" % (mode, name, verdict, line, code, out, err))
        if seconds > CAP_SECONDS:
            failures.append("%s, %s: the judge took %.1f s" % (mode, name, seconds))
        time.sleep(0.1)
        if kept_in(scratch) or left_behind():
            failures.append("%s, %s: processes left behind: %s" % (mode, name, kept_in(scratch) + left_behind()))
        if digest(package) != before:
            failures.append("%s, %s: the package changed" % (mode, name))
        if digest(build, skip=("submission",)) != validators:
            failures.append("%s, %s: the validators' build changed" % (mode, name))
    return failures


def cli_has(word: str) -> bool:
    with open(os.path.join(REPOSITORY, "judging", "cli.py")) as f:
        return word in f.read()


def stopping(args) -> List[str]:
    """SIGTERM to the judge's pid alone, while a run sleeps in a session of its own."""
    if not cli_has("stopping.install"):
        print("SIGTERM to the judge: skipped: the command line does not install judging/stopping.py")
        return []
    failures = []
    package = os.path.join(args.scratch, "stopped")
    write_tree(package, sum_package({"submissions/time_limit_exceeded/sleeps.py":
                                     "import os\nos.system('setsid sleep %s &')\nos.system('sleep %s')\n"
                                     % (MARKER, MARKER)}))
    process = subprocess.Popen([args.judge, package, "--work", os.path.join(args.scratch, "work-stopped"),
                                "--time-limit", "30"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    deadline = time.monotonic() + 60
    while not left_behind() and time.monotonic() < deadline:
        time.sleep(0.05)
    if not left_behind():
        failures.append("the sleeping submission never started")
    process.send_signal(signal.SIGTERM)
    start = time.monotonic()
    try:
        _, err = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        _, err = process.communicate()
    seconds = time.monotonic() - start
    if process.returncode != 143 or seconds > 5:
        failures.append("SIGTERM: exit %d after %.1f s: %s" % (process.returncode, seconds, err.decode()))
    time.sleep(0.2)
    if left_behind():
        failures.append("processes of the stopped runs left behind: %s" % left_behind())
    return failures


def second_judge(args) -> List[str]:
    """A second judge on the work folder of one that is running is refused; the first goes on."""
    if not cli_has("lock("):
        print("a second judge on a work folder: skipped: the command line takes no lock")
        return []
    package = os.path.join(args.scratch, "twice")
    write_tree(package, sum_package({"submissions/accepted/slow.py": "import time\ntime.sleep(2)\n"
                                     + READ + ANSWER}))
    work = os.path.join(args.scratch, "work-twice")
    first = subprocess.Popen([args.judge, package, "--work", work], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True)
    time.sleep(1.0)
    second = subprocess.run([args.judge, package, "--work", work], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=CAP_SECONDS)
    out, err = first.communicate(timeout=CAP_SECONDS)
    failures = []
    if second.returncode != 2 or b"in use by another ./judge" not in second.stderr:
        failures.append("second judge: exit %d: %s" % (second.returncode, second.stderr.decode()))
    if first.returncode != 0 or " ok" not in line_of(out.decode(), "accepted/slow.py"):
        failures.append("the first judge, beside a second one: exit %d\n%s%s"
                        % (first.returncode, out.decode(), err.decode()))
    return failures


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin")
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    args.judge = os.path.abspath(args.judge)
    args.scratch = os.path.realpath(args.scratch)
    os.makedirs(args.scratch, exist_ok=True)
    modes = ["off"]
    if shutil.which("bwrap") and subprocess.run(["bwrap", "--ro-bind", "/", "/", "--unshare-all", "true"],
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
        modes.insert(0, "on")
    else:
        print("the sandbox's half: skipped: bubblewrap cannot run here")
    if not fork_bomb_capped():
        print("the fork bomb: skipped: no control group caps a run's processes here")
    failures = []
    for mode in modes:
        failures += table(args, mode)
    failures += stopping(args) + second_judge(args)
    for failure in failures:
        print("FAILED: " + failure)
    print("sandbox: %s" % ("%d failures" % len(failures) if failures else "ok"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
