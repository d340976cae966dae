"""The problem orvels as a package in the ICPC problem package format: its legacy version, or
2025-09; each as the scoring problem it is, or as a pass-fail variant.

  export_package(bin_dir, dest, make_zip, version, pass_fail)
      (./judge --export DIR [--zip] [--format legacy|2025-09] [--pass-fail])
  python3 -m judging.export --bin DIR DEST [--zip] [--format legacy|2025-09] [--pass-fail]

Legacy: problem.yaml and the statement (problem_statement/problem.en.tex, and problem.html at the
top, the form DOMjudge shows); data/sample (tests 1-2) and data/secret (tests 3-17) as NN.in/NN.ans
in one test data group per group of the scoring plan (valuer/orvels_plan.hpp), each with its
testdata.yaml; the validator and the checker with the single-file library beside them, built by
the judge from source with the ICPC protocol; the plan as the custom grader; the four solutions as
submissions that read standard input and write standard output, generated from the same sources
as the programs. With make_zip also DEST.zip, the same tree with problem.yaml at the top of the
archive (the form DOMjudge imports).

2025-09: the same tests, programs and solutions, laid out as that version has them (statement/
with problem.en.tex and problem.en.md, output_validator/, the time limit in problem.yaml), and the
plan as the format's own scoring: each group's max_score and score_aggregation in its
test_group.yaml, a dependent group's require_pass on the groups it waits for, and the expected
scores in submissions/submissions.yaml; no grader. Its zip holds the folder itself, as the format
describes the archive. The single-file library beside its programs is written without the text
"rand()" (see spaced_rand_calls).

Pass-fail (either version): no scoring at all, for judges and tools that know none; the
reference in accepted/, the other solutions in wrong_answer/, no score annotations.

From bin_dir it runs only gen (tests 3-12) and orvels_kq (the answers); everything else comes
from the source tree. DEST must not exist, or be an earlier export, which it recognises by its
marker file and replaces whole; the same holds for DEST.zip, which must also be a regular file.
It never empties or overwrites anything else, and an export that fails, or that SIGINT, SIGTERM
or SIGHUP stops, leaves nothing behind; a stopped one ends with 128 + the signal's number.
Python 3 standard library only.
"""

import argparse
import contextlib
import dataclasses
import html
import os
import re
import shutil
import signal
import sys
import tempfile
import threading
import zipfile
from typing import Any, Dict, List, Optional

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import make_single_header  # noqa: E402  (scripts/ is not a package)

from judging import limits, orvels, verdicts  # noqa: E402
from judging.errors import SetupError  # noqa: E402
from judging.orvels import (CHECKER_TIME_LIMIT_SECONDS, EXPECTED_SCORES, REFERENCE, SAMPLE_TESTS,  # noqa: E402
                            SOLUTION_TABLE, TEST_COUNT, TIME_LIMIT_SECONDS)
from judging.package import LIMIT_DEFAULTS, PREBUILT, Program, TestCase  # noqa: E402
from judging.test_run import Files, make_answer  # noqa: E402

SUBMISSIONS: Dict[str, List[str]] = {}
for _name, _folder, _ in SOLUTION_TABLE:
    SUBMISSIONS.setdefault(_folder, []).append(_name)
PROBLEM_UUID = "5b0c7f1e-2d7a-4c3e-9a61-0e5f3c8d2b47"  # fixed: the same problem in every export
RIGHTS_OWNER = "the orvels package developers"

# The marker is a .gitignore, one of the two dot files the format's tools let stand in a package.
MARKER = ".gitignore"
MARKER_TEXT = "# Written by ./judge --export (the orvels judging package); a new export replaces this folder.\n"
PLAN_HEADER = os.path.join(ROOT, "valuer", "orvels_plan.hpp")
GROUP_ROW = re.compile(r"\{\s*(AllOrNothing|EvenSplit|PerTestList)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(-?\d+)\s*,\s*(\d+)\s*\}")
LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


LEGACY = "legacy"
CURRENT = "2025-09"
FORMATS = (LEGACY, CURRENT)


class ExportError(Exception):
    """The package cannot be written (a refused destination, a missing program, a failed step)."""


@dataclasses.dataclass(frozen=True)
class Variant:
    """Which package is written: the format's version, and whether it is the pass-fail variant."""
    version: str = LEGACY
    pass_fail: bool = False

    def __post_init__(self) -> None:
        if self.version not in FORMATS:
            raise ExportError("no such format version: %s (known: %s)" % (self.version, ", ".join(FORMATS)))


