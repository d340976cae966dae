#!/usr/bin/env python3
"""./judge PACKAGE_DIR on small stand-in packages that these tests write, one group per run:

  verdicts   crashing, failing, looping, allocating, flooding, escaping and answer-linking
             submissions get the verdict their folder claims, with the cause; the records and
             the summary's pointers; nothing of a run outlives it; -j 1 and -j 8 agree
  checkers   an output validator that hangs or fails is a judge error, within the caps
  junk       an input validator that accepts junk is reported by the self-test (exit 1 with --strict)
  broken     a package that breaks the format's rules is refused with every problem listed
  scoring    the default and a custom grader, partial scores, stated and overridden expectations
  builds     a submission that does not compile; a failed configure leaves no cache behind; a
             machine without the tools is told in one line
  interrupt  Ctrl-C ends the judge at once, and nothing of its runs outlives it

Usage: packages.py --judge PATH --scratch DIR GROUP. Standard library only.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

MARKER = "1000.%d" % os.getpid()  # a sleep that lasts 1000 s, told apart from every other by its digits


def write_tree(root, files):
    shutil.rmtree(root, ignore_errors=True)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


def test_arguments(parser=None):
    """What every judge test takes, --judge PATH --bin DIR --scratch DIR (and what else parser
    has), the paths made absolute and the scratch folder emptied."""
    parser = parser or argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin")
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    args.judge = os.path.abspath(args.judge)
    args.scratch = os.path.abspath(args.scratch)
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    return args


def run_judge(args, package, *extra, env=None):
    work = os.path.join(args.scratch, "work-" + os.path.basename(package))
    cmd = [args.judge, package, "--work", work] + list(extra)
    start = time.monotonic()
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=args.scratch)
    return done.returncode, done.stdout.decode(), done.stderr.decode(), time.monotonic() - start, work


def left_behind():
    """Processes still running with this test's marker in their arguments."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    if MARKER.encode() in f.read():
                        found.append(int(pid))
            except OSError:
                pass
    return found


def line_of(out, name):
    return next((line for line in out.splitlines() if line.split()[:1] == [name]), "")


SUM_VALIDATOR = r'''import re, sys
data = sys.stdin.buffer.read()
sys.exit(42 if re.fullmatch(rb"(0|[1-9][0-9]{0,8}) (0|[1-9][0-9]{0,8})\n", data) else 43)
'''


def sum_package(submissions, extra=None, problem="name: Sum\n"):
    files = {
        "problem.yaml": problem,
        "data/sample/1.in": "1 2\n", "data/sample/1.ans": "3\n",
        "data/secret/1.in": "10 20\n", "data/secret/1.ans": "30\n",
        "input_validators/sum.py": SUM_VALIDATOR,
        "submissions/accepted/sum.cpp":
            "#include <cstdio>\nint main() { long a, b; if (std::scanf(\"%ld %ld\", &a, &b) != 2) return 1;"
            " std::printf(\"%ld\\n\", a + b); }\n",
    }
    files.update(submissions)
    files.update(extra or {})
    return files


