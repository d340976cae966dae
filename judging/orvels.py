"""The judging run of the problem orvels: every solution on every test, scored by the valuer.

In a clean work folder it makes the 17 tests (1, 2 and 13 to 17 from problem/tests/, 3 to 12 from
"gen 3 1 1"), validates every one, makes the answers with orvels_kq, runs each solution on each
test in a fresh folder under the limits, checks each output with the checker, hands the records
to the valuer as ejudge does ("17", then "status score time" per test) and compares each total
with its expected score. Runs go in parallel (jobs); what is printed and recorded does not depend
on their number.
"""

import concurrent.futures
import dataclasses
import os
import shutil
from typing import Dict

from judging import runner, verdicts
from judging.errors import SetupError

TEST_COUNT = 17
HAND_WRITTEN_TESTS = [1, 2, 13, 14, 15, 16, 17]
GENERATOR_ARGS = ["3", "1", "1"]  # writes tests 3 to 12
GENERATED_TESTS = list(range(3, 13))

REFERENCE = "orvels_kq"
EXPECTED_SCORES = {
    "orvels_kq": 100,
    "orvels_kq_int32": 30,
    "orvels_kq_int64": 30,
    "orvels_kq_int32_wa": 0,
}
SOLUTIONS = list(EXPECTED_SCORES)
TOOLS = ["gen", "validator", "checker", "valuer"]
TIME_LIMIT_SECONDS = 2.0  # per solution run, unless --time-limit says otherwise
CHECKER_TIME_LIMIT_SECONDS = 60.0  # per check, unless --checker-time-limit says otherwise
TOOL_SECONDS = 60.0  # gen and the valuer: they are the package's own, a cap only against a hang

# Verdict: (ejudge status, colour). Statuses as ejudge writes them for the valuer; a memory limit
# has ejudge's status 12, an output limit counts as the run-time error that its signal is.
VERDICTS = {
    "OK": (0, "32"),
    "RE": (2, "35"),
    "TL": (3, "35"),
    "PE": (4, "31"),
    "WA": (5, "31"),
    "CF": (6, "1;31"),
    "ML": (12, "35"),
}
CHECKER_VERDICTS = {0: "OK", 1: "WA", 2: "PE"}  # any other exit: the check failed


@dataclasses.dataclass(frozen=True)
class Settings:
    work: str
    time_limit: float
    checker_time_limit: float
    memory_bytes: int
    output_bytes: int
    expected: Dict[str, int]
    jobs: int


@dataclasses.dataclass(frozen=True)
class Folders:
    work: str
    tests: str
    answers: str


@dataclasses.dataclass(frozen=True)
class TestResult:
    verdict: str
    millis: int
    detail: str


@dataclasses.dataclass(frozen=True)
class Programs:
    paths: Dict[str, str]
    sanitized: Dict[str, bool]  # built with a sanitizer: no address-space limit, it reserves terabytes


def find_programs(bin_dir):
    paths = {}
    for name in TOOLS + SOLUTIONS:
        path = os.path.join(os.path.abspath(bin_dir), name)
        if not os.access(path, os.X_OK):
            raise SetupError("program not found: " + path)
        paths[name] = path
    return Programs(paths, {name: is_sanitized(path) for name, path in paths.items()})


def is_sanitized(path):
    try:
        with open(path, "rb") as f:
            return b"__asan_init" in f.read() or False
    except OSError:
        return False


def solution_limits(programs, name, settings):
    return runner.Limits(
        wall_seconds=max(2 * settings.time_limit, settings.time_limit + 1),
        cpu_seconds=settings.time_limit,
        memory_bytes=None if programs.sanitized[name] else settings.memory_bytes,
        output_bytes=settings.output_bytes,
    )


def run_in(folder, command, limits, stdin=None):
    """One run whose streams are kept as folder/stdout and folder/stderr."""
    os.makedirs(folder, exist_ok=True)
    return runner.run(runner.Request(command=command, cwd=folder, stdin=stdin, limits=limits,
                                     stdout=os.path.join(folder, "stdout"), stderr=os.path.join(folder, "stderr")))


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_tests(programs, work):
    tests_dir = os.path.join(work, "tests")
    os.makedirs(tests_dir)
    for number in HAND_WRITTEN_TESTS:
        shutil.copyfile(os.path.join(hand_written_dir(), str(number)), os.path.join(tests_dir, str(number)))
    logs = os.path.join(work, "runs", "gen")
    os.makedirs(logs)
    outcome = runner.run(runner.Request(
        command=[programs.paths["gen"]] + GENERATOR_ARGS, cwd=tests_dir, limits=runner.Limits(TOOL_SECONDS),
        stdout=os.path.join(logs, "stdout"), stderr=os.path.join(logs, "stderr")))
    missing = [n for n in GENERATED_TESTS if not os.path.isfile(os.path.join(tests_dir, str(n)))]
    if not outcome.ended_normally() or missing:
        said = read_file(os.path.join(logs, "stdout")) + read_file(os.path.join(logs, "stderr"))
        raise SetupError("gen %s failed (%s): %s" % (" ".join(GENERATOR_ARGS), outcome.status_text(),
                                                     said.decode(errors="replace").strip()))
    return tests_dir


