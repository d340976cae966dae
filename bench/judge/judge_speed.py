#!/usr/bin/env python3
"""How long `./judge PACKAGE` takes next to the reference tool (Kattis problemtools' verifyproblem,
run as `verifyproblem DIR -p config validators graders data submissions`) on the same packages,
and whether the two give every submission the same verdict.

The packages: the orvels package as `./judge --export` writes it; `small400`, 400 small tests
with an input validator, the default comparison and three submissions (accepted C++, accepted
Python, a C++ one that is wrong on the last tests), generated here; and packages as others
publish them: those of tests/judge/realistic_packages.py and the reference tool's own legacy
examples, read where they lie beside the project.

Every judge run gets a fresh work folder. A "cold" run also gets a fresh build folder (and a fresh
build cache, where the judge has an option for one); the "warm" run that follows it reuses that
build folder and cache, so it shows what a cache saves (where the judge has none, warm is cold
again). The runs go in turn - judge cold, judge warm, verifyproblem - so that a drift of the
machine's speed moves all three. Times are wall seconds of the whole process, min and median of
--repeat runs; a ratio is the judge's median over verifyproblem's. `-j 1` is one cold run each on
the export and small400, beside the default (the machine's cores). Nothing is asserted: exit 0
whatever the figures, 2 when the runs cannot be set up.

  python3 bench/judge/judge_speed.py [--bin DIR] [--repeat N | --quick] [--only NAME ...]
                                     [--judge PATH] [--scratch DIR]

--bin is the build whose programs the export takes (without it the judge builds them in its
default build folder); --judge another checkout's ./judge, to measure that one. Without
verifyproblem beside the project only the judge is timed. Standard library only.
"""

import argparse
import importlib
import os
import random
import resource
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Dict, List, Mapping, Optional, Sequence, Tuple

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "judge"))
# The agreement test's reading of both tools' output, and the packages it judges.
agrees = importlib.import_module("verifyproblem_agrees_test")
PACKAGES: Dict[str, Dict[str, object]] = agrees.PACKAGES

VERIFYPROBLEM = os.path.join(agrees.TOOLS, "verifyproblem")
TIMEOUT = 900  # seconds for one run of either tool; the export takes verifyproblem about a minute

Files = Dict[str, str]


# small400: the sum of up to 50 integers. The last ten tests hold sums beyond 32 bits, so the
# wrong submission runs (in either tool) through every test before it fails.
SUM_VALIDATOR = r"""#include <cstdio>
#include <cstdlib>
// Exactly: n (1..50) on its own line, then n integers in [-1e9, 1e9] separated by single spaces.
static long long number(int end) {
    int c = std::getchar();
    bool negative = c == '-';
    if (negative) c = std::getchar();
    if (c < '0' || c > '9') std::exit(43);
    if (c == '0') {
        c = std::getchar();
        if (negative || c != end) std::exit(43);
        return 0;
    }
    long long v = 0;
    int digits = 0;
    for (; c >= '0' && c <= '9'; c = std::getchar()) {
        if (++digits > 10) std::exit(43);
        v = v * 10 + (c - '0');
    }
    if (c != end) std::exit(43);
    return negative ? -v : v;
}
int main() {
    long long n = number('\n');
    if (n < 1 || n > 50) return 43;
    for (long long i = 0; i < n; ++i) {
        long long v = number(i + 1 < n ? ' ' : '\n');
        if (v < -1000000000LL || v > 1000000000LL) return 43;
    }
    return std::getchar() == EOF ? 42 : 43;
}
"""

SUM_CPP = """#include <cstdio>
int main() {
    int n;
    std::scanf("%d", &n);
    long long s = 0;
    for (int i = 0; i < n; ++i) { long long v; std::scanf("%lld", &v); s += v; }
    std::printf("%lld\\n", s);
}
"""

SUM_PY = "n, *values = map(int, open(0).read().split())\nprint(sum(values))\n"

# The sum kept in 32 bits, wrapped (unsigned, so without undefined behaviour).
SUM_INT32_CPP = """#include <cstdio>
int main() {
    int n;
    std::scanf("%d", &n);
    unsigned s = 0;
    for (int i = 0; i < n; ++i) { long long v; std::scanf("%lld", &v); s += (unsigned)v; }
    std::printf("%d\\n", (int)s);
}
"""


