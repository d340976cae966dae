#!/usr/bin/env python3
"""./judge PACKAGE_DIR agrees with the reference tool (Kattis problemtools' verifyproblem) on
packages written like published ones (realistic_packages.py) and on the reference tool's own
legacy examples: for every submission both ran, the same verdict and the same answer to "is
the submission what its folder claims". A table per package, a closing line, exit 1 on any
disagreement; skipped, exit 0, where verifyproblem is not beside the project.

The judge's verdicts are finer than the reference tool's, which never gives a memory or an
output verdict (its runs end as TLE, RTE or the validator's answer: a run over its memory
crashes, a flood runs into the time limit): ML agrees with RTE and OL with TLE. Where the
reference tool only warns that an accepted submission failed a sample or missed the full score,
it counts here as not meeting its claim, as the format's "correct for all test cases" says. A
submission that one tool cannot run (a language without its compiler here) is listed and not
compared; the judge must then say it skipped it, and a build failure where the reference tool
finds no compiler counts against the judge, which is to skip what it cannot run.

Usage: verifyproblem_agrees_test.py --judge PATH --bin DIR --scratch DIR. Standard library only.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import interactive_package  # noqa: E402
from realistic_packages import PACKAGES, Link  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "..", "shared", "tools")
EXAMPLES = os.path.join(ROOT, "..", "shared", "reference", "example-packages")
LEGACY_EXAMPLES = ["different", "hello"]
TIMEOUT = 240

FOLDER_OF_CLAIM = {"AC": "accepted", "PAC": "partially_accepted", "WA": "wrong_answer",
                   "RTE": "run_time_error", "TLE": "time_limit_exceeded"}
# The judge's verdict codes in the reference tool's words.
AS_THE_REFERENCE_SAYS = {"AC": "AC", "WA": "WA", "TL": "TLE", "RE": "RTE", "ML": "RTE", "OL": "TLE",
                         "JE": "JE", "CE": "CE"}

# "   AC submission paul.cpp (C++) OK: AC [CPU: ...]", "ERROR WA submission x.py (Python 3) got AC",
# "WARNING PAC submission y (C) was fully accepted: AC (100) [...]"
VP_RESULT = re.compile(r"^(?:ERROR |WARNING )?\s*(AC|PAC|WA|RTE|TLE) submission (\S+) \(.*?\) "
                       r"(OK: |OK with extra time: |got |was fully accepted: )([A-Z]+)(?: \((-?[0-9.]+)\))?(.*)$")
VP_NOT_MET = re.compile(r"^WARNING (AC|PAC) submission (\S+) \(.*?\) (did not attain full score|got [A-Z]+ on sample)")
VP_COMPILE_ERROR = re.compile(r"^ERROR Compile error for (AC|PAC|WA|RTE|TLE) submission (\S+) ")
NO_COMPILER = "no compiler"  # what the reference tool says of a language whose compiler is absent
JUDGE_ROW = re.compile(r"^(\S+/\S+)\s+([A-Z]+)\b.*?\s(\S+)\s+(\S+)\s+[0-9.]+ s\s+(ok|MISMATCH)$")


class Outcome:
    """One submission as one tool saw it."""

    def __init__(self, verdict, met, score=None):
        self.verdict, self.met, self.score = verdict, met, score

    def text(self):
        if self.verdict == NO_COMPILER:
            return self.verdict
        score = "" if self.score is None else " %g" % self.score
        return "%s%s %s" % (self.verdict, score, "ok" if self.met else "not-ok")


def reference_outcomes(output):
    """{folder/name: Outcome} from verifyproblem's per-submission lines."""
    found, not_met = {}, set()
    for line in output.splitlines():
        failed = VP_COMPILE_ERROR.match(line)
        if failed:
            absent = "could not find compiler" in line
            found[FOLDER_OF_CLAIM[failed.group(1)] + "/" + failed.group(2)] = Outcome(
                NO_COMPILER if absent else "CE", False)
            continue
        warned = VP_NOT_MET.match(line)
        if warned:
            not_met.add(FOLDER_OF_CLAIM[warned.group(1)] + "/" + warned.group(2))
            continue
        m = VP_RESULT.match(line)
        if m and not m.group(6).startswith(" on sample"):
            claim, name, how, verdict, score = m.group(1, 2, 3, 4, 5)
            met = how.startswith("OK")
            found[FOLDER_OF_CLAIM[claim] + "/" + name] = Outcome(verdict, met, _number(score))
    for name in not_met & set(found):
        found[name].met = False
    return found


