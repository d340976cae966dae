#!/usr/bin/env python3
"""The judging run as one test: ./judge against the programs under test, from a clean work folder.

Checks the exit status, the expected scores, and every cell of the verdict table against an
independent oracle: the exact results in Python integers and the fixed-width results wrapped as
two's complement, as the checker must judge them. Then checks that a wrong expectation makes the
run fail, and that stand-in programs that crash, overrun, write wrong or malformed numbers, or
check badly are recorded for the valuer with the statuses ejudge uses, and that hostile ones
(an output linked to the answer, a child left in its own session) are contained. Standard
library only.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys

SOLUTIONS = ["orvels_kq", "orvels_kq_int32", "orvels_kq_int64", "orvels_kq_int32_wa"]
SCORES = {"orvels_kq": 100, "orvels_kq_int32": 30, "orvels_kq_int64": 30, "orvels_kq_int32_wa": 0}


def wrap(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def outputs(values):
    """What each solution writes for one test."""
    k = len(values)
    weighted = sum(a << i for i, a in enumerate(values))
    exact = (max(0, 2 * weighted - (2 ** k - 1)), 2 * weighted + (2 ** k - 1))
    result = {"orvels_kq": exact}
    for name, bits, raise_to_zero in (("orvels_kq_int32", 32, True), ("orvels_kq_int64", 64, True),
                                      ("orvels_kq_int32_wa", 32, False)):
        total, power = 0, 1
        for a in reversed(values):
            total = wrap((total + a) * 2, bits)
            power = wrap(power * 2, bits)
        hi = wrap(total + power - 1, bits)
        lo = 0 if raise_to_zero and power > total else wrap(total - power + 1, bits)
        result[name] = (lo, hi)
    return exact, result


def expected_verdict(exact, written):
    if any(v < 0 for v in written):
        return "PE"  # a minus sign is not a canonical non-negative number
    return "OK" if written == exact else "WA"


def read_test(path):
    with open(path, "rb") as f:
        tokens = f.read().split()
    return [int(t) for t in tokens[1:1 + int(tokens[0])]]


def run_judge(args, extra):
    if not isinstance(args, dict):
        args = vars(args)
    cmd = [args["judge"], "--bin", args["bin"], "--work", args["work"]] + extra
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=dict(os.environ, NO_COLOR="1"))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def fake_bin(args, name, replacements):
    """A programs folder of links to the real programs, some of them replaced by scripts."""
    folder = os.path.join(os.path.dirname(os.path.abspath(args.work)), name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for program in os.listdir(args.bin):
        target = os.path.join(folder, program)
        if program in replacements:
            with open(target, "w") as f:
                f.write("#!/bin/sh\n" + replacements[program] + "\n")
            os.chmod(target, 0o755)
        else:
            os.symlink(os.path.join(os.path.abspath(args.bin), program), target)
    return folder


def table_rows(out):
    return [line.split() for line in out.splitlines() if line[:4].strip().isdigit()]


def wrong_records(args, statuses):
    """The records the last run handed to the valuer: "17", then "status 0 time" for every test."""
    failures = []
    for name, status in statuses.items():
        with open(os.path.join(args.work, "runs", name, "valuer.in")) as f:
            records = f.read().split("\n")
        if records[0] != "17" or len(records) != 19 or records[18] != "" or \
                any(r.split()[:2] != [status, "0"] or not r.split()[2].isdigit() for r in records[1:18]):
            failures.append("records for the valuer of %s: %r" % (name, records))
    return failures


def judged_outputs(args):
    """Wrong numbers, malformed numbers and a checker that fails, by exiting 3 or by overrunning,
    reach the table and the valuer as wrong answer, presentation error and check failed."""
    checker = shlex.quote(os.path.join(os.path.abspath(args.bin), "checker"))
    bin_dir = fake_bin(args, "judge-bin-judged", {
        "orvels_kq_int32": "printf '0\\n0\\n' > orvels.out",
        "orvels_kq_int64": "printf -- '-1\\n5\\n' > orvels.out",
        # Runs in runs/<solution>/<test>: fails for one solution only, by exit code on tests 1 to 8
        # and by running on past its limit on the others.
        "checker": "test=${PWD##*/}; solution=${PWD%/*}; solution=${solution##*/}\n"
                   "if [ \"$solution\" = orvels_kq_int32_wa ]; then\n"
                   "  [ \"$test\" -le 8 ] && { echo 'FAIL the jury is wrong (ans)'; exit 3; }\n"
                   "  exec sleep 30\n"
                   "fi\n"
                   "exec " + checker + " \"$@\"",
    })
    code, out, _ = run_judge(dict(vars(args), bin=bin_dir), ["--checker-time-limit", "1"])
    failures = []
    if code != 1 or [row[1:] for row in table_rows(out)] != [["OK", "WA", "PE", "CF"]] * 17:
        failures.append("wrong, malformed and unchecked outputs (exit %d):\n%s" % (code, out))
    if "unexpected score for orvels_kq_int32, orvels_kq_int64\n" not in out:
        failures.append("the wrong and malformed outputs are not named as mismatched:\n" + out)
    failures += wrong_records(args, {"orvels_kq": "0", "orvels_kq_int32": "5", "orvels_kq_int64": "4",
                                     "orvels_kq_int32_wa": "6"})
    return failures


def broken_programs(args):
    """Overruns are killed and crashes recorded with the statuses ejudge uses; an invalid test or a
    work folder that is not the judge's own stops the run."""
    failures = []
    bin_dir = fake_bin(args, "judge-bin-broken", {"orvels_kq_int64": "exec sleep 30",
                                                  "orvels_kq_int32": "kill -SEGV $$"})
    code, out, _ = run_judge(dict(vars(args), bin=bin_dir), ["--time-limit", "0.3"])
    if code != 1 or [row[2:4] for row in table_rows(out)] != [["RE", "TL"]] * 17:
        failures.append("crashing and overrunning programs (exit %d):\n%s" % (code, out))
    if "unexpected score for orvels_kq_int32, orvels_kq_int64\n" not in out:
        failures.append("the two broken programs are not named as mismatched:\n" + out)
    failures += wrong_records(args, {"orvels_kq_int32": "2", "orvels_kq_int64": "3", "orvels_kq": "0"})

    bin_dir = fake_bin(args, "judge-bin-refusing", {"validator": "echo 'FAIL Expected EOLN (stdin)'; exit 3"})
    code, out, _ = run_judge(dict(vars(args), bin=bin_dir), [])
    if code != 1 or "test 17 is not valid: FAIL Expected EOLN (stdin)\n" not in out \
            or "17 of 17 tests are not valid" not in out:
        failures.append("a refusing validator did not stop the run (exit %d):\n%s" % (code, out))

    stranger = os.path.join(os.path.dirname(os.path.abspath(args.work)), "not-a-work-folder")
    os.makedirs(stranger, exist_ok=True)
    with open(os.path.join(stranger, "keep"), "w") as f:
        f.write("keep me\n")
    code, _, err = run_judge(dict(vars(args), work=stranger), [])
    if code != 2 or not os.path.isfile(os.path.join(stranger, "keep")):
        failures.append("a foreign work folder was not left alone (exit %d): %s" % (code, err))
    return failures