def hand_written_dir():
    return os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "problem", "tests")


def in_order(pool, work, items, console):
    """work(argument) for every (stage, detail, argument) of items, all started at once; the
    results, and the progress line, in the order of items."""
    futures = [pool.submit(work, argument) for _, _, argument in items]
    results = []
    for (stage, detail, _), future in zip(items, futures):
        console.progress(stage, detail)
        results.append(future.result())
    return results


def validate_one(programs, folders, number, limit):
    folder = os.path.join(folders.work, "runs", "validator", str(number))
    outcome = run_in(folder, [programs.paths["validator"]], runner.Limits(limit),
                     stdin=os.path.join(folders.tests, str(number)))
    if outcome.ended_normally():
        return None
    said = read_file(os.path.join(folder, "stdout")) + read_file(os.path.join(folder, "stderr"))
    return number, said.decode(errors="replace").strip() or outcome.status_text()


def answer_one(programs, folders, number, settings):
    run_dir = os.path.join(folders.work, "runs", "answers", str(number))
    os.makedirs(run_dir)
    shutil.copyfile(os.path.join(folders.tests, str(number)), os.path.join(run_dir, "orvels.in"))
    limits = solution_limits(programs, REFERENCE, settings)
    outcome = solution_run(run_dir, programs.paths[REFERENCE], limits)
    verdict = verdicts.of_run(outcome, limits, verdicts.tail(os.path.join(run_dir, "stderr")),
                              verdicts.file_size(os.path.join(run_dir, "orvels.out")))
    produced = os.path.join(run_dir, "orvels.out")
    if verdict is None and not verdicts.regular_file(produced):
        verdict = verdicts.Verdict("RE", "orvels.out is missing or not a regular file")
    verdicts.write_record(run_dir, outcome, verdict)
    if verdict is not None:
        err = verdicts.tail(os.path.join(run_dir, "stderr")).decode(errors="replace").strip()
        raise SetupError("%s failed to answer test %d: %s%s (see %s)" % (
            REFERENCE, number, verdict, ": " + err if err else "", run_dir))
    shutil.copyfile(produced, os.path.join(folders.answers, str(number)))


def solution_run(run_dir, program, limits):
    """A solution reads orvels.in and writes orvels.out in its folder; its standard output is
    kept beside them, and its standard error as the record's stderr."""
    return runner.run(runner.Request(command=[program], cwd=run_dir, limits=limits,
                                     stdout=os.path.join(run_dir, "stdout"), stderr=os.path.join(run_dir, "stderr")))


@dataclasses.dataclass(frozen=True)
class Job:
    solution: str
    number: int


def judge_one(programs, folders, settings, job):
    """One solution on one test."""
    run_dir = os.path.join(folders.work, "runs", job.solution, str(job.number))
    os.makedirs(run_dir)
    test = os.path.join(folders.tests, str(job.number))
    shutil.copyfile(test, os.path.join(run_dir, "orvels.in"))
    limits = solution_limits(programs, job.solution, settings)
    outcome = solution_run(run_dir, programs.paths[job.solution], limits)
    output = os.path.join(run_dir, "orvels.out")
    millis = int(round(outcome.cpu_seconds * 1000))
    failure = verdicts.of_run(outcome, limits, verdicts.tail(os.path.join(run_dir, "stderr")),
                              verdicts.file_size(output))
    if failure is not None:
        verdicts.write_record(run_dir, outcome, failure)
        return TestResult(table_verdict(failure), millis, failure.cause)
    if os.path.lexists(output) and not verdicts.regular_file(output):
        # A link could make the answer itself the output; a device or folder is no output.
        refused = verdicts.Verdict("WA", "orvels.out is not a regular file")
        verdicts.write_record(run_dir, outcome, refused)
        return TestResult("WA", millis, refused.cause)
    streams = [os.path.join(run_dir, "checker." + name) for name in ("stdout", "stderr")]
    check = runner.run(runner.Request(
        command=[programs.paths["checker"], test, output, os.path.join(folders.answers, str(job.number))],
        cwd=run_dir, limits=runner.Limits(settings.checker_time_limit), stdout=streams[0], stderr=streams[1]))
    said = read_file(streams[0]) + read_file(streams[1])
    for path in streams:
        os.remove(path)
    write_file(os.path.join(run_dir, "checker"), said)
    message = said.decode(errors="replace").strip()
    if check.wall_capped:
        verdict, message = "CF", "the checker did not finish"
    elif check.start_error is not None or check.signal is not None:
        verdict = "CF"
        message = message or check.status_text()
    else:
        verdict = CHECKER_VERDICTS.get(check.exit_code, "CF")
    verdicts.write_record(run_dir, outcome, verdicts.Verdict(verdict), message)
    return TestResult(verdict, millis, message)