def judge_outcomes(output):
    """{name as the judge prints it: Outcome} and the judge's warnings."""
    found = {}
    for line in output.splitlines():
        m = JUDGE_ROW.match(line)
        if m:
            name, code, score, _, status = m.groups()
            found[name] = Outcome(AS_THE_REFERENCE_SAYS.get(code, code), status == "ok", _number(score))
    warnings = [line for line in output.splitlines() if line.startswith("warning: ")]
    return found, warnings


def skipped_by(warnings):
    """The folder/name of each program or folder the judge's warnings name."""
    named = (re.match(r"warning: (?:submissions/)?(\S+?)/?: ", warning) for warning in warnings)
    return {m.group(1) for m in named if m}


def _number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def judge_name(name, judged, reference):
    """The judge's row for the reference tool's folder/file: by the full file name, or by the
    stem where no other program of the folder shares it."""
    if name in judged:
        return name
    stem = os.path.splitext(name)[0]
    alone = [n for n in reference if os.path.splitext(n)[0] == stem] == [name]
    return stem if stem in judged and alone else None


def compare(reference, judged, warnings):
    """Rows (name, reference's outcome, judge's outcome, what differs: '' when nothing, None when
    only one tool ran the submission)."""
    rows, matched, skipped = [], set(), skipped_by(warnings)
    for name in sorted(reference):
        ref, mine_name = reference[name], judge_name(name, judged, reference)
        if mine_name is None:
            named = name in skipped or os.path.dirname(name) in skipped
            rows.append((name, ref.text(), "skipped" if named else "-",
                         None if named else "the judge neither ran nor named it"))
            continue
        matched.add(mine_name)
        mine = judged[mine_name]
        if ref.verdict != NO_COMPILER:
            rows.append((name, ref.text(), mine.text(), difference(ref, mine)))
        elif mine.verdict == "CE":
            rows.append((name, ref.text(), mine.text(), "a build failure where the compiler is missing"))
        else:
            rows.append((name, ref.text(), mine.text(), None))
    rows += [(name, "-", judged[name].text(), None) for name in sorted(set(judged) - matched)]
    return rows


def difference(ref, mine):
    problems = []
    if ref.verdict != mine.verdict:
        problems.append("verdict")
    if ref.met != mine.met:
        problems.append("claim")
    if ref.score is not None and mine.score is not None and abs(ref.score - mine.score) > 1e-6:
        problems.append("score")
    return " and ".join(problems)


def run(cmd, env, cwd):
    try:
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, cwd=cwd,
                              timeout=TIMEOUT)
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode(errors="replace")
    return done.returncode, done.stdout.decode(errors="replace")


def write_package(root, files):
    for path, content in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(content, Link):
            os.symlink(content.target, full)
        else:
            with open(full, "w", newline="") as f:
                f.write(content)


def judge_package(args, envs, name, package):
    env, reference_env = envs
    verifyproblem = os.path.join(TOOLS, "verifyproblem")
    ref_code, ref_out = run([verifyproblem, package, "-p", "config", "validators", "graders", "data",
                             "submissions"], reference_env, args.scratch)
    code, out = run([args.judge, package, "--work", os.path.join(args.scratch, "work", name), "-j", "2"],
                    env, args.scratch)
    for tool, text in (("verifyproblem", ref_out), ("judge", out)):
        with open(os.path.join(args.scratch, "%s.%s.txt" % (name, tool)), "w") as f:
            f.write(text)
    return name, ref_code, ref_out, code, out


def report(name, ref_code, ref_out, code, out):
    """Prints the package's table; returns its disagreements."""
    reference = reference_outcomes(ref_out)
    judged, warnings = judge_outcomes(out)
    print("package %s: verifyproblem exit %s (time limit %s s), ./judge exit %s (time limit %s s)"
          % (name, ref_code, _found(r"setting timelim to ([0-9.]+) secs", ref_out), code,
             _found(r"^package .*, time limit ([0-9.]+) s", out)))
    failures = []
    if code is None or ref_code is None:
        failures.append("%s: %s did not finish in %d s" % (name, "./judge" if code is None else "verifyproblem",
                                                             TIMEOUT))
    if ref_code is not None and not reference:
        # Without a single result line the comparison below would pass on nothing.
        failures.append("%s: no submission results read from verifyproblem (exit %s):\n%s"
                        % (name, ref_code, _indent(ref_out)))
    refused = bool(reference) and not judged
    if refused:
        failures.append("%s: ./judge judged none of the %d submissions verifyproblem judged (exit %s):\n%s"
                        % (name, len(reference), code, _indent(out)))
    rows = compare(reference, judged, warnings)
    width = max([len("submission")] + [len(r[0]) for r in rows])
    print("  %s  %-18s  %-18s  %s" % ("submission".ljust(width), "verifyproblem", "./judge", "agree"))
    for row_name, ref_text, mine_text, problem in rows:
        if refused:
            mine_text, problem = "refused", "the judge refused the package"
        agreed = "-" if problem is None else ("DIFFERS: " + problem if problem else "yes")
        print("  %s  %-18s  %-18s  %s" % (row_name.ljust(width), ref_text, mine_text, agreed))
        if problem and not refused:
            failures.append("%s: %s: verifyproblem %s, ./judge %s (%s)" % (name, row_name, ref_text, mine_text,
                                                                           problem))
    for warning in warnings:
        print("  ./judge " + warning)
    print()
    return failures, sum(1 for outcome in reference.values() if outcome.verdict != NO_COMPILER)


