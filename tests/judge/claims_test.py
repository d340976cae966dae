#!/usr/bin/env python3
"""./judge PACKAGE_DIR against what each submission folder claims, and the exit codes of a run
that cannot be judged: a table of small packages, each judged once, with the rows and lines its
report must hold.

  an accepted submission fails a sample that the grading ignores, or scores 30 of 100: mismatches;
  without a top-level range no score is the full one; a score outside its group's range is a
  judge error; a timing run reused for the final verdict meets the final wall-clock cap; an
  output flood satisfies time_limit_exceeded; a run that cannot be started is no verdict of the
  submission's (exit 2); impossible limits are usage errors; a fault of the judge itself is one
  line and a traceback file, exit 2.

Usage: claims_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import run_judge, sum_package, test_arguments, write_tree  # noqa: E402

# Prints a + b, but 0 on the inputs that SKIP names: a sum that is wrong exactly there.
SUM_BUT = "a, b = map(int, input().split())\nprint(0 if (a, b) in %s else a + b)\n"

# Three groups: the sample (no points) and two secret groups of 30 and 70 points, the secret one
# accepted when either of them is.
SCORING = {
    "problem.yaml": "name: Sum\ntype: scoring\n",
    "data/testdata.yaml": "on_reject: continue\ngrader_flags: ignore_sample\nrange: 0 100\n",
    "data/sample/testdata.yaml": "accept_score: 0\n",
    "data/secret/testdata.yaml": "on_reject: continue\ngrader_flags: accept_if_any_accepted\n",
    "data/secret/a/testdata.yaml": "accept_score: 30\n",
    "data/secret/a/1.in": "10 20\n", "data/secret/a/1.ans": "30\n",
    "data/secret/b/testdata.yaml": "accept_score: 70\n",
    "data/secret/b/1.in": "100 200\n", "data/secret/b/1.ans": "300\n",
    "data/secret/1.in": None, "data/secret/1.ans": None,
}

# The score of each test is the number the submission prints; the secret test is "10 20".
VALIDATOR_SCORES = {
    "problem.yaml": "name: Sum\ntype: scoring\nvalidation: custom score\n",
    "data/testdata.yaml": "on_reject: continue\ngrader_flags: ignore_sample\n",
    "output_validators/score.py": "import os, sys\nfeedback = sys.argv[3]\n"
                                  "open(os.path.join(feedback, 'score.txt'), 'w').write(sys.stdin.read().strip())\n"
                                  "sys.exit(42)\n",
    "submissions/accepted/sum.cpp": None,
}


def prints_on_secret(score):
    return "a, b = map(int, input().split())\nprint(%r if a == 10 else 100)\n" % score


# Deletes its own binary, so that the judge cannot start it again (run with -j 1: the sample first).
# Right on the first test, so that the verdict needs its run on the next, which cannot start.
VANISHES = ("#include <cstdio>\n#include <unistd.h>\n#include <climits>\nint main() {\n"
            "  char self[PATH_MAX]; ssize_t n = readlink(\"/proc/self/exe\", self, sizeof self - 1);\n"
            "  if (n > 0) { self[n] = 0; unlink(self); }\n"
            "  long a, b; if (std::scanf(\"%ld %ld\", &a, &b) == 2) std::printf(\"%ld\\n\", a + b);\n}\n")

OFF_BY_ONE = "a, b = map(int, input().split())\nprint(a + b + 1)\n"

FLOOD = "#include <cstdio>\nint main() { static char b[1 << 16]; for (;;) std::fwrite(b, 1, sizeof b, stdout); }\n"

# (name, files over sum_package's, arguments, exit code, {row: (verdict, score, mark)}, lines of the output)
CASES = [
    ("claims of a range 0 100", dict(SCORING, **{
        "submissions/accepted/fails_sample.py": SUM_BUT % "[(1, 2)]",
        "submissions/accepted/thirty.py": SUM_BUT % "[(100, 200)]",
        "submissions/partially_accepted/thirty.py": SUM_BUT % "[(100, 200)]",
    }), [], 1, {
        "accepted/sum.cpp": ("AC", "100", "ok"),
        "accepted/fails_sample.py": ("AC", "100", "MISMATCH"),
        "accepted/thirty.py": ("AC", "30", "MISMATCH"),
        "partially_accepted/thirty.py": ("AC", "30", "ok"),
    }, ["accepted/fails_sample.py: claims accepted, got WA on sample/1, see {work}/runs/accepted/fails_sample.py/"
        "sample/1 (every test must be accepted, samples too)",
        "accepted/thirty.py: claims accepted, got WA on secret/b/1, see {work}/runs/accepted/thirty.py/"
        "secret/b/1 (every test must be accepted, samples too)",
        "judging run FAILED: 2 of 4 submissions are not what their folders claim"]),
    ("scores in a range 0 100", dict(VALIDATOR_SCORES, **{
        "data/testdata.yaml": "on_reject: continue\ngrader_flags: ignore_sample\nrange: 0 100\n",
        "submissions/accepted/full.py": prints_on_secret(100),
        "submissions/accepted/thirty.py": prints_on_secret(30),
        "submissions/partially_accepted/minus.py": prints_on_secret(-5),
        "submissions/partially_accepted/huge.py": prints_on_secret(1e308),
    }), ["--expect", "full=99"], 1, {
        "accepted/full.py": ("AC", "100", "MISMATCH"),
        "accepted/thirty.py": ("AC", "30", "MISMATCH"),
        "partially_accepted/minus.py": ("JE (score -5 on secret is outside its range 0 100)", "-", "MISMATCH"),
        "partially_accepted/huge.py": ("JE (score 1e+308 on secret is outside its range 0 100)", "-", "MISMATCH"),
    }, ["accepted/thirty.py: claims accepted, scored 30 of the full score 100",
        # The full score passes the claim; the expectation, named without the extension, does not.
        "accepted/full.py: expected the score 99, got 100"]),
    # The default range, -inf +inf, has no full score: any score may be partial, or accepted.
    ("scores without a range", dict(VALIDATOR_SCORES, **{
        "submissions/accepted/thirty.py": prints_on_secret(30),
        "submissions/partially_accepted/thirty.py": prints_on_secret(30),
    }), [], 0, {
        "accepted/thirty.py": ("AC", "30", "ok"),
        "partially_accepted/thirty.py": ("AC", "30", "ok"),
    }, ["self-test: output validator accepts junk output \"-1\" on sample/1",
        "judging run passed, with warnings: the output validators fail 12 kinds of junk or answer output "
        "(--strict fails the run on them)"]),
    # The computed limit is 1 s, so the wall-clock cap is 3 s: a 3.5 s sleep passes its timing
    # run (under the provisional limit) but not the final cap.
    ("a timing run against the final limits", {
        "problem.yaml": "name: Sum\nlimits:\n  output: 1\n",
        "submissions/accepted/sleeps.py": "import time\ntime.sleep(3.5)\n" + SUM_BUT % "[]",
        "submissions/time_limit_exceeded/flood.cpp": FLOOD,
    }, [], 1, {
        "accepted/sum.cpp": ("AC", "-", "ok"),
        "accepted/sleeps.py": ("TL (wall ", "-", "MISMATCH"),
        "time_limit_exceeded/flood.cpp": ("OL (over 1048576 bytes)", "-", "ok"),
    }, ["judging run FAILED: 1 of 3 submissions are not what their folders claim"]),
    ("a submission the judge cannot start again", {
        "submissions/wrong_answer/vanishes.cpp": VANISHES,
    }, ["-j", "1", "--time-limit", "1"], 2, {
        "accepted/sum.cpp": ("AC", "-", "ok"),
        "wrong_answer/vanishes.cpp": ("JE (not started: ", "-", "NOT JUDGED"),
    }, ["wrong_answer/vanishes.cpp: the judge could not start its run on secret/1, so it has no verdict",
        "judging run NOT CARRIED OUT: the judge could not start the runs of 1 of 2 submissions"]),
    # The only accepted submission is in no language: it is skipped, the rest is judged, and the
    # missing claim fails the run as the reference tool's error does.
    ("no accepted submission the judge can run", {
        "submissions/accepted/sum.cpp": None, "submissions/accepted/sum.cpp.disabled": "x\n",
        "submissions/wrong_answer/off.py": "a, b = map(int, input().split())\nprint(a + b + 1)\n",
    }, ["--time-limit", "1"], 1, {
        "wrong_answer/off.py": ("WA", "-", "ok"),
    }, ["judging run FAILED: no submission in accepted/ was judged; the format asks for one"]),
    # A custom grader's files are not named after the group's path, which need not fit a file name.
    ("a custom grader under a long group name", dict(SCORING, **{
        "data/secret/testdata.yaml": "on_reject: continue\ngrading: custom\n",
        "data/secret/a/1.in": None, "data/secret/a/1.ans": None, "data/secret/a/testdata.yaml": None,
        "data/secret/%s/1.in" % ("g" * 250): "10 20\n", "data/secret/%s/1.ans" % ("g" * 250): "30\n",
        "graders/sum.py": "import sys\nlines = sys.stdin.read().split('\\n')\n"
                          "ok = all(l.split()[0] == 'AC' for l in lines if l.strip())\n"
                          "print('AC 100' if ok else 'WA 0')\n",
    }), [], 0, {
        "accepted/sum.cpp": ("AC", "100", "ok"),
    }, ["judging run passed"]),
    ("an output validator the judge cannot start", {
        "problem.yaml": "name: Sum\nvalidation: custom\n",
        "output_validators/check/build": "#!/bin/sh\n", "output_validators/check/run": "#!/no/such/interpreter\n",
    }, ["--time-limit", "1"], 2, {
        "accepted/sum.cpp": ("JE (output validator not started: ", "-", "NOT JUDGED"),
    }, ["accepted/sum.cpp: the judge could not start its run on sample/1, so it has no verdict"]),
    # Some submissions or tests only: the accepted one is still timed, but neither shown nor missed.
    ("only the submissions a glob names", {"submissions/wrong_answer/off.py": OFF_BY_ONE},
     ["--submissions", "wrong_answer/*"], 0, {
         "wrong_answer/off.py": ("WA", "-", "ok"),
     }, ["wrong_answer/off.py: WA on sample/1, see {work}/runs/wrong_answer/off.py/sample/1: "
         "token 1 differs: expected '3', found '4'", "judging run passed"]),
    ("only the tests a glob names", dict(SCORING, **{"submissions/partially_accepted/thirty.py": SUM_BUT % "[]"}),
     ["--tests", "secret/a/*", "--time-limit", "1"], 0, {
         # Scored on the tests run, with no claim on the full score: thirty.py is not a mismatch.
         "accepted/sum.cpp": ("AC", "30", "ok"),
         "partially_accepted/thirty.py": ("AC", "30", "ok"),
     }, ["package only-the-tests-a-glob-names: 1 tests, 2 submissions, time limit 1 s (--time-limit)",
         "judging run passed"]),
    ("a glob that names no submission", {}, ["--submissions", "nothing*"], 2, {}, []),
    ("a glob that names no test", {}, ["--tests", "secret/nothing"], 2, {}, []),
    # An output validator that takes anything: each junk output it accepts is a warning, an error
    # under --strict.
    ("an output validator that accepts junk", {
        "problem.yaml": "name: Sum\nvalidation: custom\n",
        "output_validators/any.py": "import sys\nsys.exit(42)\n",
    }, ["--time-limit", "1", "--strict"], 1, {"accepted/sum.cpp": ("AC", "-", "ok")}, [
        "self-test: output validator accepts junk output \"an empty output\" on sample/1",
        "judging run FAILED: the output validators fail 12 kinds of junk or answer output"]),
]


WITHOUT_SANDBOX = {"a submission the judge cannot start again"}


def row_of(out, name):
    """(verdict, score, mark) of the submission's row, or None."""
    line = next((line for line in out.splitlines() if line.split()[:1] == [name]), None)
    if line is None:
        return None
    mark = next((m for m in ("NOT JUDGED", "MISMATCH", "ok") if line.endswith("  " + m)), "")
    fields = line[:len(line) - len(mark)].split()
    # name, verdict (with its cause), score, expected, slowest, "s"
    return " ".join(fields[1:-4]), fields[-4], mark


