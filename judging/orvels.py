"""The problem orvels as a package, from this project's own programs: the one description that
the judging run (judging/pipeline.py) judges and the export (judging/export.py) writes.

The 17 tests: 1, 2 and 13 to 17 from problem/tests/, 3 to 12 from "gen 3 1 1". The answers: the
output of orvels_kq, the reference. The four solutions with their folders and expected scores.
The validator and the checker speak the classic protocol (as ejudge runs them), and the valuer
scores each solution from ejudge-style records. A solution reads orvels.in and writes
orvels.out in its folder.
"""

import dataclasses
import os
import shutil
from typing import Dict, List

from judging import runner
from judging.errors import SetupError
from judging.package import LIMIT_DEFAULTS, PREBUILT, TESTDATA_DEFAULTS, Group, Package, Program, TestCase

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
TEST_COUNT = 17
HAND_WRITTEN_TESTS = [1, 2, 13, 14, 15, 16, 17]
GENERATOR_ARGS = ["3", "1", "1"]  # writes tests 3 to 12
GENERATED_TESTS = list(range(3, 13))
SAMPLE_TESTS = [1, 2]

REFERENCE = "orvels_kq"
# (name, folder, expected score), in the order they are judged and shown.
SOLUTION_TABLE = [
    ("orvels_kq", "accepted", 100),
    ("orvels_kq_int32", "partially_accepted", 30),
    ("orvels_kq_int64", "partially_accepted", 30),
    ("orvels_kq_int32_wa", "wrong_answer", 0),
]
EXPECTED_SCORES = {name: score for name, _, score in SOLUTION_TABLE}
SOLUTIONS = [name for name, _, _ in SOLUTION_TABLE]
FULL_SCORE = 100
TOOLS = ["gen", "validator", "checker", "valuer"]
TIME_LIMIT_SECONDS = 2.0  # per solution run, unless --time-limit says otherwise
CHECKER_TIME_LIMIT_SECONDS = 60.0  # per check, unless --checker-time-limit says otherwise
MEMORY_MIB = 2048
OUTPUT_MIB = 8
IO_FILES = ("orvels.in", "orvels.out")
TOOL_SECONDS = 60.0  # gen: the package's own, a cap only against a hang


@dataclasses.dataclass(frozen=True)
class Programs:
    paths: Dict[str, str]
    sanitized: Dict[str, bool]  # built with a sanitizer: no address-space limit, it reserves terabytes


def find_programs(bin_dir: str) -> Programs:
    paths = {}
    for name in TOOLS + SOLUTIONS:
        path = os.path.join(os.path.abspath(bin_dir), name)
        if not os.access(path, os.X_OK):
            raise SetupError("program not found: " + path)
        paths[name] = path
    return Programs(paths, {name: is_sanitized(path) for name, path in paths.items()})


def is_sanitized(path: str) -> bool:
    try:
        with open(path, "rb") as f:
            return b"__asan_init" in f.read()
    except OSError:
        return False


def hand_written_dir() -> str:
    return os.path.join(ROOT, "problem", "tests")


def _read(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def make_tests(gen: str, tests_dir: str, logs: str) -> None:
    """Tests 1 to 17 as files named by their number in tests_dir (made here); gen's streams in logs."""
    os.makedirs(tests_dir)
    for number in HAND_WRITTEN_TESTS:
        shutil.copyfile(os.path.join(hand_written_dir(), str(number)), os.path.join(tests_dir, str(number)))
    os.makedirs(logs, exist_ok=True)
    outcome = runner.run(runner.Request(
        command=[gen] + GENERATOR_ARGS, cwd=tests_dir, limits=runner.Limits(TOOL_SECONDS),
        stdout=os.path.join(logs, "stdout"), stderr=os.path.join(logs, "stderr")))
    missing = [n for n in GENERATED_TESTS if not os.path.isfile(os.path.join(tests_dir, str(n)))]
    if not outcome.ended_normally() or missing:
        said = _read(os.path.join(logs, "stdout")) + _read(os.path.join(logs, "stderr"))
        raise SetupError("gen %s failed (%s): %s" % (" ".join(GENERATOR_ARGS), outcome.status_text(),
                                                     said.decode(errors="replace").strip()))


def submission(programs: Programs, name: str) -> Program:
    folder = dict((n, f) for n, f, _ in SOLUTION_TABLE)[name]
    return Program("submission", name, programs.paths[name], PREBUILT, [], float(EXPECTED_SCORES[name]),
                   folder=folder, no_memory_limit=programs.sanitized[name])


def _tool(programs: Programs, kind: str, name: str) -> Program:
    """The validator, the checker and the valuer are the problem's own: no memory limit, as ejudge
    gives them none (and a wrapper around a sanitized one could not be told from the binary)."""
    return Program(kind, name, programs.paths[name], PREBUILT, [], no_memory_limit=True)


def package(programs: Programs, work: str) -> Package:
    """The package, its tests made in work/tests; its answers, work/answers, are made by the
    judging run from the reference's output."""
    tests_dir = os.path.join(work, "tests")
    make_tests(programs.paths["gen"], tests_dir, os.path.join(work, "runs", "gen"))
    config = dict(TESTDATA_DEFAULTS, on_reject="continue", range="0 %d" % FULL_SCORE)
    tests: List[object] = [TestCase(str(n), os.path.join(tests_dir, str(n)), os.path.join(work, "answers", str(n)),
                                    config) for n in range(1, TEST_COUNT + 1)]
    limits = dict(LIMIT_DEFAULTS, memory=MEMORY_MIB, output=OUTPUT_MIB, validation_time=CHECKER_TIME_LIMIT_SECONDS)
    solutions = [submission(programs, name) for name in SOLUTIONS]
    return Package(
        root=ROOT, name="orvels", scoring=True, validation=["custom"], validator_flags=[], objective="max",
        limits=limits, fixed_time_limit=TIME_LIMIT_SECONDS, data=Group("", config, tests),  # type: ignore[arg-type]
        input_validators=[_tool(programs, "input_validator", "validator")],
        output_validators=[_tool(programs, "output_validator", "checker")], grader=None, submissions=solutions,
        protocol="classic", valuer=_tool(programs, "valuer", "valuer"),
        answers_by=solutions[SOLUTIONS.index(REFERENCE)], io_files=IO_FILES, layout="grid")
