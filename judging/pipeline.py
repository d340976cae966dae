"""The judging pipeline, for every package: build, validate, self-test, answer, time, run, check,
score, report. The orvels run is the orvels package (judging/orvels.py) judged here like any other.

Records, under the work folder:
  build/<kind>/<name>/            each program's copy and build log (or under --build-dir); kept
                                  between runs and reused while nothing that went into it changed
  runs/validation/<validator>/<test>/   each input validator run (stdout, stderr, record)
  runs/validation/answers/<validator>/<test>/   each answer validator run (2025-09)
  runs/validation/output/<case>/  each check of a validation case's .out (2025-09)
  runs/answers/<test>/            where a package's answers are made by a program: its run
  runs/<submission>/<test>/       each submission run (judging/test_run.py)
Runs go in parallel (jobs); results are taken in the package's order, and a run that no verdict
needs (one after a rejected test of a group that stops at the first rejection) is not started,
or its folder removed where it had already started, so what is printed and recorded does not
depend on the number of jobs.
"""

import concurrent.futures
import dataclasses
import fnmatch
import functools
import math
import os
import shutil
from typing import Any, Callable, Dict, List, Optional, Tuple

from judging import (build, check, grade, interactive, limits, multipass, protocols, runner, scoring, selftest,
                     validation, verdicts)
from judging.console import Console
from judging.errors import JudgeFault, SetupError
from judging.package import PREBUILT, Group, Package, Program, TestCase
from judging.report import Report, SubmissionLine, shown_path
from judging.test_run import Files, TestRun, make_answer, run_test
from judging.verdicts import Ruling, Verdict
from judging.work import check_work_folder, fresh_work_folder

PROVISIONAL_SECONDS = 60.0  # the accepted submissions' limit while the time limit is not known yet
KEPT_BETWEEN_RUNS = ("build",)


@dataclasses.dataclass(frozen=True)
class Options:
    work: str
    jobs: int
    asked: limits.Asked
    expected: Dict[str, float]
    build: str  # where the programs are built: the work folder's build/, or --build-dir
    strict: bool = False  # the self-test's findings fail the run
    submissions: Tuple[str, ...] = ()  # globs: only the submissions they name are judged
    tests: Tuple[str, ...] = ()  # globs: only the tests they name are run
    rebuild: bool = False  # build everything afresh


class Pool:
    """A thread pool for runs; map_in_order keeps the order of its items."""

    def __init__(self, jobs: int) -> None:
        self.executor = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
        self.stopped = False

    def submit(self, work: Callable[..., Any], *arguments: Any) -> "concurrent.futures.Future[Any]":
        if self.stopped:  # a step still going beside the one that ended the run starts nothing more
            raise concurrent.futures.CancelledError()
        return self.executor.submit(work, *arguments)

    def stop(self) -> None:
        self.stopped = True

    def map_in_order(self, work: Callable[[Any], Any], items: List[Any]) -> List[Any]:
        return [f.result() for f in [self.submit(work, item) for item in items]]


@dataclasses.dataclass(frozen=True)
class Tools:
    """Everything built, and how it is run."""
    validators: validation.Validators
    checkers: List[build.Built]  # the output validators; none: the default comparison
    checker_limits: List[runner.Limits]
    protocol: protocols.Protocol
    scorer: scoring.Scorer
    submissions: Dict[str, build.Built]
    answers_by: Optional[build.Built]
    answer_validators: List[build.Built] = dataclasses.field(default_factory=list)


def _called(submission: Program, name: str) -> bool:
    """Whether NAME names the submission: its name with or without the folder, with or without the
    extension of a single file."""
    full = submission.name
    short = full.split("/", 1)[1] if "/" in full else full
    return name in (full, short) or name in (os.path.splitext(full)[0], os.path.splitext(short)[0])


def _globbed(name: str, patterns: Tuple[str, ...]) -> bool:
    short = name.split("/", 1)[1] if "/" in name else name
    return not patterns or any(fnmatch.fnmatchcase(name, p) or fnmatch.fnmatchcase(short, p) for p in patterns)