def check_case(args, name, files, extra, want_code, rows, lines):
    package = os.path.join(args.scratch, name.replace(" ", "-"))
    tree = sum_package({}, files)
    write_tree(package, {path: text for path, text in tree.items() if text is not None})
    # A submission that deletes its own program can do so only outside the sandbox, whose view
    # of the program is read-only.
    env = dict(os.environ, JUDGE_SANDBOX="off") if name in WITHOUT_SANDBOX else None
    code, out, err, _, work = run_judge(args, package, *extra, env=env)
    failures = []
    for row, (verdict, score, mark) in rows.items():
        got = row_of(out, row)
        if got is None or not got[0].startswith(verdict) or got[1:] != (score, mark):
            failures.append("%s: row %s: want %r, got %r" % (name, row, (verdict, score, mark), got))
    for line in lines:
        if line.format(work=os.path.relpath(work, args.scratch)) not in out.splitlines():
            failures.append("%s: no line %r" % (name, line))
    if code != want_code:
        failures.append("%s: exit %d, want %d" % (name, code, want_code))
    if failures:
        failures.append("%s: the output:\n%s%s" % (name, out, err))
    return failures


def judge_process(args, argv):
    """./judge with the given arguments, from the scratch folder."""
    done = subprocess.run([args.judge] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=args.scratch)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def cannot_start_a_validator(args):
    """An input validator that cannot be started: the run cannot go on (exit 2), it is not a test
    that fails its validation (exit 1)."""
    package = os.path.join(args.scratch, "unstartable-validator")
    files = sum_package({}, {"input_validators/sum.py": None, "input_validators/check/build": "#!/bin/sh\n",
                             "input_validators/check/run": "#!/no/such/interpreter\n"})
    write_tree(package, {path: text for path, text in files.items() if text is not None})
    code, out, err, _, _ = run_judge(args, package)
    want = "judge: input validator check could not be started: "
    if code != 2 or out or want not in err:
        return ["an input validator that cannot start: exit %d\n%s%s" % (code, out, err)]
    return []


