"""The judging run: of the problem orvels, or of any problem package in the legacy format.

  ./judge [PACKAGE_DIR] [--bin DIR | --build-dir DIR] [--work DIR] [-j N]
          [--time-limit S] [--checker-time-limit S] [--memory-limit MIB] [--output-limit MIB]
          [--expect NAME=SCORE] [--strict]
  ./judge --export DIR [--zip] [--format legacy|2025-09] [--pass-fail] [--bin DIR | --build-dir DIR]

Without PACKAGE_DIR: the orvels run. It builds the programs it needs in build/judge (or
--build-dir; configured when it has no build yet as a release build without the tests, so that a
compiler, CMake and Ninja are all it needs), makes the 17 tests, validates them, answers them with
orvels_kq, runs the four solutions on every test under the limits, checks every output with the
checker, scores each solution with the valuer from ejudge-style records and compares with the
expected scores. Standard output: the table of verdicts (tests as rows, solutions as columns),
then the scores; colours only on a terminal. Standard error: a progress line while it runs.
Exit codes: 0 when every test is valid, the reference is accepted on every test and every score
is as expected; 1 when any of that fails; 2 when the run cannot be carried out.

With PACKAGE_DIR: the package is read and checked, its validators, grader and submissions built,
every test validated (and the validators tried on junk and altered tests: warnings, failures with
--strict), every submission run on
every test, checked, graded, and compared with the verdict that its folder claims. Exit codes: 0
when every submission matches its folder, 1 when one does not or the package fails a check, 2 when
the run cannot be carried out (a build failure, a package that breaks the format's rules, a run
that the judge could not start, an impossible limit).

--export DIR writes the orvels package in the problem package format (with --zip also DIR.zip
beside it): in its legacy version, or with --format 2025-09 in that one, the scoring plan as the
format's own scoring; --pass-fail writes the variant with no scoring, for judges and tools that
know none (docs/export.md).

Every argument and folder is checked before anything is built. It writes only in the build folder
and the work folder (judge-work/ by default), and never empties a folder it did not make. No
process that a run starts outlives the run. Started by the ./judge entry, which installs what a
Debian machine lacks for it first. A fault of the judge itself ends the run with exit code 2 and
one line on standard error naming the file that holds its traceback (internal-error.txt in the
work folder, when the run has made it); never with 1, which means what the package holds.
"""

import argparse
import contextlib
import math
import os
import re
import sys
import tempfile
import traceback

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
sys.path[0] = ROOT  # the modules are imported as judging.*, never by their bare names

from judging import orvels, project_build, stopping  # noqa: E402
from judging.console import Console  # noqa: E402
from judging.errors import SetupError  # noqa: E402
from judging.work import WORK_MARKER, check_work_folder, fresh_work_folder, lock  # noqa: E402

MIB = 1 << 20
# The largest byte count that a resource limit takes here: the kernel's rlim_t is 64 bits, all
# ones meaning "no limit", and Python passes it on as a signed 64-bit number.
LARGEST_LIMIT_BYTES = (1 << 63) - 1
# The longest time limit taken: a run's wall-clock cap (a few times the limit) is waited for in
# milliseconds as a C int, which holds about 24 days.
LONGEST_SECONDS = 1000000.0


def positive_seconds(text):
    """A finite positive number of seconds, in ASCII digits only (float() would also take "nan",
    "inf", "1_0" and other scripts' digits)."""
    if re.fullmatch(r"([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?", text) is None:
        raise argparse.ArgumentTypeError("wants a finite positive number of seconds, not %r" % text)
    seconds = float(text)
    if not math.isfinite(seconds) or seconds <= 0:
        raise argparse.ArgumentTypeError("wants a finite positive number of seconds, not %r" % text)
    if seconds > LONGEST_SECONDS:
        raise argparse.ArgumentTypeError("wants at most %d seconds, not %r" % (LONGEST_SECONDS, text))
    return seconds


def positive_count(text):
    """A positive ASCII decimal integer (int() would also take "١" and "1_0")."""
    if re.fullmatch(r"[0-9]+", text) is None or int(text) <= 0:
        raise argparse.ArgumentTypeError("wants a positive decimal integer, not %r" % text)
    return int(text)