def expected_scores(pkg: Package, expect: List[Tuple[str, float]]) -> Dict[str, float]:
    expected: Dict[str, float] = {}
    unknown = []
    for name, score in expect:
        matches = [s.name for s in pkg.submissions if _called(s, name)]
        if len(matches) != 1:
            unknown.append(name)
        else:
            expected[matches[0]] = float(score)
    if unknown:
        raise SetupError("--expect names no single submission of the package: %s (the submissions: %s)"
                         % (", ".join(unknown), ", ".join(s.name for s in pkg.submissions)))
    return expected


def prepare_work(options: Options) -> None:
    """The work folder emptied (its build/ kept unless --rebuild), and a separate build folder made."""
    separate_build = options.build != os.path.join(options.work, "build")
    check_work_folder(options.work)
    if separate_build:
        check_work_folder(options.build)  # the same rule: only a folder the judge made is emptied
    keep = () if options.rebuild else KEPT_BETWEEN_RUNS
    fresh_work_folder(options.work, keep=keep)
    if separate_build:
        if options.rebuild or not os.path.isdir(options.build):
            fresh_work_folder(options.build)


def judge(pkg: Package, options: Options, console: Console) -> int:
    missing = build.tools_missing(_programs_to_build(pkg, options))
    if missing:
        raise SetupError(missing)
    pool = Pool(options.jobs)
    try:
        return _judge(pkg, options, pool, console)
    finally:
        # After an interrupt or a failure, no run that has not started yet is started.
        pool.executor.shutdown(wait=True, cancel_futures=True)


def _selected_submissions(pkg: Package, options: Options) -> List[Program]:
    return [s for s in pkg.submissions if _globbed(s.name, options.submissions)]


def _selected_tests(pkg: Package, options: Options) -> List[TestCase]:
    """The tests the globs name, by their whole name (secret/group1/03) or their last part (03)."""
    chosen = [t for t in pkg.tests() if not options.tests or any(
        fnmatch.fnmatchcase(t.name, p) or fnmatch.fnmatchcase(t.name.rsplit("/", 1)[-1], p) for p in options.tests)]
    if options.tests and not chosen:
        raise SetupError("--tests names no test of the package: %s" % ", ".join(options.tests))
    return chosen


def pruned(group: Group, names: set) -> Group:
    """The group with only the named tests, for a run of some of them."""
    items: List[Any] = []
    for item in group.items:
        if isinstance(item, Group):
            items.append(pruned(item, names))
        elif item.name in names:
            items.append(item)
    return dataclasses.replace(group, items=items)


def _judged_submissions(pkg: Package, options: Options) -> List[Program]:
    """The selected submissions, and the accepted ones whose times set the time limit."""
    chosen = _selected_submissions(pkg, options)
    if options.submissions and not chosen:
        raise SetupError("--submissions names no submission of the package: %s" % ", ".join(options.submissions))
    timing = _times_itself(pkg, options)
    return [s for s in pkg.submissions if s in chosen or (timing and _sets_time_limit(pkg, s))]


def _sets_time_limit(pkg: Package, submission: Program) -> bool:
    """Whether the submission's times give the time limit's lower bound: legacy, an accepted one;
    2025-09, one that a rule of submissions.yaml uses for it on some test."""
    if pkg.expectations is None:
        return submission.category == "accepted"
    return any(pkg.expectations.lower_bound(submission.name, t.name) for t in pkg.tests())


def _times_itself(pkg: Package, options: Options) -> bool:
    return options.asked.time_limit is None and pkg.fixed_time_limit is None


def _programs_to_build(pkg: Package, options: Options) -> List[Program]:
    tools = [p for p in pkg.input_validators + pkg.answer_validators + pkg.output_validators
             + [pkg.grader, pkg.valuer, pkg.answers_by] if p is not None]
    return tools + [s for s in _judged_submissions(pkg, options) if s not in tools]