# (arguments, text that standard error must hold); every one is a usage error, exit 2
USAGE = [
    (["--memory-limit", "99999999999999", "."], "argument --memory-limit: wants at most 8796093022207 MiB"),
    (["--output-limit", "8796093022208", "."], "argument --output-limit: wants at most 8796093022207 MiB"),
    (["--time-limit", "1e9", "."], "argument --time-limit: wants at most 1000000 seconds"),
    # The largest count that fits is taken: what fails is the package's folder.
    (["--memory-limit", "8796093022207", "no-such-folder"], "argument PACKAGE_DIR: not a folder"),
]


def usage_errors(args):
    failures = []
    for argv, want in USAGE:
        code, out, err = judge_process(args, argv)
        if code != 2 or out or want not in err:
            failures.append("%s: exit %d, stderr %r" % (" ".join(argv), code, err))
    return failures


# The judge with one of its steps replaced by a fault: (where the fault is, whether the work folder
# is made before it)
FAULTS = [("judging.pipeline._judge", True), ("judging.package.read", False)]
WITH_FAULT = """import sys
sys.path.insert(0, {root!r})
import importlib
from judging import cli
module, name = {target!r}.rsplit(".", 1)
def fault(*args, **kwargs):
    raise RuntimeError("a fault of the judge")
setattr(importlib.import_module(module), name, fault)
sys.exit(cli.main(sys.argv[1:]))
"""