# ---------------------------------------------------------------------------------------------
# The tests and their answers, made as the judging run makes them
# ---------------------------------------------------------------------------------------------

def make_tests(gen, tests_dir):
    """Tests 1 to 17 as files named by their number, in tests_dir (made here)."""
    try:
        orvels.make_tests(gen, tests_dir, os.path.join(os.path.dirname(tests_dir), "gen"))
    except SetupError as error:
        raise ExportError(str(error))


def make_answer_of(reference, test_path, run_dir):
    """The reference's output for one test, run in run_dir (made, and left for the caller), under
    the judging run's limits."""
    # The reference is the project's own: no memory limit (a wrapper around a sanitized build
    # could not be told from the binary, and the sanitizer reserves terabytes).
    program = Program("submission", REFERENCE, reference, PREBUILT, [], no_memory_limit=True)
    answer = os.path.join(run_dir, "answer")
    asked = limits.Asked()
    run_limits = limits.submission(dict(LIMIT_DEFAULTS, memory=orvels.MEMORY_MIB, output=orvels.OUTPUT_MIB), asked,
                                   TIME_LIMIT_SECONDS, program.no_memory_limit)
    try:
        make_answer(program, [reference], TestCase(os.path.basename(test_path), test_path, answer, {}),
                    os.path.join(run_dir, "run"), run_limits, Files(*orvels.IO_FILES, streams=False))
    except SetupError as error:
        raise ExportError(str(error))
    with open(answer, "rb") as f:
        return f.read()


# ---------------------------------------------------------------------------------------------
# The scoring plan and the test data groups
# ---------------------------------------------------------------------------------------------

def read_plan():
    """The plan's groups as (kind, first, last, max score, dependent), in the order the valuer adds
    them, read from the one table that defines them."""
    with open(PLAN_HEADER, encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"orvelsGroups\s*\{\{(.*?)\}\};", text, re.S)
    rows = list(GROUP_ROW.finditer(table.group(1))) if table else []
    if table is None or not rows or GROUP_ROW.sub("", table.group(1)).strip(" \n,"):
        raise ExportError("cannot read the table orvelsGroups in " + os.path.relpath(PLAN_HEADER, ROOT))
    groups = [(m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5))) for m in rows]
    expected_first = 1
    for _, first, last, _, _ in groups:
        if first != expected_first or last < first:
            raise ExportError("the plan's groups do not split tests 1 to %d in order" % TEST_COUNT)
        expected_first = last + 1
    if expected_first != TEST_COUNT + 1:
        raise ExportError("the plan's groups do not split tests 1 to %d in order" % TEST_COUNT)
    return groups


def grading_levels(groups):
    """Every test data group of the package: (folder below data/, testdata.yaml text, tests).

    The samples are the plan's first group; the root takes the secret part's result alone
    (ignore_sample). That is the plan's total only while the sample group is worth nothing and is
    independent, so that it can neither add points nor help a dependent group reach its
    threshold; a plan where it is not cannot be exported this way and is refused."""
    sample = groups[0]
    if [sample[1], sample[2]] != [SAMPLE_TESTS[0], SAMPLE_TESTS[-1]] or sample[3] != 0 or sample[4] != 0:
        raise ExportError("the plan's first group must be the samples (tests 1-2), worth 0 and independent")
    total = sum(g[3] for g in groups)
    secret_groups = list(range(2, len(groups) + 1))
    levels = [
        ("", "on_reject: continue\ngrading: default\ngrader_flags: ignore_sample\nrange: 0 %d\n" % total, []),
        ("sample", "grading: custom\ngrader_flags: group 1\nrange: 0 0\n", list(range(sample[1], sample[2] + 1))),
        ("secret", "grading: custom\ngrader_flags: combine %s\nrange: 0 %d\n"
         % (" ".join(map(str, secret_groups)), total), []),
    ]
    for number in secret_groups:
        _, first, last, score, _ = groups[number - 1]
        levels.append(("secret/group%d" % number, "grading: custom\ngrader_flags: group %d\nrange: 0 %d\n"
                       % (number, score), list(range(first, last + 1))))
    return levels


def pass_fail_levels(groups):
    """The same folders as the scoring package, with no configuration: in a pass-fail problem a
    folder only orders its tests, so each test keeps its name in every variant."""
    levels = [("sample", None, list(range(SAMPLE_TESTS[0], SAMPLE_TESTS[-1] + 1)))]
    for number in range(2, len(groups) + 1):
        _, first, last, _, _ = groups[number - 1]
        levels.append(("secret/group%d" % number, None, list(range(first, last + 1))))
    return levels


