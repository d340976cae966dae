#!/usr/bin/env python3
"""The 2025-09 export and the pass-fail variants: ./judge --export --format 2025-09 [--pass-fail]
and --pass-fail alone as processes (what each package holds, byte for byte where the format
reads it), the plan's translation into the format's scoring on plans it can and cannot carry
(in-process), and the library header written for BAPCtools, built into programs that call the
forbidden rand and srand: the same output and exit code as with the library's own header.

Usage: format_2025.py --judge PATH --bin DIR --scratch DIR --cxx PATH. Standard library only.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile
from typing import Dict, List, Tuple

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", ".."))
sys.path.insert(0, ROOT)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import make_single_header  # noqa: E402
from judging import export  # noqa: E402

JUDGE = ""
BIN_DIR = ""
SCRATCH = ""
CXX = ""

ORVELS_GROUPS = {
    "data/secret/test_group.yaml": "max_score: 100\nscore_aggregation: sum\n",
    "data/secret/group2/test_group.yaml": "max_score: 30\nscore_aggregation: pass-fail\n",
    "data/secret/group3/test_group.yaml": "max_score: 30\nscore_aggregation: pass-fail\n",
    "data/secret/group4/test_group.yaml": "max_score: 40\nscore_aggregation: sum\n"
                                          "require_pass:\n  - secret/group2\n  - secret/group3\n",
}
SOLUTIONS = {"orvels_kq.cpp": ("accepted", 100), "orvels_kq_int32.cpp": ("partially_accepted", 30),
             "orvels_kq_int64.cpp": ("partially_accepted", 30), "orvels_kq_int32_wa.cpp": ("wrong_answer", 0)}


def files_below(folder: str) -> Dict[str, bytes]:
    found = {}
    for where, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(where, name), "rb") as f:
                found[os.path.relpath(os.path.join(where, name), folder)] = f.read()
    return found


def exported(name: str, *options: str) -> Dict[str, bytes]:
    """A fresh export by ./judge into SCRATCH/name/orvels (with its zip), as {path: bytes}."""
    folder = os.path.join(SCRATCH, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    done = subprocess.run([JUDGE, "--export", os.path.join(folder, "orvels"), "--bin", BIN_DIR, "--zip"]
                          + list(options), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise AssertionError("the export %s failed (exit %d): %s" % (options, done.returncode, done.stderr.decode()))
    return files_below(os.path.join(folder, "orvels"))


def tests_of(files: Dict[str, bytes]) -> Dict[str, bytes]:
    return {path: data for path, data in files.items() if path.endswith((".in", ".ans"))}


class Packages(unittest.TestCase):
    legacy: Dict[str, bytes] = {}
    current: Dict[str, bytes] = {}
    legacy_pass_fail: Dict[str, bytes] = {}
    current_pass_fail: Dict[str, bytes] = {}

    @classmethod
    def setUpClass(cls) -> None:
        cls.legacy = exported("legacy")
        cls.current = exported("current", "--format", "2025-09")
        cls.legacy_pass_fail = exported("legacy-pass-fail", "--pass-fail")
        cls.current_pass_fail = exported("current-pass-fail", "--format", "2025-09", "--pass-fail")

    def variants(self):
        return [("legacy", self.legacy), ("2025-09", self.current), ("legacy pass-fail", self.legacy_pass_fail),
                ("2025-09 pass-fail", self.current_pass_fail)]

    def test_every_variant_has_the_same_tests_under_the_same_names(self):
        for name, files in self.variants()[1:]:
            with self.subTest(name):
                self.assertEqual(tests_of(files), tests_of(self.legacy))
        self.assertEqual(len(tests_of(self.legacy)), 34)

    def test_the_plan_is_the_formats_own_scoring(self):
        groups = {p: d.decode() for p, d in self.current.items() if p.endswith("test_group.yaml")}
        self.assertEqual(groups, ORVELS_GROUPS)
        self.assertFalse([p for p in self.current if p.startswith(("graders", "output_validators"))])
        expected = "".join("%s/%s:\n  score: %d\n" % (folder, name, score) for name, (folder, score) in SOLUTIONS.items())
        self.assertEqual(self.current["submissions/submissions.yaml"].decode(), expected)
        problem = self.current["problem.yaml"].decode()
        for line in ["problem_format_version: 2025-09", "type: scoring", "  time_limit: 2.0", "  validation_time: 60"]:
            self.assertIn(line + "\n", problem)

    def test_the_pass_fail_variants_know_no_scores(self):
        for name, files in self.variants()[2:]:
            with self.subTest(name):
                submissions = sorted(p for p in files if p.startswith("submissions/"))
                self.assertEqual(submissions, ["submissions/accepted/orvels_kq.cpp"] + sorted(
                    "submissions/wrong_answer/" + s for s in SOLUTIONS if s != "orvels_kq.cpp"))
                marked = [p for p, d in files.items() if b"@EXPECTED_SCORE@" in d]
                self.assertEqual(marked, [])
                configured = [p for p in files if p.endswith(("testdata.yaml", "test_group.yaml")) or
                              p.startswith("graders/")]
                self.assertEqual(configured, [])
                self.assertNotIn(b"scoring", files["problem.yaml"])

    def test_the_statement_in_the_forms_each_judge_shows(self):
        tex = self.legacy["problem_statement/problem.en.tex"]
        self.assertEqual(self.current["statement/problem.en.tex"], tex)
        markdown = self.current["statement/problem.en.md"].decode()
        self.assertNotIn("problemname", markdown)  # the judge shows the name itself
        self.assertIn("## Input\n", markdown)
        self.assertIn(r"$\max(0, 2W - (2^k - 1))$", markdown)
        page = self.legacy["problem.html"].decode()
        self.assertNotRegex(page, r"[\\$]")
        self.assertIn("+ a<sub>k-1</sub> \u00b7 2<sup>k-1</sup></i>", page)
        for name, files in self.variants():
            with self.subTest(name):
                self.assertEqual("problem.html" in files, name.startswith("legacy"))
                # A pass-fail judge gives no points, which the statement then does not promise.
                statement = b"".join(d for p, d in files.items() if p.startswith(("problem.html", "statement/",
                                                                                   "problem_statement/")))
                self.assertEqual(b"Scoring" in statement, not name.endswith("pass-fail"))
                self.assertEqual(b"8 points" in statement, not name.endswith("pass-fail"))

    def test_the_2025_zip_holds_the_folder_and_the_legacy_zip_its_contents(self):
        cases = [("legacy", self.legacy, ""), ("current", self.current, "orvels/"),
                 ("current-pass-fail", self.current_pass_fail, "orvels/")]
        for name, files, top in cases:
            with self.subTest(name), zipfile.ZipFile(os.path.join(SCRATCH, name, "orvels.zip")) as archive:
                self.assertEqual({n: archive.read(n) for n in archive.namelist()},
                                 {top + p: d for p, d in files.items()})

    def test_an_earlier_2025_export_and_its_zip_are_replaced(self):
        exported("replaced", "--format", "2025-09")
        dest = os.path.join(SCRATCH, "replaced", "orvels")
        done = subprocess.run([JUDGE, "--export", dest, "--bin", BIN_DIR, "--zip", "--pass-fail"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(files_below(dest), self.legacy_pass_fail)
        with zipfile.ZipFile(dest + ".zip") as archive:
            self.assertEqual(sorted(archive.namelist()), sorted(self.legacy_pass_fail))


class Arguments(unittest.TestCase):
    CASES = [
        (["--format", "2025-09"], "argument --format: only with --export"),
        (["--pass-fail"], "argument --pass-fail: only with --export"),
        (["--export", "x", "--format", "2024-01"], "argument --format: invalid choice: '2024-01'"),
    ]

    def test_the_export_options_alone_are_refused(self):
        for arguments, message in self.CASES:
            with self.subTest(arguments):
                done = subprocess.run([JUDGE] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      cwd=SCRATCH)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr.decode())
                self.assertFalse(os.path.exists(os.path.join(SCRATCH, "x")))


def plan(*rows):
    return [("AllOrNothing", 1, 2, 0, 0)] + list(rows)


class PlanTranslation(unittest.TestCase):
    # (what, groups after the samples, threshold, enabled, test_group.yaml of each secret group or
    # the start of the refusal)
    CASES = [
        ("no dependencies", plan(("AllOrNothing", 3, 5, 50, 0), ("EvenSplit", 6, 10, 50, 0)), 0, 0,
         ["max_score: 50\nscore_aggregation: pass-fail\n", "max_score: 50\nscore_aggregation: sum\n"]),
        ("dependencies disabled", plan(("AllOrNothing", 3, 5, 50, 0), ("EvenSplit", 6, 10, 50, 1)), 50, 0,
         ["max_score: 50\nscore_aggregation: pass-fail\n", "max_score: 50\nscore_aggregation: sum\n"]),
        ("a threshold of 0 counts the dependent groups always",
         plan(("AllOrNothing", 3, 5, 50, 0), ("EvenSplit", 6, 10, 50, 1)), 0, 1,
         ["max_score: 50\nscore_aggregation: pass-fail\n", "max_score: 50\nscore_aggregation: sum\n"]),
        ("a group worth nothing is not waited for",
         plan(("AllOrNothing", 3, 4, 0, 0), ("AllOrNothing", 5, 6, 60, 0), ("AllOrNothing", 7, 8, 40, 1)), 60, 1,
         ["max_score: 0\nscore_aggregation: pass-fail\n", "max_score: 60\nscore_aggregation: pass-fail\n",
          "max_score: 40\nscore_aggregation: pass-fail\nrequire_pass:\n  - secret/group3\n"]),
        ("a threshold one passing group reaches", plan(("AllOrNothing", 3, 5, 30, 0), ("AllOrNothing", 6, 8, 30, 0),
                                                       ("EvenSplit", 9, 13, 40, 1)), 30, 1, "the plan's dependency"),
        ("an independent even split", plan(("EvenSplit", 3, 5, 60, 0), ("EvenSplit", 6, 10, 40, 1)), 60, 1,
         "the plan's dependency"),
        ("a dependent group before what it waits for", plan(("AllOrNothing", 3, 5, 40, 1), ("AllOrNothing", 6, 8, 60, 0)),
         60, 1, "a dependent group"),
        ("an uneven split", plan(("EvenSplit", 3, 5, 100, 0)), 0, 0, "group 2 of the plan (EvenSplit, 100"),
        ("a list of test scores", plan(("PerTestList", 3, 5, 100, 0)), 0, 0, "group 2 of the plan (PerTestList"),
        ("a dependency flag of 2", plan(("AllOrNothing", 3, 5, 100, 2)), 0, 0, "a group of the plan is neither"),
        ("ten groups, which sort otherwise by name", plan(*[("AllOrNothing", 3 + i, 3 + i, 10, 0) for i in range(10)]),
         0, 0, "the plan has more groups"),
    ]

    def test_plans(self):
        for what, groups, threshold, enabled, expected in self.CASES:
            with self.subTest(what):
                try:
                    levels = export.current_levels(groups, threshold, enabled)
                except export.ExportError as error:
                    self.assertIsInstance(expected, str, error)
                    self.assertTrue(str(error).startswith(str(expected)), error)
                    continue
                self.assertIsInstance(expected, list, levels)
                secret = [(f, c) for f, c, _ in levels if f.startswith("secret/")]
                self.assertEqual([c for _, c in secret], expected)
                self.assertEqual([f for f, _ in secret], ["secret/group%d" % n for n in range(2, len(groups) + 1)])


def build(source: str, header_dir: str, output: str) -> None:
    subprocess.run([CXX, "-std=c++17", "-o", output, "-I", header_dir, "-x", "c++", source], check=True)


class HeaderWithoutRandCalls(unittest.TestCase):
    CASES = [
        ('#define rand() forbiddenRand()\n', '#define rand( ) forbiddenRand()\n'),
        ('quitf(Fail, "%s", "Don\'t use rand(), use rnd.next()");\n',
         'quitf(Fail, "%s", "Don\'t use rand(" "), use rnd.next()");\n'),
        ('x = "a \\" rand() b"; y = rand(); // rand()\n', 'x = "a \\" rand(" ") b"; y = rand( ); // rand( )\n'),
        ("c = '\"'; z = rand();\n", "c = '\"'; z = rand( );\n"),
        ("int f(); // srand(1) and rand\n", "int f(); // srand(1) and rand\n"),
    ]

    def test_lines(self):
        for line, expected in self.CASES:
            with self.subTest(line):
                self.assertEqual(export.spaced_rand_calls(line), expected)
        with self.assertRaises(export.ExportError):
            export.spaced_rand_calls('auto s = R"(rand())";\n')

    def test_the_programs_that_call_rand_and_srand_end_as_with_the_librarys_header(self):
        header = make_single_header.make_single_header(os.path.join(ROOT, "vorplex"), export.library_version())
        spaced = export.spaced_rand_calls(header)
        self.assertNotIn("rand()", spaced)
        folder = os.path.join(SCRATCH, "header")
        shutil.rmtree(folder, ignore_errors=True)
        outcomes: List[List[Tuple[int, bytes, bytes]]] = []
        for name, text in (("own", header), ("spaced", spaced)):
            os.makedirs(os.path.join(folder, name))
            with open(os.path.join(folder, name, "vorplex"), "w") as f:
                f.write(text)
            row: List[Tuple[int, bytes, bytes]] = []
            for call in ("rand()", "srand(7)"):
                source = os.path.join(folder, name, "call.cpp")
                with open(source, "w") as f:
                    f.write('#define VORPLEX_PROTOCOL_ICPC\n#include "vorplex"\nint main() { %s; return 0; }\n' % call)
                program = os.path.join(folder, name, re.sub(r"\W", "", call))
                build(source, os.path.join(folder, name), program)
                done = subprocess.run([program], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE)
                row.append((done.returncode, done.stdout, done.stderr))
            outcomes.append(row)
        self.assertEqual(outcomes[1], outcomes[0])
        self.assertNotEqual(outcomes[0][0][0], 0)  # the guard stops the program


def main() -> None:
    global JUDGE, BIN_DIR, SCRATCH, CXX
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--cxx", required=True)
    args, rest = parser.parse_known_args()
    JUDGE, BIN_DIR, SCRATCH = (os.path.abspath(p) for p in (args.judge, args.bin, args.scratch))
    CXX = args.cxx
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
