#!/usr/bin/env python3
"""What the judge's runner costs per run over running the program bare.

Each round starts the program once bare (os.posix_spawn with its streams on files, then waitpid:
the least a Python judge can do) and once through runner.run, in turn, so that a drift of the
machine's speed moves both. The figures are medians over the rounds, in milliseconds of wall
time; "over bare" is the median of the rounds' differences. With --threads N, N threads do rounds
at once, as the judge's -j does; each thread's runs are timed alone.

  python3 bench/judge/run_overhead.py [--repo DIR] [--rounds N] [--threads N] [--contained] [-- COMMAND ...]

--repo names the checkout whose judging package is measured (another revision's worktree, to
compare with it); the default is this one. COMMAND defaults to /bin/true. Nothing is asserted.
--contained runs it as a submission's run is made: in the sandbox (JUDGE_SANDBOX=on, or auto where
bubblewrap runs) or with the supervisor alone (JUDGE_SANDBOX=off), with the clean environment.

  python3 bench/judge/run_overhead.py --judge-tests N [--repo DIR] [--rounds N] [--runs R]

measures the whole judge instead: its ./judge -j 1 on a package of a sample and a secret test and
on one of N more secret tests (a C++ sum and a C++ input validator), in turn. A first pass through a supervisor that
counts its runs gives the runs that the N tests add; the judge's cost per run is the time the N
tests add, less that many bare starts of the sum program (timed as above), over that count. It
covers all that the judge does around a run: validation, the record, the comparison with the
answer, the scheduling. A checkout whose runner cannot be made to count is given the count
with --runs (the same judge around another runner makes the same runs).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from typing import List, Tuple


def bare(command: List[str], folder: str) -> None:
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.path.join(folder, "bare.out"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, os.path.join(folder, "bare.err"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
    os.waitpid(pid, 0)


def rounds(runner, command: List[str], folder: str, count: int, contained: bool = False) -> List[Tuple[float, float]]:
    limits = runner.Limits(wall_seconds=10.0, cpu_seconds=5.0, memory_bytes=1 << 30, output_bytes=1 << 26)
    streams = [os.path.join(folder, "run.out"), os.path.join(folder, "run.err")]
    extra = {}
    if contained:
        for path in streams:
            open(path, "wb").close()
        extra["contained"] = runner.sandbox.Contained(folder, binds=tuple((path, True) for path in streams),
                                                      memory_bytes=limits.memory_bytes)
    request = runner.Request(command=command, cwd=folder, stdout=streams[0], stderr=streams[1], limits=limits,
                             **extra)
    found = []
    for _ in range(count):
        start = time.perf_counter()
        bare(command, folder)
        middle = time.perf_counter()
        outcome = runner.run(request)
        end = time.perf_counter()
        if outcome.start_error is not None:
            sys.exit("run_overhead: the run did not start: %s" % outcome.start_error)
        found.append((middle - start, end - middle))
    return found


SUM = ("#include <cstdio>\nint main() { long a, b; if (std::scanf(\"%ld %ld\", &a, &b) != 2) return 1;"
       " std::printf(\"%ld\\n\", a + b); }\n")
VALIDATOR = ("#include <cstdio>\nint main() { long a, b; char end = 0;"
             " if (std::scanf(\"%ld %ld%c\", &a, &b, &end) != 3 || end != '\\n' || std::getchar() != EOF) return 43;"
             " return 42; }\n")


def write_package(folder: str, tests: int) -> None:
    files = {"problem.yaml": "name: Sum\n", ".timelimit": "1\n", "input_validators/sum.cpp": VALIDATOR,
             "submissions/accepted/sum.cpp": SUM, "data/sample/1.in": "1 2\n", "data/sample/1.ans": "3\n"}
    for n in range(tests):
        files["data/secret/%d.in" % n] = "%d %d\n" % (n, 2 * n)
        files["data/secret/%d.ans" % n] = "%d\n" % (3 * n)
    shutil.rmtree(folder, ignore_errors=True)
    for path, text in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "w") as f:
            f.write(text)


def judge_seconds(repo: str, package: str, work: str, env: dict) -> float:
    start = time.perf_counter()
    done = subprocess.run([os.path.join(repo, "judge"), package, "--work", work, "-j", "1"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("run_overhead: ./judge %s: exit %d\n%s%s" % (package, done.returncode, done.stdout.decode(),
                                                               done.stderr.decode()))
    return seconds


def judge_mode(runner, repo: str, tests: int, rounds: int, scratch: str, runs_added: int) -> None:
    small, large = os.path.join(scratch, "one"), os.path.join(scratch, "many")
    write_package(small, 1)
    write_package(large, 1 + tests)
    env = dict(os.environ)
    counted = []
    if hasattr(runner, "supervisor"):  # the runner of a supervisor program: its runs can be counted
        log = os.path.join(scratch, "runs.log")
        counter = os.path.join(scratch, "counting-supervisor")
        with open(counter, "w") as f:
            f.write('#!/bin/sh\n[ "$1" = --version ] || echo run >> "%s"\nexec "%s" "$@"\n' % (log, runner.supervisor()))
        os.chmod(counter, 0o755)
        for package in (small, large):
            open(log, "w").close()
            judge_seconds(repo, package, os.path.join(scratch, "work-count"), dict(env, JUDGE_SUPERVISOR=counter))
            with open(log) as f:
                counted.append(len(f.readlines()))
    program = os.path.join(scratch, "sum")
    with open(program + ".cpp", "w") as f:
        f.write(SUM)
    subprocess.run(["g++", "-O2", "-o", program, program + ".cpp"], check=True)
    with open(os.path.join(scratch, "1 2.in"), "w") as f:
        f.write("1 2\n")
    times: dict = {small: [], large: []}
    for package in (small, large):  # the work folders' builds, and the page cache
        judge_seconds(repo, package, os.path.join(scratch, "work-" + os.path.basename(package)), env)
    for _ in range(rounds):
        for package in (small, large):
            times[package].append(judge_seconds(repo, package, os.path.join(scratch, "work-" + os.path.basename(package)),
                                                env))
    bare_runs = []
    for _ in range(300):
        start = time.perf_counter()
        bare([program], scratch)
        bare_runs.append(time.perf_counter() - start)
    added = statistics.median(times[large]) - statistics.median(times[small])
    bare_s = statistics.median(bare_runs)
    print("./judge -j 1, a package of 2 tests and of %d: median %.3f s and %.3f s, %d rounds, %s"
          % (tests + 2, statistics.median(times[small]), statistics.median(times[large]), rounds, os.path.abspath(repo)))
    print("%d tests add %.1f ms: %.3f ms a test; a bare start of the program %.3f ms"
          % (tests, added * 1000, added * 1000 / tests, bare_s * 1000))
    if counted:
        print("runs: %d and %d, so %d added" % (counted[0], counted[1], counted[1] - counted[0]))
    runs = counted[1] - counted[0] if counted else runs_added
    if runs:
        print("the judge's cost per run over the bare program: %.3f ms" % ((added - runs * bare_s) * 1000 / runs))
    else:
        print("the runs added are not counted by this checkout's runner: give their number with --runs")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repo", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--rounds", type=int, default=500)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--judge-tests", type=int, metavar="N")
    parser.add_argument("--contained", action="store_true", help="a submission's run: the sandbox, or the "
                        "supervisor alone under JUDGE_SANDBOX=off")
    parser.add_argument("--runs", type=int, default=0, help="with --judge-tests: the runs the N tests add, "
                        "for a checkout whose runner cannot count them")
    parser.add_argument("command", nargs="*", default=["/bin/true"])
    args = parser.parse_args()
    sys.path.insert(0, os.path.abspath(args.repo))
    from judging import runner  # the checkout's, not an installed one

    if args.judge_tests is not None:
        with tempfile.TemporaryDirectory() as scratch:
            judge_mode(runner, args.repo, args.judge_tests, args.rounds, scratch, args.runs)
        return 0
    with tempfile.TemporaryDirectory() as scratch:
        folders = [os.path.join(scratch, str(n)) for n in range(args.threads)]
        for folder in folders:
            os.mkdir(folder)
        if args.contained and not hasattr(runner, "sandbox"):
            sys.exit("run_overhead: --contained: this checkout's runner has no sandbox")
        # warm-up: page cache, a first build of the runner's parts
        rounds(runner, args.command, folders[0], 20, args.contained)
        results: List[List[Tuple[float, float]]] = [[] for _ in folders]

        def work(n: int) -> None:
            results[n] = rounds(runner, args.command, folders[n], args.rounds, args.contained)

        threads = [threading.Thread(target=work, args=(n,)) for n in range(args.threads)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    every = [pair for found in results for pair in found]
    ms = 1000.0
    bare_ms = statistics.median(b for b, _ in every) * ms
    run_ms = statistics.median(r for _, r in every) * ms
    over = sorted((r - b) * ms for b, r in every)
    how = ""
    if args.contained:
        mode = runner.sandbox.mode()
        how = ", contained: " + ("the sandbox%s" % (" and control groups" if mode.cgroups else "")
                                 if mode.sandboxed else "the supervisor alone")
    print("%s, %d rounds x %d threads%s, %s" % (" ".join(args.command), args.rounds, args.threads, how,
                                                os.path.abspath(args.repo)))
    print("bare %.3f ms  runner.run %.3f ms  over bare: median %.3f ms, 90th percentile %.3f ms"
          % (bare_ms, run_ms, statistics.median(over), over[int(len(over) * 0.9)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