def group_name(number: int) -> str:
    return "secret/group%d" % number


def current_levels(groups, threshold: int, dependencies_enabled: int):
    """The plan as 2025-09 scores it: (folder below data/, test_group.yaml text or None, tests).

    An all-or-nothing group is a pass-fail group worth its max_score; an even split is a sum
    group, each test worth max_score / N, which is the valuer's share only when N divides the
    group's score (the valuer gives the leftover points to the last tests). The valuer counts the
    dependent groups once the independent ones reach the threshold; require_pass says the same
    only when that threshold is reached by nothing but every scoring independent group passing,
    all of them pass-fail: the threshold is their sum and an independent even split is worth
    nothing. Any other plan is refused, as is one whose groups do not come in the order of their
    names (require_pass names earlier groups only, and groups are used in the order of names)."""
    sample = groups[0]
    if [sample[1], sample[2]] != [SAMPLE_TESTS[0], SAMPLE_TESTS[-1]] or sample[3] != 0 or sample[4] != 0:
        raise ExportError("the plan's first group must be the samples (tests 1-2), worth 0 and independent")
    total = sum(g[3] for g in groups)
    numbers = list(range(2, len(groups) + 1))
    if [group_name(n) for n in numbers] != sorted(group_name(n) for n in numbers):
        raise ExportError("the plan has more groups than 2025-09 can order by their names here")
    independent = [n for n in numbers if groups[n - 1][4] == 0]
    dependent = [n for n in numbers if groups[n - 1][4] == 1]
    if len(independent) + len(dependent) != len(numbers):
        raise ExportError("a group of the plan is neither dependent (1) nor independent (0)")
    require: List[str] = []
    if dependencies_enabled and dependent and threshold > 0:
        scoring = [n for n in independent if groups[n - 1][3] != 0]
        if any(groups[n - 1][0] != "AllOrNothing" for n in scoring) or \
                threshold != sum(groups[n - 1][3] for n in scoring):
            raise ExportError("the plan's dependency threshold (%d) is not that of every scoring independent "
                              "all-or-nothing group passing, which require_pass cannot say" % threshold)
        if any(n > min(dependent) for n in scoring):
            raise ExportError("a dependent group of the plan comes before a group it waits for")
        require = [group_name(n) for n in scoring]
    levels = [("sample", None, list(range(sample[1], sample[2] + 1))),
              ("secret", "max_score: %d\nscore_aggregation: sum\n" % total, [])]
    for number in numbers:
        kind, first, last, score, is_dependent = groups[number - 1]
        count = last - first + 1
        if kind == "AllOrNothing":
            config = "max_score: %d\nscore_aggregation: pass-fail\n" % score
        elif kind == "EvenSplit" and score % count == 0:
            config = "max_score: %d\nscore_aggregation: sum\n" % score
        else:
            raise ExportError("group %d of the plan (%s, %d points over %d tests) has no 2025-09 scoring that "
                              "gives the valuer's points" % (number, kind, score, count))
        if is_dependent and require:
            config += "require_pass:\n" + "".join("  - %s\n" % name for name in require)
        levels.append((group_name(number), config, list(range(first, last + 1))))
    return levels


def read_dependency_rule():
    """The plan's (threshold, whether dependent groups are enabled), from the same header."""
    text = read_text(PLAN_HEADER)
    values = {}
    for key in ("orvelsDependentGroupsEnabled", "orvelsDependencyThreshold"):
        match = re.search(r"\b%s\s*=\s*(-?\d+)\s*;" % key, text)
        if match is None:
            raise ExportError("cannot read %s in %s" % (key, os.path.relpath(PLAN_HEADER, ROOT)))
        values[key] = int(match.group(1))
    return values["orvelsDependencyThreshold"], values["orvelsDependentGroupsEnabled"]


def levels_of(variant):
    groups = read_plan()
    if variant.pass_fail:
        return pass_fail_levels(groups)
    if variant.version == LEGACY:
        return grading_levels(groups)
    return current_levels(groups, *read_dependency_rule())


# ---------------------------------------------------------------------------------------------
# Programs as the judge compiles them
# ---------------------------------------------------------------------------------------------