def small400() -> Files:
    draw = random.Random(400)
    files = {
        "problem.yaml": ("name: Many Sums\nsource: Judge speed benchmark\nlicense: cc0\n"
                         "rights_owner: the judge's developers\n"),
        "problem_statement/problem.en.tex": "\\problemname{Many Sums}\n\nAdd the numbers.\n",
        "input_validators/validate.cpp": SUM_VALIDATOR,
        "submissions/accepted/sum.cpp": SUM_CPP,
        "submissions/accepted/sum.py": SUM_PY,
        "submissions/wrong_answer/sum_int32.cpp": SUM_INT32_CPP,
        "data/sample/1.in": "3\n1 2 3\n", "data/sample/1.ans": "6\n",
    }
    for test in range(1, 401):
        big = test > 390
        values = [draw.randint(9 * 10**8, 10**9) if big else draw.randint(-1000, 1000)
                  for _ in range(draw.randint(3 if big else 1, 50))]
        name = "data/secret/%03d" % test
        files[name + ".in"] = "%d\n%s\n" % (len(values), " ".join(map(str, values)))
        files[name + ".ans"] = "%d\n" % sum(values)
    return files


class Run:
    """One timed process: wall seconds, CPU seconds (user and system, of the process and every
    process it waited for), exit code (None when it ran out of time), its output."""

    def __init__(self, seconds: float, cpu: float, code: Optional[int], output: str) -> None:
        self.seconds, self.cpu, self.code, self.output = seconds, cpu, code, output


def cpu_of_children() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(cmd: Sequence[str], env: Dict[str, str], cwd: str, log: str) -> Run:
    """Runs cmd and keeps its output in log (the command line first)."""
    cpu, start = cpu_of_children(), time.monotonic()
    try:
        done = subprocess.run(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, cwd=cwd,
                              timeout=TIMEOUT)
        code, out = done.returncode, done.stdout
    except subprocess.TimeoutExpired as e:
        code, out = None, e.stdout if isinstance(e.stdout, bytes) else b""
    run = Run(time.monotonic() - start, cpu_of_children() - cpu, code, out.decode(errors="replace"))
    with open(log, "w") as f:
        f.write("%s\nexit %s after %.2f s\n%s" % (" ".join(cmd), run.code, run.seconds, run.output))
    return run


class Bench:
    def __init__(self, args: argparse.Namespace, scratch: str, envs: Tuple[Dict[str, str], Dict[str, str]]) -> None:
        self.args, self.scratch = args, scratch
        self.env, self.reference_env = envs
        self.count = 0
        self.package_name = ""
        os.makedirs(os.path.join(scratch, "runs"))
        help_text = judge_help(args.judge, self.env)
        self.cache_option = cache_option(help_text)
        self.cache_note = cache_note(help_text, self.cache_option)

    def fresh(self, what: str) -> str:
        self.count += 1
        return os.path.join(self.scratch, "runs", "%03d-%s-%s" % (self.count, self.package_name, what))

    def judge(self, package: str, build: str, cache: Optional[str], *extra: str) -> Run:
        work = self.fresh("work")
        cmd = [self.args.judge, package, "--work", work, "--build-dir", build] + list(extra)
        if self.cache_option and cache:
            cmd += [self.cache_option, cache]
        return timed(cmd, self.env, self.scratch, work + ".txt")

    def verifyproblem(self, package: str) -> Run:
        return timed([VERIFYPROBLEM, package, "-p", "config", "validators", "graders", "data", "submissions"],
                     self.reference_env, self.scratch, self.fresh("verifyproblem") + ".txt")