def internal_errors(args):
    failures = []
    package = os.path.join(args.scratch, "sum-for-faults")
    write_tree(package, sum_package({}))
    for target, in_work in FAULTS:
        work = os.path.join(args.scratch, "work-fault")
        shutil.rmtree(work, ignore_errors=True)
        script = WITH_FAULT.format(root=os.path.dirname(os.path.realpath(args.judge)), target=target)
        done = subprocess.run([sys.executable, "-c", script, package, "--work", work], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=args.scratch)
        err = done.stderr.decode()
        last = err.splitlines()[-1] if err else ""
        prefix = "judge: internal error (RuntimeError); the traceback is in "
        path = last[len(prefix):]
        wanted = os.path.join(work, "internal-error.txt") if in_work else path
        if done.returncode != 2 or not last.startswith(prefix) or path != wanted or "Traceback" in err:
            failures.append("a fault in %s: exit %d, stderr %r" % (target, done.returncode, err))
        elif "RuntimeError: a fault of the judge" not in open(path).read():
            failures.append("a fault in %s: the traceback file %s lacks it" % (target, path))
        if not in_work and os.path.exists(work):
            failures.append("a fault in %s made the work folder" % target)
        if not in_work and os.path.isfile(path):
            os.remove(path)
    return failures


def main():
    args = test_arguments()
    failures = []
    for case in CASES:
        failures += check_case(args, *case)
    failures += cannot_start_a_validator(args) + usage_errors(args) + internal_errors(args)
    for failure in failures:
        print("FAILED: " + failure)
    total = len(CASES) + 1 + len(USAGE) + len(FAULTS)
    print("claims: %d failures in %d cases" % (len(failures), total))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