def _found(pattern, text):
    m = re.search(pattern, text, re.M)
    return m.group(1) if m else "?"


def _indent(text):
    return "".join("    " + line + "\n" for line in text.splitlines()[-15:])


def prepare(args):
    """Both tools' checktestdata, and the reference tool's Java fitted to this machine's JDK;
    returns the environments of the judge and of the reference tool, and the packages' folder.

    The judge finds `checktestdata` on PATH. The reference tool runs `python3 -m checktestdata`,
    so a module of that name hands the call to the same program. The reference tool reads its
    user's languages.yaml over its own; its Java entry asks javac for release 21, which an older
    JDK refuses, and the compile error would keep every Java submission out of the comparison."""
    tools = os.path.join(args.scratch, "tools")
    os.makedirs(os.path.join(tools, "checktestdata"))
    os.makedirs(os.path.join(args.scratch, "bin"))
    os.symlink(os.path.abspath(os.path.join(TOOLS, "checktestdata")), os.path.join(args.scratch, "bin", "checktestdata"))
    with open(os.path.join(tools, "checktestdata", "__main__.py"), "w") as f:
        f.write("import os, sys\nos.execvp('checktestdata', ['checktestdata'] + sys.argv[1:])\n")
    config = os.path.join(args.scratch, "config", "problemtools")
    os.makedirs(config)
    with open(os.path.join(config, "languages.yaml"), "w") as f:
        f.write("java:\n  compile: 'javac -encoding UTF-8 -sourcepath {path} -d {path} {files}'\n")
    env = dict(os.environ, NO_COLOR="1",
               PATH=os.path.join(args.scratch, "bin") + os.pathsep + os.environ.get("PATH", ""))
    reference_env = dict(env, XDG_CONFIG_HOME=os.path.join(args.scratch, "config"),
                         PYTHONPATH=os.pathsep.join(filter(None, [tools, os.environ.get("PYTHONPATH")])))
    # First uses build both tools in their caches; once, before the runs share them.
    if os.path.exists(os.path.join(TOOLS, "checktestdata")):
        subprocess.run([os.path.join(TOOLS, "checktestdata"), "--help"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
    else:
        print("note: no checktestdata in %s; both tools will say so on the .ctd validators"
              % os.path.relpath(TOOLS, ROOT))
    subprocess.run([os.path.join(TOOLS, "verifyproblem"), "--help"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=reference_env)
    packages = os.path.join(args.scratch, "packages")
    os.makedirs(packages)
    return env, reference_env, packages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin", required=True, help="unused: a package's programs are built from its sources")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--only", nargs="*", help="judge these packages alone")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(TOOLS, "verifyproblem")):
        print("skipped: no verifyproblem in %s" % os.path.relpath(TOOLS, ROOT))
        return 0
    args.judge = os.path.abspath(args.judge)
    args.scratch = os.path.abspath(args.scratch)
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    env, reference_env, folder = prepare(args)
    jobs = []
    for name, files in dict(PACKAGES, guess=interactive_package.files()).items():
        write_package(os.path.join(folder, name), files)
        jobs.append((name, os.path.join(folder, name)))
    jobs += [(name, os.path.join(EXAMPLES, name)) for name in LEGACY_EXAMPLES
             if os.path.isdir(os.path.join(EXAMPLES, name))]
    if args.only:
        jobs = [job for job in jobs if job[0] in args.only]
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(lambda job: judge_package(args, (env, reference_env), *job), jobs))
    failures, judged = [], 0
    for result in results:
        found, count = report(*result)
        failures += found
        judged += count
    for failure in failures:
        print("DISAGREES: " + failure)
    if failures:
        print("(each tool's whole output: %s)" % os.path.join(args.scratch, "NAME.verifyproblem.txt, NAME.judge.txt"))
    print("%d packages, %d submissions judged by verifyproblem, %d disagreements" % (len(results), judged,
                                                                                    len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
