#!/usr/bin/env python3
"""./judge again and again on one package with the same --work: what a run built is used by the
next when nothing that went into it changed, and built afresh when something did.

  reuse      unchanged, nothing is built again (a submission that does not compile included,
             still with its log), and the rest of the work folder is emptied; a changed source,
             a built binary that was altered after its build, a changed include/cpp/ file
             (every C++ submission): what they went into is built again, and judged as it now
             is; a folder of build/
             made a link by a run is removed, never followed, and the builds under it made anew
  emptying   in-process: fresh_work_folder keeps a named folder, never a link or a file by
             that name, and still refuses a folder that the judge did not make

Usage: build_cache_test.py --judge PATH [--bin DIR] --scratch DIR. Standard library only.
"""

import argparse
import os
import shutil
import sys
from typing import Callable, Dict, List, Set, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", ".."))
from packages import SUM_VALIDATOR, line_of, run_judge, test_arguments, write_tree  # noqa: E402
from judging.errors import SetupError  # noqa: E402
from judging.work import WORK_MARKER, fresh_work_folder  # noqa: E402

CPP = "submission/accepted/sum.cpp"
PY = "submission/accepted/sum_py.py"
TYPO = "submission/wrong_answer/typo.cpp"
VALIDATOR = "input_validator/sum.py"
SUM_PY = "a, b = map(int, input().split())\nprint(a + b)\n"

PACKAGE = {
    "problem.yaml": "name: Sum\n",
    "data/sample/1.in": "1 2\n", "data/sample/1.ans": "3\n",
    "data/secret/1.in": "10 20\n", "data/secret/1.ans": "30\n",
    "input_validators/sum.py": SUM_VALIDATOR,
    "include/cpp/offset.h": "#define OFFSET 0\n",
    "submissions/accepted/sum.cpp":
        "#include <cstdio>\n#include \"offset.h\"\n"
        "int main() { long a, b; if (std::scanf(\"%ld %ld\", &a, &b) != 2) return 1;"
        " std::printf(\"%ld\\n\", a + b + OFFSET); }\n",
    "submissions/accepted/sum_py.py": SUM_PY,
    "submissions/wrong_answer/typo.cpp": "int main() { return x; }\n",
}


def builds(work: str) -> Dict[str, Tuple[int, int]]:
    """Each program's build, told by its log: a build writes a new one, a build used again not."""
    found = {}
    root = os.path.join(work, "build")
    for folder, _, names in os.walk(root):
        if os.path.basename(folder) == ".judge-build" and "log" in names:
            info = os.stat(os.path.join(folder, "log"))
            found[os.path.relpath(os.path.dirname(folder), root)] = (info.st_ino, info.st_mtime_ns)
    return found


def tree(root: str) -> Dict[str, Tuple[int, int]]:
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            info = os.lstat(os.path.join(folder, name))
            found[os.path.relpath(os.path.join(folder, name), root)] = (info.st_ino, info.st_mtime_ns)
    return found


def edit(path: str, text: str) -> None:
    with open(path, "w") as f:
        f.write(text)