def _judge(pkg: Package, options: Options, pool: Pool, console: Console) -> int:
    tests = _selected_tests(pkg, options)
    if options.tests:
        pkg = dataclasses.replace(pkg, data=pruned(pkg.data, {t.name for t in tests}))
    tools = build_all(pkg, options, tests, pool, console)
    report = Report(pkg, options.expected, options.strict, partial=bool(options.tests), console=console)
    runs = os.path.join(options.work, "runs")
    console.progress("validating the tests")
    # What does not wait for the tests' validity starts at once: the validation, the timing runs
    # (where the package has its answers) and the self-test, which runs beside them. The timing
    # runs are thrown away if a test turns out not to be valid.
    validating = [pool.submit(validate_test, pkg, t, tools, runs) for t in tests]
    timing = start_timing(pkg, options, tools, tests, pool) if tools.answers_by is None else None
    beside = concurrent.futures.ThreadPoolExecutor(max_workers=1)
    try:
        testing = beside.submit(self_test, pkg, options, tools, tests, pool, report) \
            if tools.answers_by is None else None
        invalid = [r for r in (f.result() for f in validating) if r]
        if invalid:
            # Nothing more runs: the timing runs and the self-test beside them are stopped where
            # they are (a run of up to the provisional limit need not be waited for) and removed.
            pool.stop()
            runner.stop_all()
            started = timing or StartedTiming([], {})
            for submission in started.accepted:
                _drop_runs(submission, [started.futures[submission.name, t.name] for t in tests], tests, options)
            console.done()
            return report.print_invalid(invalid, len(tests))
        if tools.answers_by is not None:
            console.progress("answering the tests")
            pool.map_in_order(functools.partial(answer, pkg, options, tools.answers_by), tests)
            timing = start_timing(pkg, options, tools, tests, pool)
            testing = beside.submit(self_test, pkg, options, tools, tests, pool, report)
        if pkg.validation_cases or any(t.config.get("output") for t in tests):
            console.progress("checking the validators on the validation test cases")
            report.validation_failures = [f for f in pool.map_in_order(
                functools.partial(check_validation_case, pkg, tools, runs), validation_cases(pkg, tests)) if f]
        console.progress("self-testing the validators")
        assert testing is not None
        testing.result()
    except BaseException:
        pool.stop()  # an interrupt or a failure: the self-test beside starts no more trials
        raise
    finally:
        beside.shutdown(wait=True, cancel_futures=True)
    seconds, source, made = time_limit(pkg, options, tools, tests, timing, console)
    report.time_limit, report.time_limit_source = seconds, source
    report.lines = judge_submissions(pkg, options, tools, tests, seconds, made, pool, console)
    console.done()
    return report.print_all()


def validate_test(pkg: Package, test: TestCase, tools: Tools, runs: str) -> Optional[str]:
    """None when the input validators accept the test and the answer validators its answer,
    else the refusal's line."""
    refusal = validation.validate(test, tools.validators, runs)
    if refusal is not None:
        return refusal
    checking = limits.validation(pkg.limits)
    for built in tools.answer_validators:
        assert built.command is not None
        folder = os.path.join(runs, "validation", "answers", built.program.name, test.name.replace("/", os.sep))
        os.makedirs(folder, exist_ok=True)
        # As BAPCtools runs one: `validator input [args] < answer`, exit 42 for a valid answer.
        flags = [str(a) for a in test.config.get("answer_validator_args") or []]  # type: ignore[attr-defined]
        outcome = runner.run(runner.Request(
            command=built.command + [test.input] + flags, cwd=folder, stdin=test.answer,
            limits=limits.without_memory_limit_if(built.program.no_memory_limit, checking),
            stdout=os.path.join(folder, "stdout"), stderr=os.path.join(folder, "stderr")))
        if outcome.start_error is not None:
            raise JudgeFault("answer validator %s could not be started: %s" % (built.program.name, outcome.start_error))
        if protocols.of("icpc").input_valid(outcome):
            verdicts.write_record(folder, outcome, "valid")
            continue
        verdicts.write_record(folder, outcome, "refused")
        said = (verdicts.tail(os.path.join(folder, "stdout"), 300) + verdicts.tail(os.path.join(folder, "stderr"), 300))
        return "answer of test %s is not valid: %s says %s%s (see %s)" % (
            test.name, built.program.name, outcome.status_text(),
            ": " + " ".join(said.decode(errors="replace").split()) if said.strip() else "", folder)
    return None