def mebibytes(text):
    """A positive count of MiB whose bytes a resource limit can hold (a larger one would make
    every run fail to start)."""
    count = positive_count(text)
    if count * MIB > LARGEST_LIMIT_BYTES:
        raise argparse.ArgumentTypeError("wants at most %d MiB (what a resource limit holds), not %r"
                                         % (LARGEST_LIMIT_BYTES // MIB, text))
    return count


def name_and_score(text):
    """NAME=SCORE with SCORE an ASCII decimal integer (str.isdigit() also takes "²")."""
    name, equals, score = text.partition("=")
    if not equals or not name or re.fullmatch(r"-?[0-9]+", score) is None:
        raise argparse.ArgumentTypeError("wants NAME=SCORE with SCORE a decimal integer, not %r" % text)
    return name, int(score)


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="judge", description="The judging run of the problem orvels, or of a "
                                     "problem package in the legacy format.")
    parser.add_argument("package", nargs="?", metavar="PACKAGE_DIR",
                        help="a problem package to judge (default: the orvels run)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--bin", help="folder of ready-built programs (nothing is built)")
    where.add_argument("--build-dir", default=None,
                       help="build folder to configure and build in (default: build/judge; for a package, "
                            "the work folder's build/)")
    parser.add_argument("--work", default=os.path.join(ROOT, "judge-work"),
                        help="work folder, emptied first (default: judge-work/)")
    parser.add_argument("-j", "--jobs", type=positive_count, default=os.cpu_count() or 1,
                        help="runs at once (default: the machine's cores); the output does not depend on it")
    parser.add_argument("--time-limit", type=positive_seconds, default=None,
                        help="CPU seconds per solution run (default: 2 for orvels; for a package its "
                             ".timelimit file, else the slowest accepted submission's time times the "
                             "package's time_multiplier)")
    parser.add_argument("--checker-time-limit", type=positive_seconds, default=None,
                        help="seconds per check; a check that overruns is a check failure (default: 60, or the "
                             "package's validation_time)")
    parser.add_argument("--memory-limit", type=mebibytes, default=None, metavar="MIB",
                        help="memory per solution run in MiB (default: 2048 for orvels; for a package its "
                             "own, else 1024 as the reference tool has it)")
    parser.add_argument("--output-limit", type=mebibytes, default=None, metavar="MIB",
                        help="output per solution run in MiB (default: 8, or the package's)")
    parser.add_argument("--expect", action="append", default=[], metavar="NAME=SCORE", type=name_and_score,
                        help="override the expected score of one solution or submission")
    parser.add_argument("--strict", action="store_true",
                        help="with PACKAGE_DIR: bad input that the input validators accept fails the run (without "
                             "it, the self-test's findings are warnings, as the reference tool has them)")
    parser.add_argument("--submissions", action="append", default=[], metavar="GLOB",
                        help="judge only the submissions the glob names (by name with or without their folder: "
                             "'accepted/*', '*.py'); may be given again")
    parser.add_argument("--tests", action="append", default=[], metavar="GLOB",
                        help="run only the tests the glob names (by name or last part: 'secret/group1/*', '03'); "
                             "scores are then not compared; may be given again")
    parser.add_argument("--rebuild", action="store_true",
                        help="with PACKAGE_DIR: build every program afresh (by default a program is built again "
                             "only when something that went into its build changed)")
    parser.add_argument("--export", metavar="DIR", help="write the orvels package in the problem package format to DIR")
    parser.add_argument("--zip", action="store_true", help="with --export: also write DIR.zip")
    parser.add_argument("--format", choices=("legacy", "2025-09"), default=None,
                        help="with --export: the format's version (default: legacy)")
    parser.add_argument("--pass-fail", action="store_true",
                        help="with --export: the pass-fail variant (the reference accepted, the other solutions "
                             "wrong answers, no scores)")
    args = parser.parse_args(argv)
    if args.export is not None and args.package is not None:
        parser.error("argument --export: not with PACKAGE_DIR")
    for given, option in ((args.zip, "--zip"), (args.format is not None, "--format"), (args.pass_fail, "--pass-fail")):
        if given and args.export is None:
            parser.error("argument %s: only with --export" % option)
    if args.package is None and args.export is None:
        args.expected = dict(orvels.EXPECTED_SCORES)
        for name, score in args.expect:
            if name not in args.expected:
                parser.error("argument --expect: NAME must be one of %s, not %r" % (", ".join(orvels.SOLUTIONS), name))
            args.expected[name] = score
    if args.package is not None and not os.path.isdir(args.package):
        parser.error("argument PACKAGE_DIR: not a folder: %r" % args.package)
    if args.package is not None and args.bin is not None:
        parser.error("argument --bin: a package's programs are built from its sources; --build-dir says where")
    if args.bin is not None and not os.path.isdir(args.bin):
        parser.error("argument --bin: not a folder: %r" % args.bin)
    return args


def orvels_programs(args, console):
    if args.bin:
        return orvels.find_programs(args.bin)
    build_dir = os.path.abspath(args.build_dir or os.path.join(ROOT, "build", "judge"))
    bin_dir = project_build.build_project(ROOT, build_dir, orvels.TOOLS + orvels.SOLUTIONS, console)
    return orvels.find_programs(bin_dir)


def options_of(args, expected, build):
    from judging import limits, pipeline
    return pipeline.Options(
        work=os.path.abspath(args.work), jobs=args.jobs,
        asked=limits.Asked(args.time_limit, args.checker_time_limit, args.memory_limit, args.output_limit),
        expected=expected, build=build, strict=args.strict, submissions=tuple(args.submissions),
        tests=tuple(args.tests), rebuild=args.rebuild)


def orvels_run(args, console):
    from judging import pipeline
    work = os.path.abspath(args.work)
    check_work_folder(work)
    held = lock(work)  # for the whole run: a second judge on the folder is refused, never emptied under it
    programs = orvels_programs(args, console)
    fresh_work_folder(work)
    console.progress("making the tests")
    pkg = orvels.package(programs, work)
    options = options_of(args, {name: float(score) for name, score in args.expected.items()},
                         os.path.join(work, "build"))
    with held:
        return pipeline.judge(pkg, options, console)


def package_run(args, console):
    from judging import package, pipeline
    console.progress("reading the package")
    pkg = package.read(args.package)
    work = os.path.abspath(args.work)
    build = os.path.abspath(args.build_dir) if args.build_dir else os.path.join(work, "build")
    options = options_of(args, pipeline.expected_scores(pkg, args.expect), build)
    check_work_folder(work)
    with contextlib.ExitStack() as held:
        held.enter_context(lock(work))
        if options.build != os.path.join(work, "build"):
            held.enter_context(lock(build))  # a build folder is emptied too, by --rebuild
        pipeline.prepare_work(options)
        return pipeline.judge(pkg, options, console)


def export_run(args, console):
    try:
        from judging import export
    except ImportError as error:
        raise SetupError("the export is not available in this checkout: %s" % error)
    dest = os.path.abspath(args.export)
    try:
        export.check_destination(dest, args.zip)  # before anything is built
        bin_dir = os.path.dirname(orvels_programs(args, console).paths[orvels.REFERENCE])
        console.progress("exporting the package")
        export.export_package(bin_dir, dest, args.zip, args.format or export.LEGACY, args.pass_fail)
    except export.ExportError as error:
        raise SetupError(str(error))
    finally:
        console.done()
    return 0


def write_internal_error(work, text):
    """The traceback's file: internal-error.txt in the work folder when it is the judge's own,
    else a new file in the system's temporary folder (a folder that is not the judge's is never
    written into)."""
    if work is not None and os.path.isfile(os.path.join(work, WORK_MARKER)):
        path = os.path.join(work, "internal-error.txt")
        with open(path, "w") as f:
            f.write(text)
        return path
    fd, path = tempfile.mkstemp(prefix="judge-internal-error-", suffix=".txt")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    return path


def internal_error(work, console):
    """Exit code 2 and one line on standard error for a fault of the judge itself."""
    console.done()
    error = sys.exc_info()[1]
    try:
        where = write_internal_error(work, traceback.format_exc())
        print("judge: internal error (%s); the traceback is in %s" % (type(error).__name__, where), file=sys.stderr)
    except OSError:
        print("judge: internal error (%s); the traceback could not be written" % type(error).__name__,
              file=sys.stderr)
    return 2


def main(argv):
    console = Console()
    work = None
    stopping.install()  # SIGINT and SIGTERM stop every run at once, then end the judge with 130 or 143
    try:
        args = parse_args(argv)
        work = os.path.abspath(args.work)
        if args.export is not None:
            return export_run(args, console)
        if args.package is not None:
            return package_run(args, console)
        return orvels_run(args, console)
    except (SetupError, OSError) as error:
        console.done()
        print("judge: " + str(error), file=sys.stderr)
        return 2
    except KeyboardInterrupt as stop:
        # The runs were stopped by their supervisors, which clean up before they end.
        console.done()
        print(stopping.message(stop), file=sys.stderr)
        return stopping.exit_code(stop)
    except Exception:
        return internal_error(work, console)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