def group_reuse(args) -> List[str]:
    package = os.path.join(args.scratch, "sum")
    write_tree(package, PACKAGE)
    work = os.path.join(args.scratch, "work-sum")
    outside = os.path.join(args.scratch, "outside")
    state: Dict[str, Dict[str, Tuple[int, int]]] = {}

    def leave_junk() -> None:
        edit(os.path.join(work, "junk"), "left by hand\n")

    def tamper() -> None:
        edit(os.path.join(work, "build", CPP, ".judge-binary"), "#!/bin/sh\necho 0\n")

    def link_submissions() -> None:
        shutil.rmtree(outside, ignore_errors=True)
        os.rename(os.path.join(work, "build", "submission"), outside)
        os.symlink(outside, os.path.join(work, "build", "submission"))
        state["outside"] = tree(outside)

    # (what is done before the run, the builds made anew, the verdicts of the run)
    steps: List[Tuple[str, Callable[[], None], Set[str], Dict[str, str]]] = [
        ("first run", lambda: None, {CPP, PY, TYPO, VALIDATOR}, {}),
        ("unchanged", leave_junk, set(), {}),
        ("the Python source changed", lambda: edit(os.path.join(package, "submissions", "accepted", "sum_py.py"),
                                                   SUM_PY.replace("a + b", "a + b + 1")),
         {PY}, {"accepted/sum_py.py": "WA"}),
        ("the built binary altered", tamper, {CPP}, {"accepted/sum_py.py": "WA"}),
        ("include/cpp/ changed", lambda: edit(os.path.join(package, "include", "cpp", "offset.h"),
                                              "#define OFFSET 1\n"),
         {CPP, TYPO}, {"accepted/sum.cpp": "WA", "accepted/sum_py.py": "WA"}),
        ("build/submission a link", link_submissions, {CPP, PY, TYPO},
         {"accepted/sum.cpp": "WA", "accepted/sum_py.py": "WA"}),
    ]
    failures = []
    before: Dict[str, Tuple[int, int]] = {}
    for name, change, rebuilt, changed_verdicts in steps:
        change()
        code, out, err, _, _ = run_judge(args, package)
        after = builds(work)
        made = {program for program in after if after[program] != before.get(program)}
        if code not in (0, 1) or sorted(after) != sorted((CPP, PY, TYPO, VALIDATOR)) or made != rebuilt:
            failures.append("%s: built %s, want %s (exit %d)\n%s%s" % (name, sorted(made), sorted(rebuilt), code,
                                                                      out, err))
        verdicts = dict({"accepted/sum.cpp": "AC", "accepted/sum_py.py": "AC"}, **changed_verdicts)
        for submission, verdict in verdicts.items():
            if line_of(out, submission).split()[1:2] != [verdict]:
                failures.append("%s: %s, want %s:\n%s" % (name, submission, verdict, out))
        if "wrong_answer/typo.cpp did not build: build exit 1" not in out or "was not declared" not in out:
            failures.append("%s: the compile error is not told:\n%s" % (name, out))
        before = after
    if os.path.lexists(os.path.join(work, "junk")):
        failures.append("a file of the work folder outlived the runs")
    if os.path.islink(os.path.join(work, "build", "submission")) or tree(outside) != state.get("outside"):
        failures.append("the linked folder was followed: %s" % os.listdir(outside))
    return failures


def group_emptying(args) -> List[str]:
    def folder(work: str, outside: str) -> None:
        os.makedirs(os.path.join(work, "build"))
        edit(os.path.join(work, "build", "kept"), "")

    def link(work: str, outside: str) -> None:
        os.symlink(outside, os.path.join(work, "build"))

    def plain_file(work: str, outside: str) -> None:
        edit(os.path.join(work, "build"), "")

    # (what build is, whether the folder is the judge's, what is left afterwards)
    cases = [("a folder", folder, True, {WORK_MARKER, "build", os.path.join("build", "kept")}),
             ("a link", link, True, {WORK_MARKER}),
             ("a file", plain_file, True, {WORK_MARKER}),
             ("a folder, with no marker", folder, False, {"build", os.path.join("build", "kept"), "runs",
                                                          os.path.join("runs", "record"), "notes"})]
    failures = []
    for name, make, judges, left in cases:
        work = os.path.join(args.scratch, "emptying", "work")
        outside = os.path.join(args.scratch, "emptying", "outside")
        write_tree(os.path.join(args.scratch, "emptying"), {"outside/precious": "x\n", "work/runs/record": "",
                                                            "work/notes": ""})
        if judges:
            edit(os.path.join(work, WORK_MARKER), "")
        make(work, outside)
        try:
            fresh_work_folder(work, keep=("build",))
            refused = False
        except SetupError:
            refused = True
        found = set()
        for parent, dirs, files in os.walk(work):
            found |= {os.path.relpath(os.path.join(parent, n), work) for n in dirs + files}
        if refused == judges or found != left or os.listdir(outside) != ["precious"]:
            failures.append("build as %s: refused %s, left %s, outside %s" % (name, refused, sorted(found),
                                                                           os.listdir(outside)))
    return failures


GROUPS = {"reuse": group_reuse, "emptying": group_emptying}


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("groups", nargs="*", default=sorted(GROUPS))
    args = test_arguments(parser)
    failures = []
    for group in args.groups:
        failures += ["%s: %s" % (group, f) for f in GROUPS[group](args)]
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