def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def self_contained_source(path, macros, note=""):
    """One source with the headers it includes from its own folder inlined, once each, after the
    given macro definitions: a submission must be a single file."""
    folder = os.path.dirname(path)
    inlined = set()

    def expand(file_path):
        out = []
        for line in read_text(file_path).splitlines(keepends=True):
            include = LOCAL_INCLUDE.match(line)
            if re.match(r"^\s*#\s*pragma\s+once\b", line):
                continue
            if include and os.path.isfile(os.path.join(folder, include.group(1))):
                if include.group(1) not in inlined:
                    inlined.add(include.group(1))
                    out.append(expand(os.path.join(folder, include.group(1))))
                continue
            out.append(line)
        return "".join(out)

    definitions = "".join("#define %s\n" % macro for macro in macros)
    return ("// Generated by ./judge --export from %s: standard input and output, nothing to include.\n"
            % os.path.relpath(path, ROOT) + note + definitions + expand(path))


def local_closure(path):
    """A program's sources: the file, the headers it includes from its folder, and each such
    header's own .cpp, transitively."""
    folder = os.path.dirname(path)
    seen = []
    pending = [os.path.basename(path)]
    while pending:
        name = pending.pop(0)
        if name in seen:
            continue
        seen.append(name)
        for line in read_text(os.path.join(folder, name)).splitlines():
            include = LOCAL_INCLUDE.match(line)
            if include and os.path.isfile(os.path.join(folder, include.group(1))):
                pending.append(include.group(1))
        stem, ext = os.path.splitext(name)
        if ext == ".hpp" and os.path.isfile(os.path.join(folder, stem + ".cpp")):
            pending.append(stem + ".cpp")
    return seen


def library_version():
    match = re.search(r"project\(\s*vorplex\s+VERSION\s+([0-9.]+)", read_text(os.path.join(ROOT, "CMakeLists.txt")))
    return match.group(1) if match else None


RAND_CALL = "rand()"


def spaced_rand_calls(header: str) -> str:
    """The single-file library with no "rand()" in its text, which BAPCtools warns about in any
    validator source, and the same program to the compiler: "rand( )" in code (a macro's empty
    parameter list, a call), and "rand(" ")" in a string literal, which the compiler joins back
    into the same bytes. Refused where the text is one this cannot rewrite (a raw string)."""
    out = []
    for number, line in enumerate(header.splitlines(keepends=True), 1):
        if RAND_CALL not in line:
            out.append(line)
            continue
        if re.search(r'R"', line):
            raise ExportError("the single-file library's line %d names rand() in a raw string" % number)
        pieces = []
        quote = None
        i = 0
        while i < len(line):
            char = line[i]
            if line.startswith(RAND_CALL, i) and quote != "'":
                pieces.append('rand(" ")' if quote == '"' else "rand( )")
                i += len(RAND_CALL)
                continue
            if quote is None and line.startswith("//", i):
                pieces.append(line[i:].replace(RAND_CALL, "rand( )"))
                break
            if quote is not None and char == "\\":
                pieces.append(line[i:i + 2])
                i += 2
                continue
            if char in "\"'":
                quote = None if quote == char else (char if quote is None else quote)
            pieces.append(char)
            i += 1
        out.append("".join(pieces))
    return "".join(out)


def write_vorplex_program(source, folder, single_header):
    """A program written on vorplex, as the format's judges build it: the source with the ICPC
    protocol chosen before the library, which it includes from beside itself."""
    text = read_text(source)
    text, count = re.subn(r"^(\s*#\s*include\s*)<vorplex>", r'\1"vorplex"', text, flags=re.M)
    if count != 1:
        raise ExportError("%s does not include <vorplex> once" % os.path.relpath(source, ROOT))
    write_text(os.path.join(folder, os.path.basename(source)),
               "// Generated by ./judge --export from %s: the ICPC protocol, the single-file library beside it.\n"
               "#define VORPLEX_PROTOCOL_ICPC\n" % os.path.relpath(source, ROOT) + text)
    write_text(os.path.join(folder, "vorplex"), single_header)


# ---------------------------------------------------------------------------------------------
# The package
# ---------------------------------------------------------------------------------------------