def validation_cases(pkg: Package, tests: List[TestCase]) -> List[Tuple[str, TestCase]]:
    """(what the validators must say, the case): data/invalid_input's inputs refused, the outputs
    of data/invalid_output refused and of data/valid_output accepted, and so the .out of a judged
    test (the format: it "must pass validation"), as BAPCtools checks them."""
    cases = []
    for case in pkg.validation_cases:
        kind = case.name.split("/", 1)[0]
        cases.append(("refused input" if kind == "invalid_input" else
                      "refused output" if kind == "invalid_output" else "accepted output", case))
    # An interactive problem's .out is no output (the format checks it only for the others).
    return cases + [("accepted output", t) for t in tests
                    if t.config.get("output") and not (pkg.interactive or pkg.multi_pass)]


def check_validation_case(pkg: Package, tools: Tools, runs: str, case: Tuple[str, TestCase]) -> Optional[str]:
    """None when the validators say of the case what they must, else the line that says why not."""
    must, test = case
    where = "data/%s" % test.name
    judged = test.name.startswith(("sample/", "secret/"))  # its input is validated with the tests
    refusal = None if judged else validation.validate(test, tools.validators, runs)
    if must == "refused input":
        return None if refusal is not None else "%s.in: every input validator accepts it, but it is invalid input" % where
    if refusal is not None:
        return "%s.in: its input must be valid: %s" % (where, refusal)
    output = str(test.config["output"])
    folder = os.path.join(runs, "validation", "output", test.name.replace("/", os.sep))
    os.makedirs(folder, exist_ok=True)
    checked = checker_for(pkg, tools)(test, output, folder)
    got, shown = checked.verdict.verdict, shown_path(folder)
    said = str(checked.verdict) + (": " + " ".join(checked.message.split())[:100] if checked.message else "")
    if got is Verdict.JE:
        return "%s.out: the output validator failed on it: %s (see %s)" % (where, said, shown)
    if must == "accepted output" and got is not Verdict.AC:
        return "%s.out: the output validator says %s, but it is valid output (see %s)" % (where, said, shown)
    if must == "refused output" and got is Verdict.AC:
        return "%s.out: the output validator accepts it, but it is invalid output (see %s)" % (where, shown)
    return None


def build_all(pkg: Package, options: Options, tests: List[TestCase], pool: Pool, console: Console) -> Tools:
    console.progress("building the programs")
    compile_limits = limits.compilation(pkg.limits)
    programs = _programs_to_build(pkg, options)

    def one(program: Program) -> build.Built:
        if program.language == PREBUILT:
            return build.Built(program, [program.path], "")
        folder = os.path.join(options.build, program.kind, program.name.replace("/", os.sep))
        include = _include_folder(pkg, program) if program.kind == "submission" else None
        return build.build(program, folder, compile_limits, include)

    built = {p.kind + ":" + p.name: b for p, b in zip(programs, pool.map_in_order(one, programs))}
    made = [b for b in built.values() if b.program.language != PREBUILT]
    reused = sum(1 for b in made if getattr(b, "reused", False))
    if reused:
        console.note("built %d program%s, reused %d unchanged since the last run (--rebuild builds all)" % (
            len(made) - reused, "" if len(made) - reused == 1 else "s", reused))
    failed = [b for b in built.values() if b.command is None and b.program.kind != "submission"]
    if failed:
        console.done()
        raise SetupError("\n".join("%s %s did not build: %s" % (b.program.kind.replace("_", " "), b.program.name, b.log)
                                   for b in failed))
    validating = limits.validation(pkg.limits)
    checking = limits.checker(pkg.limits, options.asked)
    protocol = protocols.of(pkg.protocol)
    input_validators = [built["input_validator:" + p.name] for p in pkg.input_validators]
    checkers = [built["output_validator:" + p.name] for p in pkg.output_validators]
    return Tools(
        validation.Validators(input_validators, protocol,
                              [limits.without_memory_limit_if(b.program.no_memory_limit, validating) for b in input_validators]),
        checkers, [limits.without_memory_limit_if(b.program.no_memory_limit, checking) for b in checkers], protocol,
        _scorer(pkg, options, built, tests, validating),
        {p.name: built["submission:" + p.name] for p in _judged_submissions(pkg, options)},
        built["submission:" + pkg.answers_by.name] if pkg.answers_by else None,
        [built["answer_validator:" + p.name] for p in pkg.answer_validators])