def table_verdict(failure):
    return "RE" if failure.code == "OL" else failure.code


def value(programs, solution, results, work):
    """The valuer's total for one solution's results, as ejudge hands them over."""
    records = "%d\n" % TEST_COUNT + "".join("%d 0 %d\n" % (VERDICTS[r.verdict][0], r.millis) for r in results)
    folder = os.path.join(work, "runs", solution)
    records_file = os.path.join(folder, "valuer.in")
    write_file(records_file, records.encode())
    logs = os.path.join(folder, "valuer")
    outcome = run_in(logs, [programs.paths["valuer"]], runner.Limits(TOOL_SECONDS), stdin=records_file)
    text = read_file(os.path.join(logs, "stdout")).decode(errors="replace").strip()
    err = read_file(os.path.join(logs, "stderr")).decode(errors="replace").strip()
    shutil.rmtree(logs)
    if not outcome.ended_normally() or not text.lstrip("-").isdigit():
        raise SetupError("valuer failed for %s (%s): %s %s" % (solution, outcome.status_text(), text, err))
    return int(text)


def print_table(results, console):
    widths = [max(len(name), 2) for name in SOLUTIONS]
    print("test  " + "  ".join(name.ljust(w) for name, w in zip(SOLUTIONS, widths)).rstrip())
    for row in range(TEST_COUNT):
        cells = []
        for name, w in zip(SOLUTIONS, widths):
            verdict = results[name][row].verdict
            cells.append(console.paint(verdict, VERDICTS[verdict][1]) + " " * (w - len(verdict)))
        print("%4d  " % (row + 1) + "  ".join(cells).rstrip())


def print_scores(scores, expected, results, console):
    print()
    width = max(len(name) for name in SOLUTIONS)
    print("%s  score  expected  slowest" % "solution".ljust(width))
    for name in SOLUTIONS:
        good = scores[name] == expected[name]
        mark = console.paint("ok", "32") if good else console.paint("MISMATCH", "1;31")
        slowest = max(r.millis for r in results[name])
        print("%s  %5d  %8d  %4d ms  %s" % (name.ljust(width), scores[name], expected[name], slowest, mark))


def print_details(results):
    """What went wrong for the reference, which must pass everything."""
    for row, result in enumerate(results[REFERENCE]):
        if result.verdict != "OK":
            print("%s on test %d: %s %s" % (REFERENCE, row + 1, result.verdict, result.detail))


def judging_run(programs, settings, console):
    work = settings.work
    console.progress("making the tests")
    tests_dir = make_tests(programs, work)
    folders = Folders(work, tests_dir, os.path.join(work, "answers"))
    numbers = list(range(1, TEST_COUNT + 1))
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=settings.jobs)
    try:
        refused = [r for r in in_order(pool, lambda n: validate_one(programs, folders, n, settings.time_limit),
                                       [("validating", "test %d" % n, n) for n in numbers], console) if r]
        if refused:
            console.done()
            for number, message in refused:
                print("test %d is not valid: %s" % (number, message))
            print("judging run FAILED: %d of %d tests are not valid" % (len(refused), TEST_COUNT))
            return 1
        os.makedirs(folders.answers)
        in_order(pool, lambda n: answer_one(programs, folders, n, settings),
                 [("answering", "test %d" % n, n) for n in numbers], console)
        jobs = [("running " + name, "on test %d of %d" % (n, TEST_COUNT), Job(name, n))
                for name in SOLUTIONS for n in numbers]
        flat = in_order(pool, lambda job: judge_one(programs, folders, settings, job), jobs, console)
    finally:
        # After an interrupt or a failure, no run that has not started yet is started.
        pool.shutdown(wait=True, cancel_futures=True)
    results = {name: flat[i * TEST_COUNT:(i + 1) * TEST_COUNT] for i, name in enumerate(SOLUTIONS)}
    scores = {name: value(programs, name, results[name], work) for name in SOLUTIONS}
    console.done()

    print_table(results, console)
    print_scores(scores, settings.expected, results, console)
    print_details(results)
    problems = []
    if any(r.verdict != "OK" for r in results[REFERENCE]):
        problems.append("the reference is not accepted on every test")
    mismatched = [name for name in SOLUTIONS if scores[name] != settings.expected[name]]
    if mismatched:
        problems.append("unexpected score for " + ", ".join(mismatched))
    print()
    if problems:
        print(console.paint("judging run FAILED: " + "; ".join(problems), "1;31"))
        return 1
    print(console.paint("judging run passed", "32"))
    return 0