def problem_yaml(variant=Variant()):
    """problem.yaml of the variant; the legacy scoring one as it has always been written."""
    if variant.version == CURRENT:
        return ("problem_format_version: %s\n"
                "type: %s\n"
                "name:\n"
                "  en: orvels\n"
                "uuid: %s\n"
                "license: permission\n"
                "rights_owner: %s\n"
                "limits:\n"
                "  time_limit: %s\n"
                "  validation_time: %d\n" % (CURRENT, "pass-fail" if variant.pass_fail else "scoring", PROBLEM_UUID,
                                              RIGHTS_OWNER, TIME_LIMIT_SECONDS, CHECKER_TIME_LIMIT_SECONDS))
    if variant.pass_fail:
        return ("name: orvels\n"
                "validation: custom\n"
                "uuid: %s\n"
                "license: permission\n"
                "rights_owner: %s\n"
                "limits:\n"
                "  validation_time: %d\n" % (PROBLEM_UUID, RIGHTS_OWNER, CHECKER_TIME_LIMIT_SECONDS))
    return ("name: orvels\n"
            "type: scoring\n"
            "validation: custom\n"
            "uuid: %s\n"
            "license: permission\n"
            "rights_owner: %s\n"
            "grading:\n"
            "  show_test_data_groups: true\n"
            "limits:\n"
            "  validation_time: %d\n" % (PROBLEM_UUID, RIGHTS_OWNER, CHECKER_TIME_LIMIT_SECONDS))


STATEMENT = r"""\problemname{orvels}

You are given an integer $k$ and $k$ integers $a_0, a_1, \ldots, a_{k-1}$. Let
$W = a_0 \cdot 2^0 + a_1 \cdot 2^1 + \cdots + a_{k-1} \cdot 2^{k-1}$. Find the two ends of the range
of integers whose distance from $2W$ is at most $2^k - 1$, the lower end raised to $0$ where it
would be negative: $\max(0, 2W - (2^k - 1))$ and $2W + (2^k - 1)$.

\section*{Input}
The first line holds $k$ ($1 \le k \le 1000$). The second line holds $a_0, \ldots, a_{k-1}$
($0 \le a_i \le 1000$), separated by single spaces.

\section*{Output}
Two lines: $\max(0, 2W - (2^k - 1))$ on the first and $2W + (2^k - 1)$ on the second, in decimal.

\section*{Scoring}
Tests 1 and 2 are the samples and are worth nothing. Tests 3 to 7 are worth 30 points together and
tests 8 to 12 another 30, each part only when all of its tests pass. Tests 13 to 17 are worth 8
points each, counted only when tests 3 to 12 all pass.
"""


# The statement's TeX is the one source of the other forms: a paragraph's text with $...$ math,
# and the few commands below. Anything else is refused rather than shown wrong.
MATH_SYMBOLS = {r"\le": "\u2264", r"\ge": "\u2265", r"\ldots": "\u2026", r"\cdots": "\u22ef", r"\cdot": "\u00b7",
                r"\max": "max", r"\min": "min"}
SECTION = re.compile(r"^\\section\*\{([^{}]*)\}$")
PROBLEM_NAME = re.compile(r"^\\problemname\{([^{}]*)\}$")


def statement_of(variant):
    """The statement's TeX; a pass-fail variant leaves out the scoring section, which says what
    its judge does not do."""
    if not variant.pass_fail:
        return STATEMENT
    text, count = re.subn(r"\\section\*\{Scoring\}\n.*?(?=\\section|\Z)", "", STATEMENT, flags=re.S)
    if count != 1:
        raise ExportError("the statement has no one scoring section to leave out")
    return text


def statement_blocks(text):
    """The statement as ("title" | "section" | "paragraph", text) blocks."""
    blocks = []
    for chunk in re.split(r"\n\s*\n", text.strip()):
        lines = chunk.splitlines()
        while lines:
            heading = PROBLEM_NAME.match(lines[0]) or SECTION.match(lines[0])
            if heading is None:
                break
            blocks.append(("title" if lines[0].startswith("\\problemname") else "section", heading.group(1)))
            lines = lines[1:]
        if lines:
            blocks.append(("paragraph", " ".join(line.strip() for line in lines)))
    return blocks


def math_html(math):
    """Inline TeX math as HTML: the symbols above, sub- and superscripts of a token or a {...}."""
    out = []
    i = 0
    while i < len(math):
        command = re.match(r"\\[a-zA-Z]+", math[i:])
        if command:
            if command.group(0) not in MATH_SYMBOLS:
                raise ExportError("the statement's math uses %s, which the HTML form cannot show" % command.group(0))
            out.append(MATH_SYMBOLS[command.group(0)])
            i += len(command.group(0))
        elif math[i] in "_^":
            argument = re.match(r"\{([^{}]*)\}|([A-Za-z0-9])", math[i + 1:])
            if argument is None:
                raise ExportError("the statement's math has a %s without an argument" % math[i])
            tag = "sub" if math[i] == "_" else "sup"
            out.append("<%s>%s</%s>" % (tag, math_html(argument.group(1) or argument.group(2)), tag))
            i += 1 + len(argument.group(0))
        elif math[i] in "{}\\":
            raise ExportError("the statement's math has a %s that the HTML form cannot show" % math[i])
        else:
            out.append(html.escape(math[i]))
            i += 1
    return "".join(out)