def _include_folder(pkg: Package, program: Program) -> str:
    """include/<language>/; in 2025-09 include/default/ where the language has none."""
    own = os.path.join(pkg.root, "include", program.language)
    if pkg.format == "legacy" or os.path.isdir(own):
        return own
    return os.path.join(pkg.root, "include", "default")


def _scorer(pkg: Package, options: Options, built: Dict[str, build.Built], tests: List[TestCase],
            validating: runner.Limits) -> scoring.Scorer:
    if pkg.format != "legacy":
        return scoring.Aggregation(pkg)
    if pkg.valuer is not None:
        command = built["valuer:" + pkg.valuer.name].command
        assert command is not None
        return scoring.Valuer(command, tests, complete=not options.tests)
    grader = grade.Grader(built["grader:" + pkg.grader.name].command if pkg.grader else None,
                          os.path.join(options.work, "grading"), validating)
    return scoring.Graders(pkg, grader)


def submission_folder(options: Options, submission: Program) -> str:
    return os.path.join(options.work, "runs", submission.name.replace("/", os.sep))


def files_of(pkg: Package) -> Files:
    if pkg.io_files is None:
        return Files()
    return Files(pkg.io_files[0], pkg.io_files[1], streams=False)


def submission_limits(pkg: Package, options: Options, submission: Program, seconds: float) -> runner.Limits:
    return limits.submission(pkg.limits, options.asked, seconds, submission.no_memory_limit)


def checker_for(pkg: Package, tools: Tools) -> Callable[[TestCase, str, str], check.Check]:
    def checker(test: TestCase, output: str, folder: str) -> check.Check:
        flags = pkg.validator_flags + protocols.output_flags(test.config)
        if not tools.checkers:
            try:
                how = check.comparison_of(flags)
            except ValueError as error:
                return check.Check(Ruling(Verdict.JE, "default validator: %s" % error), "")
            return check.default_compare(output, test.answer, how)
        result = None
        for built, checker_limits in zip(tools.checkers, tools.checker_limits):
            assert built.command is not None
            result = tools.protocol.check(protocols.Checking(built.command, flags, checker_limits,
                                                             pkg.scoring and "score" in pkg.validation),
                                          test, output, folder)
            if result.verdict.verdict is not Verdict.AC:
                break
        assert result is not None
        return result if pkg.format == "legacy" else _with_multiplier(test, result, folder)
    return checker


def _with_multiplier(test: TestCase, result: check.Check, folder: str) -> check.Check:
    """2025-09: the validator's score_multiplier.txt, a share in [0, 1] of the test's maximum
    score, as its score; a judge error where the format makes it one."""
    path = os.path.join(folder, "feedback", "score_multiplier.txt")
    if not os.path.lexists(path) or test.name.startswith("sample/"):  # a sample's score is ignored
        return result

    def judge_error(why: str) -> check.Check:
        return check.Check(Ruling(Verdict.JE, why), result.message)
    if result.verdict.verdict is not Verdict.AC:
        return judge_error("the output validator wrote score_multiplier.txt, but did not accept the output")
    if result.score is not None:
        return judge_error("the output validator wrote both score.txt and score_multiplier.txt")
    top = test.config.get("test_max_score")
    if not isinstance(top, (int, float)):
        return judge_error("the output validator wrote score_multiplier.txt on a test of no bounded score "
                           "(a pass-fail group, an unbounded one, or a pass-fail problem)")
    try:
        share = check.read_score(path)
    except ValueError as error:
        return judge_error(str(error).replace("score.txt", "score_multiplier.txt"))
    if share is None or not 0 <= share <= 1:
        return judge_error("score_multiplier.txt holds %s, not a number from 0 to 1" % share)
    return dataclasses.replace(result, score=share * top)


