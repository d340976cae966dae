"""The judging run of a problem package: read, build, validate, self-test, run, check, grade, report.

Records, under the work folder:
  build/<kind>/<name>/            each program's copy and build log (or under --build-dir)
  runs/validation/<validator>/<test>/   each input validator run (stdout, stderr, record)
  runs/<category>/<submission>/<test>/  each submission run: input (the test's input, the only
                                  file there when the run starts), output, stderr, feedback/,
                                  checker (the validator's message), record
Runs go in parallel (jobs); results are taken in the package's order, so what is printed and
recorded does not depend on their number.
"""

import concurrent.futures
import dataclasses
import functools
import math
import os
import shutil
import tempfile
from typing import Dict, List, Optional

from judging import build, check, grade, languages, package, runner, selftest, verdicts
from judging.errors import JudgeFault, SetupError
from judging.package import Package, Program, TestCase
from judging.report import Report, SubmissionLine
from judging.work import check_work_folder, fresh_work_folder

MIB = 1 << 20
PROVISIONAL_SECONDS = 60.0  # the accepted submissions' limit while the time limit is not known yet


@dataclasses.dataclass(frozen=True)
class Options:
    work: str
    jobs: int
    time_limit: Optional[float]
    checker_time_limit: Optional[float]
    memory_mib: Optional[int]
    output_mib: Optional[int]
    expected: Dict[str, float]
    build: str  # where the programs are built: the work folder's build/, or --build-dir
    strict: bool = False  # the self-test's findings fail the run


@dataclasses.dataclass(frozen=True)
class Tools:
    """Everything built, and the limits they run under."""
    input_validators: List[build.Built]
    output_validators: List[build.Built]
    grader: grade.Grader
    submissions: Dict[str, build.Built]
    validation_limits: runner.Limits  # input validators and the grader
    checker_limits: runner.Limits  # output validators: --checker-time-limit, else validation_time


@dataclasses.dataclass(frozen=True)
class TestRun:
    test: str
    verdict: verdicts.Verdict
    score: Optional[float]
    cpu_seconds: float
    folder: str
    outcome: runner.Outcome
    limits: runner.Limits  # what the run was given
    not_started: bool = False  # the submission or its checker could not be started: the judge's fault

    def stands_under(self, limits: runner.Limits):
        """Whether this run's verdict would be the same under these limits, so that it need not be
        made again: it ended by itself within every one of them, and the memory and output limits,
        which it may have met without a measure that shows it, are the ones it had."""
        outcome = self.outcome
        return (not outcome.wall_capped and not self.not_started and self.verdict.code != "TL"
                and limits.cpu_seconds is not None and outcome.cpu_seconds <= limits.cpu_seconds
                and outcome.wall_seconds < limits.wall_seconds
                and (limits.memory_bytes, limits.output_bytes) == (self.limits.memory_bytes,
                                                                   self.limits.output_bytes))


class Pool:
    """A thread pool whose map keeps the order of its items."""

    def __init__(self, jobs):
        self.executor = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)

    def map_in_order(self, work, items):
        return [f.result() for f in [self.executor.submit(work, item) for item in items]]


def _called(submission_name, name):
    """Whether NAME names the submission: its name with or without the folder, with or without the
    extension of a single file."""
    short = submission_name.split("/", 1)[1]
    return name in (submission_name, short) or name in (os.path.splitext(submission_name)[0],
                                                        os.path.splitext(short)[0])


def options_of(args, pkg: Package):
    expected = {}
    names = [s.name for s in pkg.submissions]
    unknown = []
    for name, score in args.expect:
        matches = [n for n in names if _called(n, name)]
        if len(matches) != 1:
            unknown.append(name)
        else:
            expected[matches[0]] = float(score)
    if unknown:
        raise SetupError("--expect names no single submission of the package: %s (the submissions: %s)"
                         % (", ".join(unknown), ", ".join(names)))
    work = os.path.abspath(args.work)
    return Options(work, args.jobs, args.time_limit, args.checker_time_limit, args.memory_limit, args.output_limit,
                   expected, os.path.abspath(args.build_dir) if args.build_dir else os.path.join(work, "build"),
                   getattr(args, "strict", False))