def text_html(text):
    parts = text.split("$")
    if len(parts) % 2 == 0:
        raise ExportError("the statement has an unclosed $")
    out = []
    for i, part in enumerate(parts):
        if i % 2:
            out.append("<i>%s</i>" % math_html(part))
        elif "\\" in part or "{" in part:
            raise ExportError("the statement's text has a command the HTML form cannot show: %s" % part.strip())
        else:
            out.append(html.escape(part))
    return "".join(out)


def statement_html(tex):
    """The statement as one HTML page (DOMjudge shows problem.html as it is, with no TeX)."""
    body = []
    title = "orvels"
    for kind, text in statement_blocks(tex):
        if kind == "title":
            title = text
            body.append("<h1>%s</h1>" % html.escape(text))
        elif kind == "section":
            body.append("<h2>%s</h2>" % html.escape(text))
        else:
            body.append("<p>%s</p>" % text_html(text))
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>%s</title>\n</head>\n'
            "<body>\n%s\n</body>\n</html>\n" % (html.escape(title), "\n".join(body)))


def statement_markdown(tex):
    """The statement as 2025-09 Markdown: no problem name (the judge shows it), $...$ math kept."""
    out = []
    for kind, text in statement_blocks(tex):
        if kind == "section":
            out.append("## %s" % text)
        elif kind == "paragraph":
            # The math is MathJax's to show; a command outside it would be shown as it stands.
            if any("\\" in part for part in text.split("$")[::2]):
                raise ExportError("the statement's text has a command its Markdown form cannot keep: %s" % text)
            out.append(text)
    return "\n\n".join(out) + "\n"


def write_data(package, levels, programs, scratch, config_name="testdata.yaml"):
    tests_dir = os.path.join(scratch, "tests")
    make_tests(programs["gen"], tests_dir)
    for folder, config, tests in levels:
        where = os.path.join(package, "data", folder)
        os.makedirs(where, exist_ok=True)
        if config is not None:
            write_text(os.path.join(where, config_name), config)
        for number in tests:
            test = os.path.join(tests_dir, str(number))
            shutil.copyfile(test, os.path.join(where, "%02d.in" % number))
            answer = make_answer_of(programs[REFERENCE], test, os.path.join(scratch, "answers", str(number)))
            with open(os.path.join(where, "%02d.ans" % number), "wb") as f:
                f.write(answer)


def expected_score_line(score):
    """DOMjudge reads what follows the marker as the expected score when it is a bare number, and
    as an expected verdict otherwise: nothing may follow the number."""
    return "// @EXPECTED_SCORE@: %d\n" % score


def submission_folder(variant, folder):
    return "wrong_answer" if variant.pass_fail and folder != "accepted" else folder


def submissions_yaml():
    """Every solution's expected score, the 2025-09 way; the folders' own verdict rules stand."""
    return "".join("%s/%s.cpp:\n  score: %d\n" % (folder, name, score) for name, folder, score in SOLUTION_TABLE)


def write_programs(package, variant=Variant()):
    version = library_version()
    try:
        single_header = make_single_header.make_single_header(os.path.join(ROOT, "vorplex"), version)
    except make_single_header.SingleHeaderError as error:
        raise ExportError("the single-file library: %s" % error)
    checker_dir = os.path.join(package, "output_validators", "checker")
    if variant.version == CURRENT:
        single_header = spaced_rand_calls(single_header)
        checker_dir = os.path.join(package, "output_validator")
    write_vorplex_program(os.path.join(ROOT, "problem", "validator.cpp"),
                          os.path.join(package, "input_validators", "validator"), single_header)
    write_vorplex_program(os.path.join(ROOT, "problem", "checker.cpp"), checker_dir, single_header)
    if variant.version == LEGACY and not variant.pass_fail:
        # The grader is a folder of the valuer's own sources, which the judge compiles together.
        grader_dir = os.path.join(package, "graders", "grader")
        os.makedirs(grader_dir)
        for name in local_closure(os.path.join(ROOT, "valuer", "grader.cpp")):
            shutil.copyfile(os.path.join(ROOT, "valuer", name), os.path.join(grader_dir, name))
    for folder, names in SUBMISSIONS.items():
        for name in names:
            # DOMjudge 8.3 and 9.0 take any score annotation in a pass-fail problem for an expected verdict.
            note = "" if variant.pass_fail else expected_score_line(EXPECTED_SCORES[name])
            source = self_contained_source(os.path.join(ROOT, "solutions", name + ".cpp"), ["ORVELS_STANDARD_STREAMS"],
                                           note)
            write_text(os.path.join(package, "submissions", submission_folder(variant, folder), name + ".cpp"), source)
    if variant.version == CURRENT and not variant.pass_fail:
        write_text(os.path.join(package, "submissions", "submissions.yaml"), submissions_yaml())