def run_one(pkg: Package, options: Options, tools: Tools, submission: Program, test: TestCase,
            seconds: float) -> TestRun:
    built = tools.submissions[submission.name]
    assert built.command is not None
    folder = os.path.join(submission_folder(options, submission), test.name.replace("/", os.sep))
    run_limits = submission_limits(pkg, options, submission, seconds)
    if pkg.interactive:
        return interactive.run_test(submission, built.command, test, folder, run_limits, _interactor(pkg, tools, test))
    if pkg.multi_pass:
        talk = _interactor(pkg, tools, test)
        return multipass.run_test(submission, built.command, test, folder, run_limits,
                                  check.ValidatorRun(talk.command, talk.flags, talk.limits),
                                  int(pkg.limits.get("validation_passes", 2)), talk.custom_score)
    return run_test(submission, built.command, test, folder, run_limits, files_of(pkg), checker_for(pkg, tools))


def _interactor(pkg: Package, tools: Tools, test: TestCase) -> interactive.Interactor:
    built = tools.checkers[0]
    assert built.command is not None
    return interactive.Interactor(built.command, pkg.validator_flags + protocols.output_flags(test.config),
                                  tools.checker_limits[0], pkg.scoring and "score" in pkg.validation)


def answer(pkg: Package, options: Options, reference: build.Built, test: TestCase) -> None:
    """The reference's output on the test, kept as the test's answer."""
    seconds = options.asked.time_limit or pkg.fixed_time_limit or PROVISIONAL_SECONDS
    assert reference.command is not None
    make_answer(reference.program, reference.command, test,
                os.path.join(options.work, "runs", "answers", test.name.replace("/", os.sep)),
                submission_limits(pkg, options, reference.program, seconds), files_of(pkg))