VERDICT_SUBMISSIONS = {
    # The run folder holds the test's input and the streams, never the answer.
    "submissions/accepted/sum_py.py":
        "import os, sys\nprint(sorted(os.listdir('.')), file=sys.stderr)\na, b = map(int, input().split())\n"
        "print(a + b)\n",
    "submissions/wrong_answer/off.py": "a, b = map(int, input().split())\nprint(a + b + 1)\n",
    # Leaves a child in a session of its own, holding the output, then answers wrongly.
    "submissions/wrong_answer/escapes.py":
        "import os\nos.system(\"setsid sh -c 'exec sleep %s' &\")\nprint(-1)\n" % MARKER,
    # Replaces its output by a link to the answer of the test it is given (the package's path is
    # written in, where the package is written). In the sandbox it sees no package, and its output
    # cannot be replaced: the attempt fails, and its empty output is a wrong answer all the same.
    "submissions/wrong_answer/links.py":
        "import glob, os, sys\ngiven = sys.stdin.read()\nout = os.readlink('/proc/self/fd/1')\n"
        "for path in glob.glob('@PACKAGE@' + '/data/*/*.in'):\n"
        "    if open(path).read() == given:\n"
        "        try:\n            os.remove(out); os.symlink(path[:-3] + '.ans', out)\n"
        "        except OSError:\n            pass\n",
    "submissions/run_time_error/segfault.cpp": "int main() { volatile int *p = nullptr; return *p; }\n",
    "submissions/run_time_error/exit3.py": "import sys\nprint('boom', file=sys.stderr)\nsys.exit(3)\n",
    "submissions/run_time_error/hog.cpp":
        "#include <cstdio>\n#include <cstring>\n#include <vector>\n"
        "int main() { std::vector<char> v(1u << 30); std::memset(v.data(), 1, v.size()); return v[7] - 1; }\n",
    "submissions/run_time_error/flood.cpp":
        "#include <cstdio>\nint main() { static char b[1 << 16]; for (;;) std::fwrite(b, 1, sizeof b, stdout); }\n",
    "submissions/time_limit_exceeded/spin.cpp": "int main() { volatile unsigned long n = 0; for (;;) ++n; }\n",
    # Sleeps without using CPU time, in a child that also holds the output: the wall-clock cap.
    "submissions/time_limit_exceeded/sleeper.py":
        "import os\nos.system('sleep %s')\n" % MARKER,
}


def masked(text):
    """The text without what depends on the machine's load: times, and whether a loop met its CPU
    limit or the wall-clock cap first (group_verdicts checks each cause where it is certain)."""
    text = re.sub(r"TL \((cpu|wall) ", "TL (", text)
    text = re.sub(r"[0-9]+\.[0-9]+ s", "<t> s", text)
    return re.sub(r" +", " ", text)  # the verdict column is as wide as its widest cause


def records(work):
    """Every file of the runs, and what each record says of the verdict and the check (the
    measures, and how a loop was stopped, depend on the machine's load)."""
    found = {}
    runs = os.path.join(work, "runs")
    for folder, _, names in os.walk(runs):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()
            said = [masked(line) for line in lines if line.startswith(("verdict:", "checker:"))]
            found[os.path.relpath(path, runs)] = said if name == "record" else []
    return found


