"""A small interactive package written in the spirit of published ones: guess the number, with
the documentation's interactor on vorplex (the ICPC protocol, the single-file library beside it)
and submissions that are accepted, answer wrongly, never ask, and crash. Standard library only."""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXAMPLE = os.path.join(ROOT, "docs", "examples", "interactive")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import make_single_header  # noqa: E402

VALIDATOR = r"""import re, sys
data = sys.stdin.read()
m = re.fullmatch(r"([1-9][0-9]{0,9}) ([1-9][0-9]{0,9}) ([0-9]{1,3})\n", data)
if not m or not (int(m.group(2)) <= int(m.group(1)) <= 10**9 and int(m.group(3)) <= 100):
    sys.exit(43)
sys.exit(42)
"""


def _version():
    found = re.search(r"project\(\s*vorplex\s+VERSION\s+([0-9.]+)", _read(os.path.join(ROOT, "CMakeLists.txt")))
    return found.group(1) if found else None


def _read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def files():
    """{path in the package: text}."""
    interactor = _read(os.path.join(EXAMPLE, "interactor.cpp")).replace("#include <vorplex>", '#include "vorplex"')
    return {
        "problem.yaml": "name: Guess the Number\nvalidation: custom interactive\nuuid: 0f6b3c2e-8d41-4c8a-9f2e-7a5d1b9c4e60\n"
                        "author: Åsa Lindqvist\nlicense: cc by-sa\nrights_owner: Nordic Autumn Cup jury\n",
        "problem_statement/problem.en.tex": "\\problemname{Guess the Number}\nFind the secret number.\n",
        "data/sample/1.in": "10 7 4\n", "data/sample/1.ans": "",
        "data/secret/1.in": "1 1 0\n", "data/secret/1.ans": "",
        "data/secret/2.in": "1000000000 123456789 30\n", "data/secret/2.ans": "",
        "data/secret/3.in": "1000 1000 10\n", "data/secret/3.ans": "",
        "input_validators/validate.py": VALIDATOR,
        "output_validators/guess/interactor.cpp": "#define VORPLEX_PROTOCOL_ICPC\n" + interactor,
        "output_validators/guess/vorplex": make_single_header.make_single_header(os.path.join(ROOT, "vorplex"),
                                                                               _version()),
        "submissions/accepted/halving.cpp": _read(os.path.join(EXAMPLE, "solution.cpp")),
        "submissions/wrong_answer/wrong_half.cpp": _read(os.path.join(EXAMPLE, "wrong_solution.cpp")),
        # Reads n, then waits for an answer to a question it never asks.
        "submissions/time_limit_exceeded/never_asks.py": "input()\ninput()\n",
        "submissions/time_limit_exceeded/spins.cpp": "#include <cstdio>\nint main() { int n; std::scanf(\"%d\", &n);"
                                                     " for (volatile unsigned i = 0;; i = i + n) {} }\n",
        "submissions/run_time_error/crashes.cpp": "#include <cstdio>\nint main() { int n; std::scanf(\"%d\", &n);"
                                                  " volatile int* p = nullptr; return *p + n; }\n",
    }


def files_2025():
    """The same problem in the format's 2025-09 version: its type, one output_validator/."""
    tree = files()
    tree["problem.yaml"] = ("problem_format_version: 2025-09\ntype: interactive\nname: Guess the Number\n"
                            "uuid: 0f6b3c2e-8d41-4c8a-9f2e-7a5d1b9c4e60\n"
                            "credits: Åsa Lindqvist\nlicense: cc by-sa\nrights_owner: Nordic Autumn Cup jury\n")
    for path in [p for p in tree if p.startswith("output_validators/guess/")]:
        tree["output_validator/" + path.rsplit("/", 1)[1]] = tree.pop(path)
    tree["statement/problem.en.tex"] = tree.pop("problem_statement/problem.en.tex")
    return tree