def judge_help(judge: str, env: Dict[str, str]) -> str:
    done = subprocess.run([judge, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    return done.stdout.decode(errors="replace")


def cache_option(help_text: str) -> Optional[str]:
    """The judge's option that names a build cache folder, if its --help shows one."""
    m = re.search(r"(--[a-z-]*cache[a-z-]*)[ =][A-Z_]+", help_text)
    return m.group(1) if m else None


def cache_note(help_text: str, option: Optional[str]) -> str:
    if option:
        return "in the folder of %s (cold: a fresh one; warm: the cold run's)" % option
    if "--rebuild" in help_text:
        # A judge that can be told to rebuild keeps its builds, in the build folder.
        return "kept in the build folder (cold: a fresh one; warm: the cold run's)"
    return "none shown by --help (warm builds again, in the cold run's build folder)"


class Result:
    def __init__(self, name: str, package: str) -> None:
        self.name, self.package = name, package
        self.cold: List[Run] = []
        self.warm: List[Run] = []
        self.reference: List[Run] = []
        self.one_job: Optional[Run] = None


def measure(bench: Bench, name: str, package: str, repeat: int, with_reference: bool, one_job: bool) -> Result:
    result = Result(name, package)
    bench.package_name = name
    for _ in range(repeat):
        build = bench.fresh("build")
        cache = bench.fresh("cache")
        result.cold.append(bench.judge(package, build, cache))
        result.warm.append(bench.judge(package, build, cache))
        if with_reference:
            result.reference.append(bench.verifyproblem(package))
    if one_job:
        result.one_job = bench.judge(package, bench.fresh("build"), bench.fresh("cache"), "-j", "1")
    return result


def agreement(result: Result) -> str:
    """Whether every judge run gave every submission the verdict (and claim, and score) of every
    verifyproblem run; 'yes (N)' with the number of submissions compared."""
    if not result.reference:
        return "-"
    problems, compared = set(), 0
    for ref_run in result.reference:
        reference = agrees.reference_outcomes(ref_run.output)
        if not reference:
            return "no verdicts read from verifyproblem"
        for run in result.cold + result.warm:
            judged, warnings = agrees.judge_outcomes(run.output)
            if not judged:
                return "no verdicts read from the judge"
            rows = agrees.compare(reference, judged, warnings)
            compared = sum(1 for row in rows if row[3] is not None)
            problems |= {"%s (%s)" % (row[0], row[3]) for row in rows if row[3]}
    return "NO: " + ", ".join(sorted(problems)) if problems else "yes (%d)" % compared


def figures(runs: List[Run]) -> str:
    if not runs:
        return "-"
    seconds = [run.seconds for run in runs]
    return "%7.2f %7.2f" % (min(seconds), statistics.median(seconds))


def median(runs: List[Run]) -> Optional[float]:
    return statistics.median(run.seconds for run in runs) if runs else None


def median_cpu(runs: List[Run]) -> Optional[float]:
    return statistics.median(run.cpu for run in runs) if runs else None


def seconds(value: Optional[float]) -> str:
    return "-" if value is None else "%.2f" % value


def ratio(mine: Optional[float], theirs: Optional[float]) -> str:
    return "%.2f x" % (mine / theirs) if mine is not None and theirs else "-"


def exits(result: Result) -> str:
    codes = sorted({run.code for run in result.cold + result.warm}, key=str)
    ref = sorted({run.code for run in result.reference}, key=str)
    return "/".join(map(str, codes)) + (" " + "/".join(map(str, ref)) if ref else "")


def print_table(results: List[Result], published: List[str]) -> None:
    name_width = max([len("package"), len("published (sum)")] + [len(r.name) for r in results])
    print("%s  %-15s  %-15s  %-15s  %-8s  %-8s  %-9s  %s"
          % ("package".ljust(name_width), "judge cold", "judge warm", "verifyproblem", "cold/vp", "warm/vp",
             "exit j vp", "same verdicts"))
    print("%s  %-15s  %-15s  %-15s" % ("".ljust(name_width), "  min  median", "  min  median", "  min  median"))
    for r in results:
        print("%s  %-15s  %-15s  %-15s  %-8s  %-8s  %-9s  %s"
              % (r.name.ljust(name_width), figures(r.cold), figures(r.warm), figures(r.reference),
                 ratio(median(r.cold), median(r.reference)), ratio(median(r.warm), median(r.reference)),
                 exits(r), agreement(r)))
    chosen = [r for r in results if r.name in published]
    if len(chosen) > 1:
        totals = [sum(m for m in (median(getattr(r, kind)) for r in chosen) if m is not None)
                  for kind in ("cold", "warm", "reference")]
        have_reference = all(r.reference for r in chosen)
        print("%s  %-15s  %-15s  %-15s  %-8s  %-8s" % (
            "published (sum)".ljust(name_width), "        %7.2f" % totals[0], "        %7.2f" % totals[1],
            "        %7.2f" % totals[2] if have_reference else "-",
            ratio(totals[0], totals[2] if have_reference else None),
            ratio(totals[1], totals[2] if have_reference else None)))
    print()
    print("%s  %-10s  %-10s  %-13s  %s" % ("CPU seconds".ljust(name_width), "judge cold", "judge warm",
                                          "verifyproblem", "cold/vp (medians)"))
    for r in results:
        print("%s  %10s  %10s  %13s  %s" % (r.name.ljust(name_width), seconds(median_cpu(r.cold)),
                                            seconds(median_cpu(r.warm)), seconds(median_cpu(r.reference)),
                                            ratio(median_cpu(r.cold), median_cpu(r.reference))))
    with_one_job = [r for r in results if r.one_job]
    if with_one_job:
        print()
        print("%s  %-10s  %-12s  %s" % ("package".ljust(name_width), "-j 1 cold", "default cold", "-j 1 / default"))
        for r in with_one_job:
            assert r.one_job is not None
            default = median(r.cold)
            print("%s  %8.2f s  %10.2f s  %s" % (r.name.ljust(name_width), r.one_job.seconds, default or 0.0,
                                                 ratio(r.one_job.seconds, default)))


def prepare(scratch: str, with_reference: bool) -> Tuple[Dict[str, str], Dict[str, str]]:
    """The two tools' environments, as the agreement test sets them up (checktestdata for both,
    the reference tool's Java fitted to this machine's JDK)."""
    if not with_reference:
        # The agreement test's set-up starts the reference tool once.
        env = dict(os.environ, NO_COLOR="1")
        return env, env
    folder = os.path.join(scratch, "env")
    os.makedirs(folder)
    env, reference_env, _ = agrees.prepare(argparse.Namespace(scratch=folder))
    return env, reference_env


def write(root: str, files: Mapping[str, object]) -> str:
    agrees.write_package(root, files)
    return root


def export(args: argparse.Namespace, env: Dict[str, str], scratch: str) -> str:
    folder = os.path.join(scratch, "export", "orvels")
    os.makedirs(os.path.dirname(folder))
    where = ["--bin", args.bin] if args.bin else []
    done = subprocess.run([args.judge, "--export", folder] + where, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=env)
    if done.returncode != 0:
        raise SystemExit("the export failed (exit %d):\n%s" % (done.returncode, done.stdout.decode(errors="replace")))
    return folder


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--judge", default=os.path.join(ROOT, "judge"), help="the ./judge to measure")
    parser.add_argument("--bin", help="built programs for the export (default: the judge builds them)")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each tool on each package (default 3)")
    parser.add_argument("--quick", action="store_true", help="one run each, and no -j 1 runs")
    parser.add_argument("--only", nargs="+", metavar="NAME", help="these packages alone")
    parser.add_argument("--scratch", help="folder for the packages and runs, kept (default: a temporary one, removed)")
    args = parser.parse_args()
    args.judge = os.path.abspath(args.judge)
    args.bin = os.path.abspath(args.bin) if args.bin else None
    repeat = 1 if args.quick else max(1, args.repeat)
    scratch = os.path.abspath(args.scratch) if args.scratch else tempfile.mkdtemp(prefix="judge_speed.")
    if args.scratch:
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
    with_reference = os.path.exists(VERIFYPROBLEM)
    if not with_reference:
        print("verifyproblem is not in %s: only the judge is timed" % os.path.relpath(agrees.TOOLS, ROOT))
    try:
        envs = prepare(scratch, with_reference)
        bench = Bench(args, scratch, envs)
        packages: List[Tuple[str, str]] = []
        wanted = (lambda name: name in args.only) if args.only else (lambda name: True)
        if wanted("orvels"):
            packages.append(("orvels", export(args, envs[0], scratch)))
        if wanted("small400"):
            packages.append(("small400", write(os.path.join(scratch, "packages", "small400"), small400())))
        published = [name for name in PACKAGES if wanted(name)]
        for name in published:
            packages.append((name, write(os.path.join(scratch, "packages", name), PACKAGES[name])))
        examples = [name for name in agrees.LEGACY_EXAMPLES
                    if wanted(name) and os.path.isdir(os.path.join(agrees.EXAMPLES, name))]
        packages += [(name, os.path.join(agrees.EXAMPLES, name)) for name in examples]
        published += examples
        print("%s, %d cores, load %.1f; %d run%s of each; judge build cache: %s"
              % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count() or 0, os.getloadavg()[0],
                 repeat, "" if repeat == 1 else "s", bench.cache_note),
              flush=True)
        results = []
        for name, package in packages:
            print("  %s ..." % name, file=sys.stderr, flush=True)
            results.append(measure(bench, name, package, repeat, with_reference,
                                   not args.quick and name in ("orvels", "small400")))
        print()
        print_table(results, published)
        print()
        print("load at the end %.1f; times in wall seconds; exit: the judge's codes, then verifyproblem's"
              % os.getloadavg()[0])
    finally:
        if not args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