def self_test(pkg: Package, options: Options, tools: Tools, tests: List[TestCase], pool: Pool,
              report: Report) -> None:
    """The validators tried on bad input and junk output: findings, warnings unless --strict."""
    scratch = os.path.join(options.work, "selftest")
    os.makedirs(scratch, exist_ok=True)
    try:
        _self_test(pkg, options, tools, tests, pool, report, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def _self_test(pkg: Package, options: Options, tools: Tools, tests: List[TestCase], pool: Pool, report: Report,
               scratch: str) -> None:
    findings = selftest.run([(t.name, functools.partial(_read, t.input)) for t in tests],
                            lambda path: validation.accepts(path, tools.validators, tests, scratch),
                            pool.map_in_order, scratch, batch=options.jobs)
    report.self_test_input = [str(f) for f in findings]
    if tools.checkers:  # the default comparison is the judge's own
        checker = checker_for(pkg, tools)

        def check_output(test_name: str, output: str) -> Ruling:
            test = next(t for t in tests if t.name == test_name)
            folder = os.path.join(scratch, "output", test_name.replace("/", os.sep), os.path.basename(output))
            os.makedirs(folder, exist_ok=True)
            return checker(test, output, folder).verdict

        report.self_test_output = selftest.output_findings([(t.name, t.answer) for t in tests], check_output,
                                                           scratch, pool.map_in_order,
                                                           interactive=pkg.interactive or pkg.multi_pass)


def _read(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


@dataclasses.dataclass(frozen=True)
class StartedTiming:
    accepted: List[Program]
    futures: Dict[Tuple[str, str], "concurrent.futures.Future[TestRun]"]


def start_timing(pkg: Package, options: Options, tools: Tools, tests: List[TestCase],
                 pool: Pool) -> Optional[StartedTiming]:
    """The accepted submissions' runs under the provisional limit, started, where the time limit
    is to come from them."""
    if not _times_itself(pkg, options):
        return None
    accepted = [s for s in pkg.submissions if _sets_time_limit(pkg, s) and s.name in tools.submissions
                and tools.submissions[s.name].command]
    return StartedTiming(accepted, {(s.name, t.name): pool.submit(run_one, pkg, options, tools, s, t,
                                                                  PROVISIONAL_SECONDS)
                                    for s in accepted for t in tests})


def time_limit(pkg: Package, options: Options, tools: Tools, tests: List[TestCase], timing: Optional[StartedTiming],
               console: Console) -> Tuple[float, str, Dict[str, Dict[str, TestRun]]]:
    """(seconds, where they come from, runs already made): the option, the package's .timelimit,
    or the slowest accepted submission's CPU time times time_multiplier, rounded up to whole
    seconds. Timing runs the accepted submissions under a provisional limit; the final runs take
    each of those that stands under the final limits in place of a run of their own. Without an
    accepted submission to time, the provisional limit stays (the reference tool, too, judges
    under its upper bound while it knows no accepted run)."""
    if options.asked.time_limit is not None:
        return options.asked.time_limit, "--time-limit", {}
    if pkg.fixed_time_limit is not None:
        return pkg.fixed_time_limit, pkg.fixed_time_source, {}
    if timing is None or not timing.accepted:
        return PROVISIONAL_SECONDS, "provisional: no accepted submission was run", {}
    console.progress("timing the accepted submissions")
    made = {s.name: {t.name: timing.futures[s.name, t.name].result() for t in tests} for s in timing.accepted}
    multiplier = float(pkg.limits["time_multiplier"])
    if pkg.expectations is None:
        slowest = max([0.0] + [r.cpu_seconds for runs in made.values() for r in runs.values()
                               if r.verdict.verdict is Verdict.AC])
        seconds = float(max(1, math.ceil(slowest * multiplier)))
        return seconds, "slowest accepted %.2f s x %g" % (slowest, multiplier), made
    # 2025-09: the slowest run that a rule uses for the lower bound, whatever its verdict but a
    # time limit (under the provisional limit it says no time); the smallest whole multiple of
    # time_resolution above it times ac_to_time_limit.
    slowest = max([0.0] + [r.cpu_seconds for name, runs in made.items() for test, r in runs.items()
                           if pkg.expectations.lower_bound(name, test)
                           and r.verdict.verdict not in (Verdict.TL, Verdict.JE)])
    step = pkg.time_resolution
    seconds = step * max(1, math.ceil(slowest * multiplier / step))
    return seconds, "slowest lower-bound run %.2f s x %g%s" % (
        slowest, multiplier, ", in steps of %g s" % step if step != 1.0 else ""), made


def _done(run: TestRun) -> "concurrent.futures.Future[TestRun]":
    future: "concurrent.futures.Future[TestRun]" = concurrent.futures.Future()
    future.set_result(run)
    return future


def judge_submissions(pkg: Package, options: Options, tools: Tools, tests: List[TestCase], seconds: float,
                      made: Dict[str, Dict[str, TestRun]], pool: Pool, console: Console) -> List[SubmissionLine]:
    """Every selected submission's line. The runs are started in the package's order; each
    submission is scored at once in a thread of its own, asking for its runs as the scorer needs
    them, so that the runs no verdict needs are dropped while they are still waiting."""
    chosen = _selected_submissions(pkg, options)
    runnable = [s for s in chosen if tools.submissions[s.name].command is not None]
    futures: Dict[Tuple[str, str], "concurrent.futures.Future[TestRun]"] = {}
    for submission in runnable:
        final_limits = submission_limits(pkg, options, submission, seconds)
        earlier = made.get(submission.name, {})
        for test in tests:
            reused = earlier.get(test.name)
            futures[submission.name, test.name] = _done(reused) \
                if reused is not None and reused.stands_under(final_limits) \
                else pool.submit(run_one, pkg, options, tools, submission, test, seconds)
    scorers = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(32, len(runnable))))
    try:
        scored = {s.name: scorers.submit(_score, s, tests, futures, tools, options, console) for s in runnable}
        lines = []
        for submission in chosen:
            built = tools.submissions[submission.name]
            if built.command is None:
                lines.append(SubmissionLine(submission, "CE", None, 0.0, None, built.log))
                continue
            console.progress("running " + submission.name)
            final, runs = scored[submission.name].result()
            lines.append(summarise(submission, final, runs))
        return lines
    finally:
        for future in futures.values():
            future.cancel()
        scorers.shutdown(wait=True, cancel_futures=True)