def write_package(package, programs, scratch, variant=Variant()):
    levels = levels_of(variant)
    write_text(os.path.join(package, MARKER), MARKER_TEXT)
    write_text(os.path.join(package, "problem.yaml"), problem_yaml(variant))
    statement = statement_of(variant)
    if variant.version == LEGACY:
        write_text(os.path.join(package, ".timelimit"), "%d\n" % TIME_LIMIT_SECONDS)
        write_text(os.path.join(package, "problem_statement", "problem.en.tex"), statement)
        # DOMjudge shows a statement of problem.pdf, .html or .txt at the package's top; it reads no TeX.
        write_text(os.path.join(package, "problem.html"), statement_html(statement))
        write_data(package, levels, programs, scratch)
    else:
        write_text(os.path.join(package, "statement", "problem.en.tex"), statement)
        write_text(os.path.join(package, "statement", "problem.en.md"), statement_markdown(statement))
        write_data(package, levels, programs, scratch, "test_group.yaml")
    write_programs(package, variant)


def write_zip(package, zip_path, top=""):
    """The tree with its files at the top of the archive (or below the folder top), in a fixed
    order and with fixed times, so that the same package gives the same bytes."""
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
        for folder, dirs, files in os.walk(package):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(folder, name)
                entry = zipfile.ZipInfo(os.path.join(top, os.path.relpath(path, package)),
                                        date_time=(2026, 1, 1, 0, 0, 0))
                entry.external_attr = 0o644 << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(entry, f.read())


def open_regular_file(path):
    """path opened for reading when it is a regular file and not a link, else None. The open
    never waits: a FIFO put in place of the file between a check and the open is refused too."""
    try:
        return verdicts.open_regular(path)
    except OSError:
        return None


def is_earlier_export(path):
    if not os.path.isdir(path) or os.path.islink(path):
        return False
    marker = open_regular_file(os.path.join(path, MARKER))
    if marker is None:
        return False
    with marker:
        return marker.read(len(MARKER_TEXT) + 1) == MARKER_TEXT.encode("utf-8")


def is_earlier_zip(path):
    # Nothing but a regular file is opened (opening a FIFO waits for a writer, a device may act
    # on the open); the open cannot wait for one put in its place meanwhile either.
    archive_file = open_regular_file(path) if verdicts.regular_file(path) else None
    if archive_file is None:
        return False
    try:
        with archive_file, zipfile.ZipFile(archive_file) as archive:
            # At the top (legacy) or in the one folder the archive holds (2025-09).
            names = [n for n in archive.namelist() if n == MARKER or n.count("/") == 1 and n.endswith("/" + MARKER)]
            return any(archive.read(n).decode("utf-8", "replace") == MARKER_TEXT for n in names)
    except (OSError, KeyError, zipfile.BadZipFile):
        return False


def check_destination(dest, make_zip):
    name = os.path.basename(dest)
    if not re.fullmatch(r"[a-z0-9]+", name):
        raise ExportError("the package folder's name must be lower-case letters and digits only, as the format "
                          "names a problem: %s" % name)
    if os.path.lexists(dest) and not is_earlier_export(dest):
        raise ExportError("not an earlier export, left alone: " + dest)
    zip_path = dest + ".zip"
    if make_zip and os.path.lexists(zip_path):
        if not verdicts.regular_file(zip_path):
            raise ExportError("not a regular file, left alone: " + zip_path)
        if not is_earlier_zip(zip_path):
            raise ExportError("not an earlier export's zip, left alone: " + zip_path)


def find_programs(bin_dir):
    programs = {}
    for name in ("gen", REFERENCE):
        path = os.path.join(os.path.abspath(bin_dir), name)
        if not os.access(path, os.X_OK):
            raise ExportError("program not found: " + path)
        programs[name] = path
    return programs


class StoppedBySignal(SystemExit):
    """SIGTERM or SIGHUP stopped the export, which cleaned up first. It ends the process with
    128 + the signal's number, the code a shell gives a program that the signal ended."""

    def __init__(self, number):
        super().__init__(128 + number)
        self.number = number