def main(args, console):
    console.progress("reading the package")
    pkg = package.read(args.package)
    options = options_of(args, pkg)
    missing = build.tools_missing(pkg.input_validators + pkg.output_validators + pkg.submissions +
                                  ([pkg.grader] if pkg.grader else []))
    if missing:
        raise SetupError(missing)
    separate_build = options.build != os.path.join(options.work, "build")
    check_work_folder(options.work)
    if separate_build:
        check_work_folder(options.build)  # the same rule: only a folder the judge made is emptied
    fresh_work_folder(options.work)
    if separate_build:
        fresh_work_folder(options.build)
    pool = Pool(options.jobs)
    try:
        return judge_package(pkg, options, pool, console)
    finally:
        pool.executor.shutdown(wait=True, cancel_futures=True)


def judge_package(pkg, options, pool, console):
    tools = build_all(pkg, options, pool, console)
    report = Report(pkg, options.work, options.strict)
    tests = pkg.tests()
    console.progress("validating the tests")
    report.invalid = [r for r in pool.map_in_order(lambda t: validate(t, tools, options), tests) if r]
    if report.invalid:
        console.done()
        return report.print_invalid()
    console.progress("self-testing the input validators")
    scratch = os.path.join(options.work, "selftest")
    os.makedirs(scratch, exist_ok=True)
    report.self_test = selftest.run([(t.name, functools.partial(_read, t.input)) for t in tests],
                                    lambda path: accepts(path, tools, options, tests), pool.map_in_order, scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    limit, source, made = time_limit(pkg, options, tools, pool, console)
    report.time_limit, report.time_limit_source = limit, source
    console.progress("running the submissions")
    setting = Setting(pkg, tools, options)
    final = submission_limits(pkg, options, limit)
    runnable = [s for s in pkg.submissions if tools.submissions[s.name].command is not None]
    jobs = [(s, t, earlier) for s in runnable for t, earlier in zip(tests, made.get(s.name) or [None] * len(tests))]
    runs = pool.map_in_order(lambda job: job[2] if job[2] is not None and job[2].stands_under(final) else
                             run_test(setting, job[0], tools.submissions[job[0].name], job[1], limit), jobs)
    by_submission = {s.name: runs[i * len(tests):(i + 1) * len(tests)] for i, s in enumerate(runnable)}
    for submission in pkg.submissions:
        built = tools.submissions[submission.name]
        if built.command is None:
            report.lines.append(SubmissionLine(submission, "CE", None, 0.0, None, built.log))
            continue
        own = by_submission[submission.name]
        report.lines.append(summarise(submission, dict(zip((t.name for t in tests), own)), pkg, tools))
    console.done()
    return report.print_all(options.expected)


def build_all(pkg, options, pool, console):
    console.progress("building the programs")
    compile_limits = runner.Limits(wall_seconds=float(pkg.limits["compilation_time"]),
                                   memory_bytes=int(pkg.limits["compilation_memory"] * MIB))
    programs = pkg.input_validators + pkg.output_validators + ([pkg.grader] if pkg.grader else []) + pkg.submissions

    def one(program):
        folder = os.path.join(options.build, program.kind, program.name.replace("/", os.sep))
        include = os.path.join(pkg.root, "include", program.language) if program.kind == "submission" else None
        return build.build(program, folder, compile_limits, include)

    built = dict(zip((p.kind + ":" + p.name for p in programs), pool.map_in_order(one, programs)))
    failed = [b for b in built.values() if b.command is None and b.program.kind != "submission"]
    if failed:
        console.done()
        raise SetupError("\n".join("%s %s did not build: %s" % (b.program.kind.replace("_", " "), b.program.name, b.log)
                                   for b in failed))
    validation_limits = runner.Limits(
        wall_seconds=float(pkg.limits["validation_time"]),
        memory_bytes=int(pkg.limits["validation_memory"] * MIB),
        output_bytes=int(pkg.limits["validation_output"] * MIB))
    checker_limits = dataclasses.replace(validation_limits, wall_seconds=options.checker_time_limit or
                                         validation_limits.wall_seconds)
    grader = grade.Grader(built["grader:" + pkg.grader.name].command if pkg.grader else None,
                          os.path.join(options.work, "grading"), validation_limits)
    return Tools([built["input_validator:" + p.name] for p in pkg.input_validators],
                 [built["output_validator:" + p.name] for p in pkg.output_validators], grader,
                 {p.name: built["submission:" + p.name] for p in pkg.submissions}, validation_limits, checker_limits)


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def validator_flags(config, validator_name):
    """input_validator_flags: a string for every validator, or a map naming one validator."""
    flags = config.get("input_validator_flags") or ""
    if isinstance(flags, dict):
        return str(flags.get("flags") or "").split() if flags.get("name") == validator_name else []
    return str(flags).split()


def run_input_validator(built, flags, input_path, folder, limits):
    os.makedirs(folder, exist_ok=True)
    outcome = runner.run(runner.Request(command=built.command + flags, cwd=folder, stdin=input_path, limits=limits,
                                        stdout=os.path.join(folder, "stdout"), stderr=os.path.join(folder, "stderr")))
    return outcome


def validate(test: TestCase, tools, options):
    """None when every input validator accepts the test, else the refusal's line."""
    for built in tools.input_validators:
        folder = os.path.join(options.work, "runs", "validation", built.program.name, test.name.replace("/", os.sep))
        outcome = run_input_validator(built, validator_flags(test.config, built.program.name), test.input, folder,
                                      tools.validation_limits)
        if outcome.start_error is None and outcome.signal is None and outcome.exit_code == 42:
            verdicts.write_record(folder, outcome, "valid")
            continue
        _started_or_fail(built, outcome)
        verdicts.write_record(folder, outcome, "refused")
        said = (verdicts.tail(os.path.join(folder, "stdout"), 300) + verdicts.tail(os.path.join(folder, "stderr"), 300))
        return "test %s is not valid: %s says %s%s (see %s)" % (
            test.name, built.program.name, outcome.status_text(),
            ": " + " ".join(said.decode(errors="replace").split()) if said.strip() else "", folder)
    return None


def accepts(path, tools, options, tests):
    """Whether, under some test group's flags, every input validator accepts the file."""
    flag_sets = []
    for test in tests:
        flags = [validator_flags(test.config, b.program.name) for b in tools.input_validators]
        if flags not in flag_sets:
            flag_sets.append(flags)
    folder = _scratch_folder(os.path.join(options.work, "selftest"))
    try:
        for flags in flag_sets:
            if all(_exit_42(b, run_input_validator(b, f, path, folder, tools.validation_limits))
                   for b, f in zip(tools.input_validators, flags)):
                return True
        return False
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def _started_or_fail(built, outcome):
    """A validator that cannot be started says nothing of the test: the run cannot go on."""
    if outcome.start_error is not None:
        raise JudgeFault("input validator %s could not be started: %s" % (built.program.name, outcome.start_error))


def _scratch_folder(parent):
    return tempfile.mkdtemp(dir=parent)


def _exit_42(built, outcome):
    _started_or_fail(built, outcome)
    return outcome.signal is None and outcome.exit_code == 42


def time_limit(pkg, options, tools, pool, console):
    """(seconds, where they come from, runs already made): the option, the package's .timelimit,
    or the slowest accepted submission's CPU time times time_multiplier, rounded up to whole
    seconds. Timing runs the accepted submissions under a provisional limit; the final runs take
    each of those that stands under the final limits in place of a run of their own. Without an
    accepted submission to time, the provisional limit stays (the reference tool, too, judges
    under its upper bound while it knows no accepted run)."""
    if options.time_limit is not None:
        return options.time_limit, "--time-limit", {}
    if pkg.fixed_time_limit is not None:
        return pkg.fixed_time_limit, ".timelimit", {}
    tests = pkg.tests()
    accepted = [s for s in pkg.submissions if s.category == "accepted" and tools.submissions[s.name].command]
    if not accepted:
        return PROVISIONAL_SECONDS, "provisional: no accepted submission was run", {}
    console.progress("timing the accepted submissions")
    setting = Setting(pkg, tools, options)
    jobs = [(s, t) for s in accepted for t in tests]
    runs = pool.map_in_order(lambda job: run_test(setting, job[0], tools.submissions[job[0].name], job[1],
                                                  PROVISIONAL_SECONDS), jobs)
    made = {s.name: runs[i * len(tests):(i + 1) * len(tests)] for i, s in enumerate(accepted)}
    slowest = max([0.0] + [r.cpu_seconds for r in runs if r.verdict.code == "AC"])
    multiplier = float(pkg.limits["time_multiplier"])
    seconds = float(max(1, math.ceil(slowest * multiplier)))
    return seconds, "slowest accepted %.2f s x %g" % (slowest, multiplier), made


def submission_limits(pkg, options, seconds):
    return runner.Limits(
        wall_seconds=seconds * max(1.0, float(pkg.limits["time_safety_margin"])) + 1.0,
        cpu_seconds=seconds,
        memory_bytes=(options.memory_mib or int(pkg.limits["memory"])) * MIB,
        output_bytes=(options.output_mib or int(pkg.limits["output"])) * MIB,
    )


@dataclasses.dataclass(frozen=True)
class Setting:
    """What every run of the package shares."""
    pkg: Package
    tools: Tools
    options: Options


def run_test(setting: Setting, submission: Program, built, test: TestCase, seconds) -> TestRun:
    """One submission on one test, checked, with its record."""
    pkg, tools, options = setting.pkg, setting.tools, setting.options
    folder = os.path.join(options.work, "runs", submission.name.replace("/", os.sep), test.name.replace("/", os.sep))
    if os.path.isdir(folder):
        shutil.rmtree(folder)  # a timing run that went past the final limit
    os.makedirs(folder)
    shutil.copyfile(test.input, os.path.join(folder, "input"))
    limits = submission_limits(pkg, options, seconds)
    run_limits, env = limits, None
    if submission.language in languages.WITHOUT_ADDRESS_SPACE_LIMIT and limits.memory_bytes is not None:
        # The verdict still holds the run to the memory limit, by its peak and its runtime's report.
        run_limits = dataclasses.replace(limits, memory_bytes=None)
        env = dict(os.environ, JUDGE_MEMORY_MIB=str(limits.memory_bytes // MIB))
    output = os.path.join(folder, "output")
    outcome = runner.run(runner.Request(command=built.command, cwd=folder, stdin=os.path.join(folder, "input"),
                                        stdout=output, stderr=os.path.join(folder, "stderr"), limits=run_limits,
                                        env=env))
    failure = verdicts.of_run(outcome, limits, verdicts.tail(os.path.join(folder, "stderr")),
                              verdicts.file_size(output))
    result = check.Check(failure, "") if failure is not None else None
    if result is None and not verdicts.regular_output(output, outcome):
        result = check.Check(verdicts.Verdict("WA", "output is not a regular file"), "")
    if result is None:
        result = check_output(test, output, folder, pkg, tools)
    with verdicts.fresh_file(os.path.join(folder, "checker")) as f:
        f.write(result.message + ("\n" if result.message else ""))
    verdicts.write_record(folder, outcome, result.verdict, result.message)
    return TestRun(test.name, result.verdict, result.score, outcome.cpu_seconds, folder, outcome, limits,
                   outcome.start_error is not None or result.not_started)


def check_output(test, output, folder, pkg, tools):
    flags = pkg.validator_flags + _output_flags(test.config)
    if not tools.output_validators:
        try:
            how = check.comparison_of(flags)
        except ValueError as error:
            return check.Check(verdicts.Verdict("JE", "default validator: %s" % error), "")
        return check.default_compare(output, test.answer, how)
    result = None
    for built in tools.output_validators:
        run = check.ValidatorRun(built.command, flags, tools.checker_limits)
        result = check.run_validator(run, test, output, folder, pkg.scoring and "score" in pkg.validation)
        if result.verdict.code != "AC":
            return result
    return result


def _output_flags(config):
    flags = config.get("output_validator_flags") or ""
    if isinstance(flags, dict):
        return str(flags.get("flags") or "").split()
    return str(flags).split()


def summarise(submission, runs: Dict[str, TestRun], pkg, tools) -> SubmissionLine:
    """The submission's line: the grade of its runs, and the first test (in the package's order)
    that it did not pass, which an accepted submission must not have even where the grading
    ignores it."""
    final = grade.grade(pkg.data, lambda t: grade.Result(runs[t.name].verdict.code, runs[t.name].score, t.name),
                        tools.grader, pkg.scoring)
    slowest = max((r.cpu_seconds for r in runs.values()), default=0.0)
    cause = runs[final.test] if final.test in runs else None
    if final.verdict != "AC" and cause is None:
        cause = next((r for r in runs.values() if r.verdict.code == final.verdict), None)
    shown = str(cause.verdict) if cause is not None and cause.verdict.code == final.verdict else final.verdict
    if final.verdict == "JE" and cause is None and final.test:
        shown = "JE (%s)" % final.test
    first_failure = next((r for r in runs.values() if r.verdict.code != "AC"), None)
    unstarted = next((r for r in runs.values() if r.not_started), None)
    if unstarted is not None:  # whatever the grade, it stands on a run that the judge failed
        shown, cause = str(unstarted.verdict), unstarted
    return SubmissionLine(submission, shown, final.score, slowest, cause, "",
                          failed_test=cause.test if cause is not None else None,
                          first_failure=(first_failure.test, str(first_failure.verdict), first_failure.folder)
                          if first_failure else None,
                          not_started=[r.test for r in runs.values() if r.not_started])