def _score(submission: Program, tests: List[TestCase], futures: Dict[Tuple[str, str], "concurrent.futures.Future[TestRun]"],
           tools: Tools, options: Options, console: Console) -> Tuple[grade.Result, List[TestRun]]:
    asked: Dict[str, TestRun] = {}

    def run_of(test: TestCase) -> TestRun:
        run = futures[submission.name, test.name].result()
        asked[test.name] = run
        console.tick("running " + submission.name, "test %d of %d" % (len(asked), len(tests)))
        return run

    final = tools.scorer.total(submission, run_of, submission_folder(options, submission))
    unused = [t for t in tests if t.name not in asked]
    _drop_runs(submission, [futures[submission.name, t.name] for t in unused], unused, options)
    return final, [asked[t.name] for t in tests if t.name in asked]


def _drop_runs(submission: Program, futures: List["concurrent.futures.Future[TestRun]"], tests: List[TestCase],
               options: Options) -> None:
    """The runs of these tests, which no verdict needs, stopped where they wait and left without a
    trace where they ran: every one waited for first (a run's own failure says nothing of a run no
    verdict needs), then the folders removed, a timing run's too, so that what is left does not
    depend on which of them had started."""
    for future in futures:
        future.cancel()
    for future in futures:
        if not future.cancelled():
            try:
                future.result()
            except Exception:  # noqa: BLE001 - a run no verdict needs
                pass
    top = submission_folder(options, submission)
    for test in tests:
        _remove_run(os.path.join(top, test.name.replace("/", os.sep)), top)


def _remove_run(folder: str, top: str) -> None:
    """A run that no verdict needs leaves no trace: its folder, and the folders of its groups
    that only it was in."""
    shutil.rmtree(folder, ignore_errors=True)
    parent = os.path.dirname(folder)
    while parent.startswith(top + os.sep):
        try:
            os.rmdir(parent)
        except OSError:
            return
        parent = os.path.dirname(parent)


def summarise(submission: Program, final: grade.Result, runs: List[TestRun]) -> SubmissionLine:
    """The submission's line: its score and verdict, the test that made it, and the first test (in
    the package's order) that it did not pass, which an accepted submission must not have even
    where the grading ignores it."""
    by_test = {r.test: r for r in runs}
    slowest = max((r.cpu_seconds for r in runs), default=0.0)
    cause = by_test.get(final.test) if final.test else None
    if final.verdict is not Verdict.AC and cause is None:
        cause = next((r for r in runs if r.verdict.verdict is final.verdict), None)
    shown = str(cause.verdict) if cause is not None and cause.verdict.verdict is final.verdict else final.verdict.code
    if final.verdict is Verdict.JE and cause is None and final.test:
        shown = "JE (%s)" % final.test
    first_failure = next((r for r in runs if r.verdict.verdict is not Verdict.AC), None)
    unstarted = next((r for r in runs if r.not_started), None)
    if unstarted is not None:  # whatever the grade, it stands on a run that the judge failed
        shown, cause = str(unstarted.verdict), unstarted
    return SubmissionLine(submission, shown, final.score, slowest, cause, "", group_scores=final.parts or {},
                          failed_test=cause.test if cause is not None else None,
                          first_failure=(first_failure.test, str(first_failure.verdict), first_failure.folder)
                          if first_failure else None,
                          not_started=[r.test for r in runs if r.not_started], runs=runs)

