#!/usr/bin/env python3
"""The pure parts of a package run, as tables in-process: a group's score against its range,
which timing runs stand under the final limits, the self-test's reading of one test at a time,
and the report's claims on scores it cannot show as integers.

Usage: run_tables_test.py [--judge PATH --bin DIR --scratch DIR] (the arguments are not used).
Standard library only.
"""

import contextlib
import io
import os
import sys
import tempfile
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from judging import grade, runner, selftest, verdicts  # noqa: E402
from judging.package import Group, TestCase  # noqa: E402
from judging.report import Report, SubmissionLine  # noqa: E402
from judging.test_run import TestRun  # noqa: E402
from judging.verdicts import Verdict  # noqa: E402

NO_GRADER = grade.Grader(None, "", runner.Limits(wall_seconds=1.0))
DEFAULTS = {"on_reject": "continue", "grading": "default", "grader_flags": "", "accept_score": 1.0,
            "reject_score": 0.0, "range": "-inf +inf"}


def group(name, items, **config):
    return Group(name, dict(DEFAULTS, **config), items)


def test(name):
    return TestCase(name, "", "", {})


# (what, the data group, each test's score, the result as (verdict, score, reason))
GRADES = [
    ("a sum within the range", group("", [group("secret", [test("secret/1"), test("secret/2")])], range="0 100"),
     {"secret/1": 40.0, "secret/2": 60.0}, (Verdict.AC, 100.0, None)),
    ("a negative score", group("", [group("secret", [test("secret/1")])], range="0 100"),
     {"secret/1": -5.0}, (Verdict.JE, None, "score -5 on data is outside its range 0 100")),
    ("a huge score", group("", [group("secret", [test("secret/1")])], range="0 100"),
     {"secret/1": 1e308}, (Verdict.JE, None, "score 1e+308 on data is outside its range 0 100")),
    ("a subgroup's own range, inside the top one", group("", [
        group("secret", [group("secret/a", [test("secret/a/1")], range="0 40")])], range="0 100"),
     {"secret/a/1": 50.0}, (Verdict.JE, None, "score 50 on secret/a is outside its range 0 40")),
    ("an open range", group("", [group("secret", [test("secret/1")])], range="-inf +inf"),
     {"secret/1": -1e300}, (Verdict.AC, -1e300, None)),
]


def grades():
    failures = []
    for what, data, scores, want in GRADES:
        got = grade.grade(data, lambda t: grade.Result(Verdict.AC, scores[t.name], t.name), NO_GRADER, True)
        shown = (got.verdict, got.score, got.test if got.verdict is Verdict.JE else None)
        if shown != want:
            failures.append("grade, %s: want %r, got %r" % (what, want, shown))
    # A pass-fail problem has no scores to hold to a range.
    data = group("", [test("secret/1")], range="0 1")
    if grade.grade(data, lambda t: grade.Result(Verdict.AC, 5.0, t.name), NO_GRADER, False).verdict is not Verdict.AC:
        failures.append("grade: a pass-fail problem's score was held to a range")
    return failures


PROVISIONAL = runner.Limits(wall_seconds=121.0, cpu_seconds=60.0, memory_bytes=1 << 30, output_bytes=1 << 23)
FINAL = runner.Limits(wall_seconds=3.0, cpu_seconds=1.0, memory_bytes=1 << 30, output_bytes=1 << 23)


def timing_run(verdict="AC", cpu=0.2, wall=0.3, capped=False, limits=PROVISIONAL, not_started=False):
    outcome = runner.Outcome(0, None, cpu, wall, 1000, capped, None, [1, 2], 0)
    return TestRun("secret/1", verdicts.Ruling(Verdict[verdict]), None, cpu, "", outcome, limits, not_started)


# (what, timing run, whether it stands under FINAL)
REUSE = [
    ("within every final limit", timing_run(), True),
    ("a wrong answer within them", timing_run(verdict="WA"), True),
    ("past the final wall-clock cap", timing_run(wall=3.5), False),
    ("past the final CPU limit", timing_run(cpu=1.5, wall=1.6), False),
    ("killed at its own cap", timing_run(wall=121.0, capped=True), False),
    ("another memory limit", timing_run(limits=runner.Limits(121.0, 60.0, 1 << 29, 1 << 23)), False),
    ("another output limit", timing_run(limits=runner.Limits(121.0, 60.0, 1 << 30, 1 << 20)), False),
    ("not started", timing_run(verdict="JE", not_started=True), False),
]


def reuse():
    return ["reuse, %s: want %s" % (what, want) for what, run, want in REUSE if run.stands_under(FINAL) != want]