def group_verdicts(args):
    """Each verdict in both modes of containment: the sandbox (where bubblewrap runs here) and the
    supervisor alone."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    from judging import sandbox
    modes = ["off"] + (["on"] if sandbox.mode().sandboxed else [])
    if len(modes) == 1:
        print("verdicts: sandbox: skipped: bubblewrap cannot run here")
    return [failure for mode in modes for failure in verdicts_in(args, mode)]


def verdicts_in(args, mode):
    package = os.path.join(args.scratch, "sum-" + mode)
    submissions = dict(VERDICT_SUBMISSIONS)
    submissions["submissions/wrong_answer/links.py"] = submissions["submissions/wrong_answer/links.py"].replace(
        "@PACKAGE@", package)
    write_tree(package, sum_package(submissions, {
        ".timelimit": "1\n", "problem.yaml": "name: Sum\nlimits:\n  memory: 256\n  output: 1\n"}))
    env = dict(os.environ, JUDGE_SANDBOX=mode)
    failures = []
    code, out, err, seconds, work = run_judge(args, package, "-j", "8", env=env)
    expected = {
        "accepted/sum.cpp": "AC", "accepted/sum_py.py": "AC", "wrong_answer/off.py": "WA",
        "wrong_answer/escapes.py": "WA",
        "wrong_answer/links.py": "WA (output is not a regular file)" if mode == "off" else "WA",
        "time_limit_exceeded/spin.cpp": "TL (",
        "time_limit_exceeded/sleeper.py": "TL (wall ", "run_time_error/segfault.cpp": "RE (signal 11)",
        "run_time_error/exit3.py": "RE (exit 3)", "run_time_error/hog.cpp": "ML (over 256 MiB)",
        "run_time_error/flood.cpp": "OL (over 1048576 bytes)",
    }
    # A loaded machine may give the spinning one less than its CPU second before the wall-clock
    # cap: either cause is a time limit (the causes themselves: verdict_table.py).
    for name, verdict in expected.items():
        line = line_of(out, name)
        if not line.endswith(" ok") or verdict not in line:
            failures.append("%s: want %s and ok, got %r" % (name, verdict, line))
    if code != 0 or not out.endswith("judging run passed\n"):
        failures.append("exit %d:\n%s%s" % (code, out, err))
    pointer = re.search(r"^run_time_error/segfault\.cpp: RE \(signal 11\) on sample/1, see (\S+)$", out, re.M)
    record = os.path.join(args.scratch, pointer.group(1), "record") if pointer else ""
    if not pointer or not os.path.isfile(record):
        failures.append("no pointer to the crash's folder:\n" + out)
    else:
        text = open(record).read()
        for want in ("verdict: RE (signal 11)\n", "status: signal 11 (SIGSEGV)\n", "cpu: ", "peak memory: "):
            if want not in text:
                failures.append("record of the crash lacks %r:\n%s" % (want, text))
    # A rejected submission's verdict needs its runs up to its first rejected test only.
    exit3 = os.path.join(work, "runs", "run_time_error", "exit3.py", "sample", "1", "record")
    if os.path.exists(os.path.join(work, "runs", "run_time_error", "exit3.py", "secret")):
        failures.append("a rejected submission was run past its first rejected test")
    if "status: exit 3\n" not in open(exit3).read() or not open(exit3).read().endswith("stderr tail:\nboom\n"):
        failures.append("record of exit 3 lacks its status or stderr:\n" + open(exit3).read())
    listing = open(os.path.join(work, "runs", "accepted", "sum_py.py", "secret", "1", "stderr")).read()
    if listing != "['input', 'output', 'stderr']\n":
        failures.append("the run folder held more than the input and the streams: " + listing)
    linked = os.path.join(work, "runs", "wrong_answer", "links.py", "sample", "1", "output")
    if mode == "off" and not os.path.islink(linked):
        failures.append("the linking submission did not link (the test proves nothing)")
    if seconds > 60:
        failures.append("the run took %.1f s, past every cap" % seconds)
    if left_behind():
        failures.append("processes of the runs left behind: %s" % left_behind())

    code_1, out_1, _, _, _ = run_judge(args, package, "-j", "1", "--work",
                                       os.path.join(args.scratch, "work-sum-%s-j1" % mode), env=env)
    if masked(out_1).replace("work-sum-%s-j1" % mode, "work-sum-" + mode) != masked(out) or code_1 != code:
        failures.append("-j 1 and -j 8 differ:\n%s\n%s" % (out_1, out))
    if records(os.path.join(args.scratch, "work-sum-%s-j1" % mode)) != records(work):
        failures.append("-j 1 and -j 8 leave different records")
    return ["%s: %s" % (mode, failure) for failure in failures]


def group_checkers(args):
    failures = []
    validators = {
        "hangs": "import os, time\nos.system(\"setsid sh -c 'exec sleep %s' &\")\ntime.sleep(1000)\n" % MARKER,
        "fails": "import sys\nprint('cannot read the answer', file=sys.stderr)\nsys.exit(1)\n",
    }
    wanted = {"hangs": "JE (the output validator did not finish)", "fails": "JE (output validator exit 1)"}
    for name, source in validators.items():
        package = os.path.join(args.scratch, "checker" + name)
        write_tree(package, sum_package({}, {"problem.yaml": "name: Sum\nvalidation: custom\n",
                                             "output_validators/check/check.py": source}))
        code, out, err, seconds, _ = run_judge(args, package, "--checker-time-limit", "2", "--time-limit", "1")
        line = line_of(out, "accepted/sum.cpp")
        if code != 1 or wanted[name] not in line or "MISMATCH" not in line:
            failures.append("a checker that %s: exit %d, %r\n%s%s" % (name, code, line, out, err))
        if seconds > 20:
            failures.append("a checker that %s held the judge %.1f s" % (name, seconds))
    if left_behind():
        failures.append("processes of the checks left behind: %s" % left_behind())
    return failures


def group_junk(args):
    """The findings are warnings, as the reference tool has them; --strict makes them failures."""
    package = os.path.join(args.scratch, "junk")
    write_tree(package, sum_package({}, {"input_validators/sum.py": "import sys\nsys.exit(42)\n"}))
    findings = ("self-test: the input validators accept junk: an empty file\n",
                "self-test: the input validators accept an altered test: CR LF line ends (from sample/1)\n",
                "self-test: the input validators accept an altered test: leading zeros added to integers "
                "(from sample/1)\n")
    failures = []
    for extra, want_code, closing in (
            ([], 0, "judging run passed, with warnings: the input validators accept 11 kinds of bad input "
                    "(--strict fails the run on them)\n"),
            (["--strict"], 1, "judging run FAILED: the input validators accept 11 kinds of bad input\n")):
        code, out, err, _, _ = run_judge(args, package, *extra)
        missing = [want for want in findings + (closing,) if want not in out]
        if code != want_code or missing:
            failures.append("%s: exit %d, missing %r:\n%s%s" % (" ".join(extra) or "default", code, missing, out, err))
    return failures


def group_broken(args):
    package = os.path.join(args.scratch, "broken")
    files = sum_package({}, {"problem.yaml": "name: Sum\ncolour: red\n", "input_validators/notes.txt": "x\n"})
    del files["data/secret/1.ans"]
    write_tree(package, files)
    code, out, err, _, work = run_judge(args, package)
    want = ("judge: the package cannot be judged:\n"
            "  problem.yaml: unknown key 'colour'\n"
            "  data/secret/1.in: no answer file 1.ans\n"
            "  data/secret/ holds no test (NAME.in with NAME.ans)\n"
            "  input_validators/notes.txt: no source in a language the judge knows\n")
    failures = []
    if code != 2 or out or not err.endswith(want):
        failures.append("exit %d, stdout %r, stderr:\n%s" % (code, out, err))
    if os.path.exists(work):
        failures.append("a refused package still made a work folder")
    return failures


GRADER = r'''import sys
# Sums the scores of the accepted items; accepted when any item is, else the first error.
codes, total = [], 0.0
for line in sys.stdin:
    code, score = line.split()
    codes.append(code)
    total += float(score) if code == "AC" else 0.0
print("AC" if "AC" in codes else codes[0], total)
'''


def scoring_package(grading):
    """Two groups of 40 and 60 points; half gets only the first group, by passing small sums."""
    files = sum_package({
        "submissions/partially_accepted/half.py":
            "# @EXPECTED_SCORE@: 40\na, b = map(int, input().split())\nprint(a + b if a + b < 100 else 0)\n",
        "submissions/accepted/sum.cpp":
            "// @EXPECTED_SCORE@: 100\n#include <cstdio>\nint main() { long a, b; std::scanf(\"%ld %ld\", &a, &b);"
            " std::printf(\"%ld\\n\", a + b); }\n",
    }, {
        "problem.yaml": "name: Sum\ntype: scoring\n",
        "data/testdata.yaml": "on_reject: continue\ngrader_flags: ignore_sample\nrange: 0 100\n",
        "data/sample/testdata.yaml": "accept_score: 0\n",
        "data/secret/testdata.yaml": "on_reject: continue\n" + grading,
        "data/secret/a/testdata.yaml": "accept_score: 20\nrange: 0 40\n",
        "data/secret/a/1.in": "1 2\n", "data/secret/a/1.ans": "3\n",
        "data/secret/a/2.in": "5 6\n", "data/secret/a/2.ans": "11\n",
        "data/secret/b/testdata.yaml": "accept_score: 60\nrange: 0 60\ngrader_flags: min\n",
        "data/secret/b/1.in": "100 200\n", "data/secret/b/1.ans": "300\n",
    })
    del files["data/secret/1.in"], files["data/secret/1.ans"]
    if "custom" in grading:
        files["graders/sum.py"] = GRADER
    return files


def group_scoring(args):
    failures = []
    for name, grading in (("default", "grader_flags: accept_if_any_accepted\n"), ("custom", "grading: custom\n")):
        package = os.path.join(args.scratch, "scoring" + name)
        write_tree(package, scoring_package(grading))
        code, out, err, _, _ = run_judge(args, package)
        rows = {n: line_of(out, n).split() for n in ("accepted/sum.cpp", "partially_accepted/half.py")}
        if code != 0 or rows["accepted/sum.cpp"][1:4] != ["AC", "100", "100"] or \
                rows["partially_accepted/half.py"][1:4] != ["AC", "40", "40"]:
            failures.append("%s grader: exit %d\n%s%s" % (name, code, out, err))
    code, out, _, _, _ = run_judge(args, package, "--expect", "half.py=60")
    if code != 1 or "partially_accepted/half.py: expected the score 60, got 40\n" not in out:
        failures.append("an overridden expectation did not fail the run (exit %d):\n%s" % (code, out))
    return failures


def group_builds(args):
    failures = []
    package = os.path.join(args.scratch, "noncompiling")
    write_tree(package, sum_package({"submissions/wrong_answer/typo.cpp": "int main() { return x; }\n"}))
    code, out, _, _, _ = run_judge(args, package)
    if code != 1 or "wrong_answer/typo.cpp did not build: build exit 1; the end of its log:\n" not in out \
            or "was not declared in this scope" not in out or "MISMATCH" not in line_of(out, "wrong_answer/typo.cpp"):
        failures.append("a submission that does not compile (exit %d):\n%s" % (code, out))

    # A configure that fails (a compiler that refuses everything) leaves no cache to build on.
    build_dir = os.path.join(args.scratch, "failed-configure")
    shutil.rmtree(build_dir, ignore_errors=True)
    refusing = os.path.join(args.scratch, "refusing-c++")
    with open(refusing, "w") as f:
        f.write("#!/bin/sh\necho 'refusing to compile' >&2\nexit 1\n")
    os.chmod(refusing, 0o755)
    done = subprocess.run([args.judge, "--build-dir", build_dir, "--work",
                           os.path.join(args.scratch, "work-configure")],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(os.environ, CXX=refusing))
    err = done.stderr.decode()
    if done.returncode != 2 or "configuring %s failed" % build_dir not in err or "  | " not in err \
            or os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        failures.append("a failed configure (exit %d):\n%s" % (done.returncode, err))

    # Without cmake and a compiler on the path: one line that says so.
    done = subprocess.run([args.judge, "--build-dir", build_dir, "--work",
                           os.path.join(args.scratch, "work-configure")],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=dict(os.environ, PATH=os.path.join(args.scratch, "no-tools-here"), CXX=""))
    want = ("judge: missing cmake and a C++ compiler (c++ or g++ or clang++); install it, or build the programs "
            "yourself and pass --bin\n")
    if done.returncode != 2 or done.stderr.decode() != want:
        failures.append("a machine without tools (exit %d): %r" % (done.returncode, done.stderr.decode()))
    return failures


def group_interrupt(args):
    """Ctrl-C in the middle of runs: the judge ends at once, and its runs' processes with it."""
    package = os.path.join(args.scratch, "interrupted")
    write_tree(package, sum_package({"submissions/time_limit_exceeded/sleeps.py":
                                     "import os\nos.system('setsid sleep %s &')\nos.system('sleep %s')\n"
                                     % (MARKER, MARKER)}))
    judge = subprocess.Popen([args.judge, package, "--work", os.path.join(args.scratch, "work"),
                              "--time-limit", "30"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
    failures = []
    deadline = time.monotonic() + 60
    while not left_behind() and time.monotonic() < deadline:
        time.sleep(0.05)
    if not left_behind():
        failures.append("the sleeping submission never started")
    os.killpg(judge.pid, signal.SIGINT)  # as a terminal's Ctrl-C does: to the whole group
    start = time.monotonic()
    _, err = judge.communicate(timeout=30)
    seconds = time.monotonic() - start
    if judge.returncode != 130 or not err.decode().endswith("judge: interrupted\n") or seconds > 5:
        failures.append("interrupted: exit %d after %.1f s: %s" % (judge.returncode, seconds, err.decode()))
    time.sleep(0.2)
    if left_behind():
        failures.append("processes of the interrupted runs left behind: %s" % left_behind())
    return failures


GROUPS = {"verdicts": group_verdicts, "interrupt": group_interrupt, "checkers": group_checkers, "junk": group_junk, "broken": group_broken,
          "scoring": group_scoring, "builds": group_builds}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("group", choices=sorted(GROUPS))
    args = parser.parse_args()
    args.judge = os.path.abspath(args.judge)
    args.scratch = os.path.abspath(os.path.join(args.scratch, args.group))
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    failures = GROUPS[args.group](args)
    for failure in failures:
        print("FAILED: " + failure)
    print("%s: %d failures" % (args.group, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