class _Stop(BaseException):
    """Raised by the signal handler in the middle of the work, so that every finally clause
    runs as on an error; the guard turns it into the exception its caller sees."""


STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class StopSignalGuard:
    """While active, SIGINT, SIGTERM and SIGHUP stop the export through an exception rather than
    ending the process where it stands, which would leave the staging folder behind. Within
    held() a signal waits for the block's end, so that a step which must not be cut (making the
    staging folder, moving the package into place, removing the staging folder) completes; a
    second signal never cuts the clean-up of the first. On leaving, SIGINT becomes the
    KeyboardInterrupt that Python gives it anyway, the others StoppedBySignal. A signal the
    process ignores stays ignored (nohup); outside the main thread, where Python cannot take
    signals, nothing is installed."""

    def __init__(self):
        self.previous: Dict[int, Any] = {}
        self.received: Optional[int] = None
        self.holding = 0
        self.stop_raised = False

    def __enter__(self):
        if threading.current_thread() is threading.main_thread():
            for number in STOP_SIGNALS:
                handler = signal.getsignal(number)
                if handler != signal.SIG_IGN:
                    self.previous[number] = handler
                    signal.signal(number, self._on_signal)
        return self

    def __exit__(self, kind, value, traceback):
        for number, handler in self.previous.items():
            signal.signal(number, handler)
        if self.received is None:
            return False
        if self.received == signal.SIGINT:
            raise KeyboardInterrupt from None
        raise StoppedBySignal(self.received) from None

    def _on_signal(self, number, _frame):
        if self.received is None:
            self.received = number
        if not self.holding:
            self._stop()

    def _stop(self):
        if self.received is not None and not self.stop_raised:
            self.stop_raised = True
            raise _Stop()

    @contextlib.contextmanager
    def held(self):
        self.holding += 1
        try:
            yield
        finally:
            self.holding -= 1
        if not self.holding:
            self._stop()


def export_package(bin_dir, dest, make_zip=False, version=LEGACY, pass_fail=False):
    """Writes the package into dest (and dest.zip with make_zip). Raises ExportError; on SIGINT,
    SIGTERM or SIGHUP it leaves nothing behind and raises KeyboardInterrupt or StoppedBySignal."""
    variant = Variant(version, pass_fail)
    dest = os.path.abspath(dest)
    programs = find_programs(bin_dir)
    check_destination(dest, make_zip)
    parent = os.path.dirname(dest)
    if not os.path.isdir(parent):
        raise ExportError("no such folder: " + parent)
    with StopSignalGuard() as stop:
        staging = None
        try:
            with stop.held():
                staging = tempfile.mkdtemp(prefix=".orvels-export-", dir=parent)
            build_in_staging(staging, programs, make_zip, variant, os.path.basename(dest))
            with stop.held():
                move_into_place(staging, dest, make_zip)
        except OSError as error:
            raise ExportError(str(error))
        finally:
            if staging is not None:
                with stop.held():
                    shutil.rmtree(staging, ignore_errors=True)


def build_in_staging(staging, programs, make_zip, variant=Variant(), name="orvels"):
    """The package in staging/package, and with make_zip its archive, staging/package.zip: the
    archive is written beside its destination and renamed into place, never written there.
    A 2025-09 archive holds the folder by its name, as BAPCtools writes one."""
    package = os.path.join(staging, "package")
    os.makedirs(package)
    write_package(package, programs, os.path.join(staging, "scratch"), variant)
    if make_zip:
        write_zip(package, os.path.join(staging, "package.zip"), name if variant.version == CURRENT else "")


def move_into_place(staging, dest, make_zip):
    # Checked again: a folder that appeared meanwhile is still not ours to replace.
    check_destination(dest, make_zip)
    if os.path.lexists(dest):
        shutil.rmtree(dest)
    os.rename(os.path.join(staging, "package"), dest)
    if make_zip:
        os.replace(os.path.join(staging, "package.zip"), dest + ".zip")


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m judging.export", description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of built programs (gen and orvels_kq are run)")
    parser.add_argument("--zip", action="store_true", help="also write DEST.zip")
    parser.add_argument("--format", choices=FORMATS, default=LEGACY, help="the format's version (default: legacy)")
    parser.add_argument("--pass-fail", action="store_true", help="the pass-fail variant: no scoring")
    parser.add_argument("dest", help="the package folder to write")
    args = parser.parse_args(argv)
    try:
        export_package(args.bin, args.dest, args.zip, args.format, args.pass_fail)
    except ExportError as error:
        print("export: %s" % error, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("export: interrupted", file=sys.stderr)
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