def self_test():
    """Each test is read when its turn comes and tried before the next is read; each kind of bad
    input is reported from the first test it gets through on, and not tried after that."""
    failures = []
    tests = [b"1 2\n", b"3 4\n", b"5 6\n", b"7 8\n"]
    alter = dict(selftest.ALTERATIONS)

    def altered(description, data):
        return selftest.altered(alter[description], data)
    # What the validators let through: three alterations of the first test, one of the second,
    # and one of the third that is found earlier.
    let_through = {altered("leading zeros added to integers", tests[0]), altered("CR LF line ends", tests[0]),
                   altered("the final line end removed", tests[0]), altered("line ends doubled", tests[1]),
                   altered("CR LF line ends", tests[2])}
    tries = [0]  # the junk's, then each test's from its reading on

    def reader(index):
        def read():
            tries.append(0)
            return tests[index]
        return read

    def accepts(path):
        tries[-1] += 1
        with open(path, "rb") as f:
            return f.read() in let_through

    with tempfile.TemporaryDirectory() as scratch:
        found = selftest.run([("t%d" % i, reader(i)) for i in range(len(tests))], accepts,
                             lambda work, items: [work(item) for item in items], scratch)
        if os.listdir(scratch):
            failures.append("self-test: trial files left behind: %s" % os.listdir(scratch))
    want = ["line ends doubled (from t1)", "leading zeros added to integers (from t0)", "CR LF line ends (from t0)",
            "the final line end removed (from t0)"]
    if [str(f).replace("the input validators accept an altered test: ", "") for f in found] != want:
        failures.append("self-test findings: %s" % [str(f) for f in found])
    if tries != [len(selftest.JUNK), 7, 4, 3, 3]:
        failures.append("self-test: trials between the readings %s, want [4, 7, 4, 3, 3]" % tries)
    return failures


def self_test_blocks():
    """An altered copy made block by block is the one made in one piece, and an alteration that
    changes nothing (CR LF line ends on a test that has them) is not tried."""
    failures = []
    line = b"12 -3 4.5e+7 0x1f 007\r\n" + b"9" * 300 + b" \n\n"
    data = line * 5000 + b"1 2"
    for description, pieces in selftest.ALTERATIONS:
        saved = selftest._BLOCK_BYTES
        try:
            selftest._BLOCK_BYTES = len(data)
            whole = selftest.altered(pieces, data)
            selftest._BLOCK_BYTES = 7
            blocks = selftest.altered(pieces, data)
        finally:
            selftest._BLOCK_BYTES = saved
        if whole != blocks:
            failures.append("self-test: %s differs when made in blocks" % description)
    tried = []

    def accepts(path):
        with open(path, "rb") as f:
            tried.append(f.read())
        return False

    with tempfile.TemporaryDirectory() as scratch:
        selftest.run([("crlf", lambda: b"1 2\r\n")], accepts, lambda work, items: [work(i) for i in items], scratch)
    if b"1 2\r\n" in tried or len(tried) != len(selftest.JUNK) + len(selftest.ALTERATIONS) - 1:
        failures.append("self-test: %d trials of a CR LF test, the test itself among them: %s" % (
            len(tried), b"1 2\r\n" in tried))
    return failures


def report_package(score_range, objective="max"):
    data = types.SimpleNamespace(config={"range": score_range})
    return types.SimpleNamespace(data=data, objective=objective, scoring=True, name="p", warnings=[],
                                 submissions=[], tests=lambda: [1, 2], layout="summary")


def accepted_line(score):
    submission = types.SimpleNamespace(category="accepted", name="accepted/a.py", expected_score=None)
    return SubmissionLine(submission, "AC", score, 0.1, None, "")


# (what, the top range, objective, the accepted submission's score, the problem reported)
CLAIMS = [
    ("the full score", "0 100", "max", 100.0, None),
    ("less than the full score", "0 100", "max", 30.0, "claims accepted, scored 30 of the full score 100"),
    ("an infinite score, which no range holds", "0 100", "max", float("inf"),
     "claims accepted, scored inf of the full score 100"),
    ("no full score without an upper end", "0 +inf", "max", 30.0, None),
    ("the lower end for objective min", "5 100", "min", 30.0, "claims accepted, scored 30 of the full score 5"),
]


def claims():
    failures = []
    for what, score_range, objective, score, want in CLAIMS:
        got = Report(report_package(score_range, objective), {}).problem_with(accepted_line(score))
        if got != want:
            failures.append("claims, %s: want %r, got %r" % (what, want, got))
    # A package none of whose submissions the judge can run still reports its tests' findings,
    # and fails for want of an accepted submission.
    report = Report(report_package("0 100"), {})
    report.time_limit, report.time_limit_source = 60.0, "provisional"
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        code = report.print_all()
    if code != 1 or "no submission to judge\n" not in printed.getvalue() or \
            "judging run FAILED: no submission in accepted/ was judged; the format asks for one\n" \
            not in printed.getvalue():
        failures.append("no submission: exit %d\n%s" % (code, printed.getvalue()))
    return failures


def main():
    failures = grades() + reuse() + self_test() + self_test_blocks() + claims()
    for failure in failures:
        print("FAILED: " + failure)
    total = len(GRADES) + 1 + len(REUSE) + 2 + len(CLAIMS) + 1
    print("%d passed, %d failed" % (total - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