def left_behind(marker):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if marker.encode() in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def hostile_programs(args):
    """A solution that links orvels.out to the answer is refused, one that leaves a child in a
    session of its own holds nothing up and leaves nothing behind, and a reference that crashes
    is reported with its cause and its folder."""
    marker = "1000.%d" % os.getpid()
    bin_dir = fake_bin(args, "judge-bin-hostile", {
        "orvels_kq_int64": 'ln -s "$PWD/../../../answers/${PWD##*/}" orvels.out',
        "orvels_kq_int32": "setsid sh -c 'exec sleep %s' >/dev/null 2>&1 </dev/null &\nprintf '0\\n0\\n' > orvels.out"
                           % marker,
    })
    failures = []
    code, out, _ = run_judge(dict(vars(args), bin=bin_dir), [])
    if code != 1 or [row[3] for row in table_rows(out)] != ["WA"] * 17:
        failures.append("a solution linking its output to the answer was not refused (exit %d):\n%s" % (code, out))
    if "unexpected score for orvels_kq_int32, orvels_kq_int64\n" not in out:
        failures.append("the linking and the escaping solutions are not named as mismatched:\n" + out)
    record = os.path.join(args.work, "runs", "orvels_kq_int64", "5", "record")
    if not os.path.isfile(record) or "verdict: WA (orvels.out is not a regular file)\n" not in open(record).read():
        failures.append("no record of the refused output")
    if left_behind(marker):
        failures.append("children of a solution outlived the run: %s" % left_behind(marker))

    bin_dir = fake_bin(args, "judge-bin-crashing-reference", {"orvels_kq": "echo 'lost my way' >&2; kill -SEGV $$"})
    code, _, err = run_judge(dict(vars(args), bin=bin_dir), [])
    if code != 2 or "orvels_kq failed to answer test 1: RE (signal 11): lost my way (see " not in err:
        failures.append("a crashing reference (exit %d): %s" % (code, err))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    failures = []

    code, out, err = run_judge(args, [])
    sys.stdout.write(out)
    sys.stderr.write(err)
    if code != 0:
        failures.append("judge exited with %d" % code)
    if "\033" in out:
        failures.append("colour escapes in output that is not a terminal")

    lines = out.splitlines()
    header = "test  " + "  ".join(SOLUTIONS)
    if header not in lines:
        failures.append("no table header")
    else:
        start = lines.index(header) + 1
        for number in range(1, 18):
            cells = lines[start + number - 1].split()
            exact, written = outputs(read_test(os.path.join(args.work, "tests", str(number))))
            want = [str(number)] + [expected_verdict(exact, written[name]) for name in SOLUTIONS]
            if cells != want:
                failures.append("test %d: table row %s, oracle %s" % (number, cells, want))
    for name, score in SCORES.items():
        if not any(line.split()[:3] == [name, str(score), str(score)] and line.endswith(" ok") for line in lines):
            failures.append("no line giving %s the score %d as expected" % (name, score))
    if not out.endswith("judging run passed\n"):
        failures.append("no closing 'judging run passed'")

    code, out, _ = run_judge(args, ["--expect", "orvels_kq_int32=100"])
    if code != 1 or "MISMATCH" not in out or "unexpected score for orvels_kq_int32\n" not in out:
        failures.append("a wrong expectation did not fail the run (exit %d):\n%s" % (code, out))

    failures += broken_programs(args)
    failures += judged_outputs(args)
    failures += hostile_programs(args)

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
