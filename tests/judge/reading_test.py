#!/usr/bin/env python3
"""./judge PACKAGE_DIR on packages written the way other people write them:

  detect      a program's language and entry file, told as the reference tool tells them
  yaml        malformed problem.yaml and testdata.yaml, and numbers that are not finite, are
              listed package errors (exit 2, no traceback); valid YAML the old reader refused is
              read, and an empty flag value is no flags
  languages   one sum program per language of the table: those whose compiler is on PATH are
              judged AC, the others skipped with a warning that names them; paul.cpp and
              paul.py are two programs; Java's main class is found as the reference tool does
  skipped     files of no language, FIFOs, and folders the format does not have are skipped with
              a warning, and the rest is judged
  ctd         a checktestdata input validator accepts and refuses tests; without checktestdata
              on PATH, or with a VIVA validator, the package cannot be judged
  structure   no secret test, a test that is not a regular file, and links that leave the
              package, are absolute or loop, are refused; a relative link inside it is read

Usage: reading_test.py --judge PATH --bin DIR --scratch DIR [GROUP...]. Standard library only.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packages import line_of, run_judge, sum_package  # noqa: E402

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECKTESTDATA = os.path.join(PROJECT, "..", "shared", "tools", "checktestdata")


class Link(str):
    """A symbolic link to this target, in place of a file's text."""


FIFO = object()  # a named pipe, in place of a file's text


def write_package(root, files):
    shutil.rmtree(root, ignore_errors=True)
    for path, content in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(content, Link):
            os.symlink(content, full)
        elif content is FIFO:
            os.mkfifo(full)
        else:
            with open(full, "wb") as f:
                f.write(content if isinstance(content, bytes) else content.encode())


def judge(args, name, files, *extra, env=None):
    package = os.path.join(args.scratch, name)
    write_package(package, files)
    return run_judge(args, package, *extra, env=env)


def refused_with(args, name, files, want, env=None):
    """A failure's text unless the judge refuses the package (exit 2) listing a problem that
    begins with `want`."""
    code, out, err, _, work = judge(args, name, files, env=env)
    listed = [line[2:] for line in err.splitlines() if line.startswith("  ")]
    if code == 2 and not out and any(line.startswith(want) for line in listed) and "Traceback" not in err \
            and not os.path.exists(work):
        return None
    return "%s: want exit 2 and %r, got exit %d:\n%s%s" % (name, want, code, out, err)


NESTED = "".join(" " * depth + "k%d:\n" % depth for depth in range(3000))
# Nine levels of nine aliases each: valid YAML that names one list 9 ** 9 times.
ALIASES = "lol:\n  l0: &l0 [x, x, x, x, x, x, x, x, x]\n" + "".join(
    "  l%d: &l%d [%s]\n" % (level, level, ", ".join(["*l%d" % (level - 1)] * 9)) for level in range(1, 9))
SCORING = "name: Sum\ntype: scoring\n"
# (name, files to put in the sum package, the problem line the judge must list)
MALFORMED = [
    ("colon-line", {"problem.yaml": "name: Sum\n: x\n"}, "problem.yaml: not valid YAML: line 2: "),
    ("not-a-mapping", {"problem.yaml": "- name\n- Sum\n"}, "problem.yaml: not a mapping of keys to values"),
    ("number-key", {"problem.yaml": "name: Sum\nlimits:\n  3: 5\n"}, "problem.yaml: the key 3 is not a string"),
    ("nested", {"problem.yaml": NESTED}, "problem.yaml: not valid YAML: nested too deeply"),
    ("tab", {"problem.yaml": "name: Sum\nlimits:\n\tmemory: 512\n"}, "problem.yaml: not valid YAML: line 3: "),
    ("bad-utf8", {"problem.yaml": b"name: Sum \xff\n"}, "problem.yaml: not UTF-8 (byte 10)"),
    ("testdata-colon", {"data/secret/testdata.yaml": ": x\n"}, "data/secret/testdata.yaml: not valid YAML: line 1: "),
    ("aliases", {"problem.yaml": ALIASES}, "problem.yaml: unknown key 'lol'"),
    ("aliases-quoted", {"problem.yaml": ALIASES + "limits:\n  memory: *l8\n"},
     "problem.yaml: limit memory must be a positive finite number, not [[[...], "),
    ("flags-list", {"problem.yaml": "name: Sum\nvalidator_flags: [a, b]\n"},
     "problem.yaml: validator_flags must be a string of flags"),
]
for _key in ("time_multiplier", "memory", "output", "validation_time"):
    for _value in (".inf", ".nan", "-1"):
        MALFORMED.append(("limit-%s%s" % (_key, _value), {"problem.yaml": "name: Sum\nlimits:\n  %s: %s\n"
                                                          % (_key, _value)},
                          "problem.yaml: limit %s must be a positive finite number, not %s" % (
                              _key, {".inf": "inf", ".nan": "nan"}.get(_value, _value))))
for _key, _value in (("accept_score", ".inf"), ("reject_score", ".nan"), ("accept_score", "-.inf")):
    MALFORMED.append(("%s%s" % (_key, _value), {"problem.yaml": SCORING, "data/testdata.yaml": "%s: %s\n"
                                                % (_key, _value)},
                      "data/testdata.yaml: %s must be a finite number, not %s" % (
                          _key, {".inf": "inf", ".nan": "nan", "-.inf": "-inf"}[_value])))
for _range in ("0 nan", "+inf +inf", "-inf -inf", "10 0", "0 100 200", "0 1_000"):
    MALFORMED.append(("range " + _range, {"problem.yaml": SCORING, "data/testdata.yaml": "range: %s\n" % _range},
                      "data/testdata.yaml: range must be two numbers, the lower first (-inf and +inf allowed as "
                      "bounds), not '%s'" % _range))

# Refuses every argument, so that an empty flag value read as the flag "None" shows.
NO_ARGUMENTS_VALIDATOR = r'''import re, sys
if sys.argv[1:]:
    print("unexpected arguments", sys.argv[1:]); sys.exit(43)
data = sys.stdin.buffer.read()
sys.exit(42 if re.fullmatch(rb"(0|[1-9][0-9]{0,8}) (0|[1-9][0-9]{0,8})\n", data) else 43)
'''


def group_yaml(args):
    failures = [f for f in (refused_with(args, name, sum_package({}, files), want) for name, files, want in MALFORMED)
                if f]
    valid = sum_package({}, {
        "problem.yaml": "name: >\n  The sum\n  of two\nlimits: {memory: 512, time_multiplier: 2}\nvalidator_flags:\n",
        "data/testdata.yaml": "input_validator_flags:\noutput_validator_flags: ''\n",
        "input_validators/sum.py": NO_ARGUMENTS_VALIDATOR})
    code, out, err, _, _ = judge(args, "valid-yaml", valid)
    if code != 0 or "accepted/sum.cpp" not in out:
        failures.append("valid YAML: exit %d:\n%s%s" % (code, out, err))
    open_range = sum_package({}, {"problem.yaml": SCORING, "data/testdata.yaml": "range: 0 +inf\n"})
    code, out, err, _, _ = judge(args, "open-range", open_range)
    if code == 2:
        failures.append("a range open above (as the format allows) was refused:\n%s" % err)
    return failures


# One sum program per language: (file name, source). The folder submission shows that Java's
# main class is the file named main.*, not the first in order.
SUMS = {
    "c": ("sum_c.c", '#include <stdio.h>\nint main(void) { long a, b; scanf("%ld %ld", &a, &b);'
                     ' printf("%ld\\n", a + b); return 0; }\n'),
    "python3": ("paul.py", "a, b = map(int, input().split())\nprint(a + b)\n"),
    "cpp": ("paul.cpp", '#include <cstdio>\nint main() { long a, b; std::scanf("%ld %ld", &a, &b);'
                        ' std::printf("%ld\\n", a + b); }\n'),
    "java": ("Sum.java", "public class Sum { public static void main(String[] x) { java.util.Scanner s ="
                         " new java.util.Scanner(System.in); System.out.println(s.nextLong() + s.nextLong()); } }\n"),
    "kotlin": ("sum.kt", 'fun main() { val (a, b) = readLine()!!.trim().split(" ").map { it.toLong() };'
                         ' println(a + b) }\n'),
    "scala": ("sum.scala", "object sum { def main(args: Array[String]): Unit = { val Array(a, b) ="
                           ' scala.io.StdIn.readLine().trim.split(" ").map(_.toLong); println(a + b) } }\n'),
    "haskell": ("sum.hs", "main :: IO ()\nmain = interact $ \\s -> let [a, b] = map read (words s) :: [Integer]"
                          ' in show (a + b) ++ "\\n"\n'),
    "go": ("sum.go", 'package main\n\nimport "fmt"\n\nfunc main() {\n\tvar a, b int64\n\tfmt.Scan(&a, &b)\n'
                     "\tfmt.Println(a + b)\n}\n"),
    "rust": ("sum.rs", "use std::io::Read;\nfn main() { let mut s = String::new();"
                       " std::io::stdin().read_to_string(&mut s).unwrap();"
                       " let v: Vec<i64> = s.split_whitespace().map(|x| x.parse().unwrap()).collect();"
                       ' println!("{}", v[0] + v[1]); }\n'),
    "csharp": ("sum.cs", "using System;\nclass Sum { static void Main() { var p = Console.ReadLine().Split(' ');"
                         " Console.WriteLine(long.Parse(p[0]) + long.Parse(p[1])); } }\n"),
    "pascal": ("sum.pas", "program sum;\nvar a, b: int64;\nbegin\n  readln(a, b);\n  writeln(a + b);\nend.\n"),
    "ruby": ("sum.rb", "a, b = gets.split.map(&:to_i)\nputs a + b\n"),
    "javascript": ("sum.js", "const [a, b] = require('fs').readFileSync(0, 'utf8').trim().split(/\\s+/).map(BigInt);\n"
                             "console.log(String(a + b));\n"),
    "php": ("sum.php", "<?php\n[$a, $b] = array_map('intval', explode(' ', trim(fgets(STDIN))));\n"
                       "echo $a + $b, \"\\n\";\n"),
    "lisp": ("sum.lisp", '(let ((a (read)) (b (read))) (format t "~a~%" (+ a b)))\n'),
    "python2": ("old.py", "#!/usr/bin/env python2\na, b = map(int, raw_input().split())\nprint a + b\n"),
}
TOOLS = {"c": "gcc", "cpp": "g++", "python3": "python3", "java": "javac", "kotlin": "kotlinc", "scala": "scalac",
         "haskell": "ghc", "go": "go", "rust": "rustc", "csharp": "mcs", "pascal": "fpc", "ruby": "ruby",
         "javascript": "node", "php": "php", "lisp": "sbcl", "python2": "python2"}
JAVA_FOLDER = {
    "submissions/accepted/twoclasses/Adder.java": "class Adder { static long add(long a, long b) { return a + b; } }\n",
    "submissions/accepted/twoclasses/Main.java":
        "public class Main { public static void main(String[] x) { java.util.Scanner s = new java.util.Scanner("
        "System.in); System.out.println(Adder.add(s.nextLong(), s.nextLong())); } }\n",
}


def group_languages(args):
    files = {"submissions/accepted/" + name: source for name, source in SUMS.values()}
    files.update(JAVA_FOLDER)
    # Virtual machines take a while to start; the time limit is not what this checks.
    code, out, err, _, _ = judge(args, "languages", sum_package(files, {".timelimit": "10\n"}))
    failures = []
    if code != 0:
        failures.append("exit %d:\n%s%s" % (code, out, err))
    for language, (name, _) in SUMS.items():
        line = line_of(out, "accepted/" + name)
        if _runs(TOOLS[language]):
            if not line.startswith("accepted/%s " % name) or " AC " not in line or not line.endswith(" ok"):
                failures.append("%s (%s): want AC, got %r\n%s" % (name, language, line, err))
        else:
            print("languages: skipped: %s, no %s on PATH that runs" % (language, TOOLS[language]))
            warning = "warning: submissions/accepted/%s: skipped: " % name
            if line or not any(w.startswith(warning) and " needs %s, " % TOOLS[language] in w
                               for w in out.splitlines()):
                failures.append("%s without %s: want a warning and no run:\n%s" % (name, TOOLS[language], out))
    if shutil.which("javac") and " AC " not in line_of(out, "accepted/twoclasses"):
        failures.append("the Java folder's main class:\n" + out)
    absent = [language for language in SUMS if not shutil.which(TOOLS[language])]
    if absent:  # a validator that cannot be built stops the run, in one line
        name, source = SUMS[absent[0]]
        code, out, err, _, _ = judge(args, "validator-absent", sum_package({}, {"input_validators/" + name: source}))
        said = err.splitlines()[-1:]
        if code != 2 or out or not said or not said[0].startswith("judge: input validator %s needs %s ("
                                                                  % (name, TOOLS[absent[0]])) \
                or not said[0].endswith("), which is not on PATH"):
            failures.append("a validator whose compiler is absent: exit %d:\n%s%s" % (code, out, err))
    return failures


def _runs(tool):
    """Whether the tool is on PATH and says its version (a version manager's shim may not)."""
    if not shutil.which(tool):
        return False
    asked = {"fpc": "-iV", "go": "version", "kotlinc": "-version", "scalac": "-version"}.get(tool, "--version")
    done = subprocess.run([tool, asked], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def group_skipped(args):
    stray = {
        "submissions/accepted/sum.cpp.disabled": "int main() { return 1; }\n",
        "submissions/accepted/sum.template": "int main() { return 1; }\n",
        "submissions/wrong_answer/README.md": "These are wrong.\n",
        "submissions/wrong_answer/off.py": "a, b = map(int, input().split())\nprint(a + b + 1)\n",
        "submissions/rejected/crash.py": "raise SystemExit(3)\n",
        "submissions/slow_accepted/sum.py": "a, b = map(int, input().split())\nprint(a + b)\n",
        "submissions/notes.txt": "three folders\n",
        "submissions/wrong_answer/pipe.py": FIFO,
        "submissions/wrong_answer/folder/pipe.cpp": FIFO,
        "submissions/wrong_answer/folder/off.py": "a, b = map(int, input().split())\nprint(a + b + 1)\n",
    }
    code, out, err, _, _ = judge(args, "skipped", sum_package(stray))
    warnings = [line for line in out.splitlines() if line.startswith("warning: ")]
    folders = "(accepted, partially_accepted, wrong_answer, time_limit_exceeded, run_time_error)"
    no_language = "no source in a language the judge knows"
    want = ["warning: submissions/accepted/sum.cpp.disabled: skipped: " + no_language,
            "warning: submissions/accepted/sum.template: skipped: " + no_language,
            "warning: submissions/notes.txt: skipped: not a submission folder of the format " + folders,
            "warning: submissions/rejected/: skipped: not a submission folder of the format " + folders,
            "warning: submissions/slow_accepted/: skipped: not a submission folder of the format " + folders,
            "warning: submissions/wrong_answer/README.md: skipped: " + no_language,
            "warning: submissions/wrong_answer/pipe.py: skipped: not a regular file or a folder"]
    judged = [line.split()[0] for line in out.splitlines() if line.split()[-1:] in (["ok"], ["MISMATCH"])]
    if code != 0 or sorted(warnings) != want \
            or judged != ["accepted/sum.cpp", "wrong_answer/folder", "wrong_answer/off.py"]:
        return ["exit %d, want the warnings\n%s\nand three submissions judged:\n%s%s"
                % (code, "\n".join(want), out, err)]
    return []


CTD = "INT(0, 999999999) SPACE INT(0, 999999999) NEWLINE\n"


def group_ctd(args):
    with_ctd = {"input_validators/sum.py": None, "input_validators/sum.ctd": CTD}
    failures = []
    bare_path = dict(os.environ, PATH=os.pathsep.join(p for p in os.environ["PATH"].split(os.pathsep)
                                                      if not os.path.isfile(os.path.join(p, "checktestdata"))))
    code, out, err, _, _ = judge(args, "ctd-absent", _without_none(sum_package({}, with_ctd)), env=bare_path)
    want = ("judge: input validator sum.ctd needs checktestdata (DOMjudge's; Debian does not package it: build it "
            "from its source and put it on PATH), which is not on PATH\n")
    if code != 2 or out or not err.endswith(want):
        failures.append("ctd without checktestdata: exit %d:\n%s%s" % (code, out, err))
    failures += [f for f in [refused_with(args, "viva", sum_package({}, {"input_validators/sum.viva": "x\n"}),
                                          "input_validators/sum.viva: VIVA validators are not run here; write it as "
                                          "a program or in checktestdata")] if f]
    if not os.path.isfile(CHECKTESTDATA):
        print("skipped: checktestdata runs, no %s" % os.path.relpath(CHECKTESTDATA, PROJECT))
        return failures
    tools = os.path.join(args.scratch, "tools")
    os.makedirs(tools, exist_ok=True)
    with open(os.path.join(tools, "checktestdata"), "w") as f:
        f.write('#!/bin/sh\nexec "%s" "$@"\n' % os.path.abspath(CHECKTESTDATA))
    os.chmod(os.path.join(tools, "checktestdata"), 0o755)
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    for name, extra, want_code, want in (
            ("ctd-file", {}, 0, "judging run passed"),
            ("ctd-folder", {"input_validators/sum.ctd": None, "input_validators/sum/sum.ctd": CTD}, 0,
             "judging run passed"),
            ("ctd-refuses", {"data/secret/1.in": "10 020\n"}, 1,
             "test secret/1 is not valid: sum.ctd says exit 43")):
        files = dict(with_ctd)
        files.update(extra)
        code, out, err, _, _ = judge(args, name, _without_none(sum_package({}, files)), env=env)
        if code != want_code or want not in out:
            failures.append("%s: want exit %d and %r, got exit %d:\n%s%s" % (name, want_code, want, code, out, err))
    return failures


def _without_none(files):
    return {path: text for path, text in files.items() if text is not None}


def group_structure(args):
    outside = os.path.join(args.scratch, "outside.in")
    with open(outside, "w") as f:
        f.write("10 20\n")
    empty_secret = sum_package({})
    del empty_secret["data/secret/1.in"], empty_secret["data/secret/1.ans"]
    empty_secret["data/secret/.gitignore"] = "\n"
    failures = [f for f in (
        refused_with(args, "empty-secret", empty_secret, "data/secret/ holds no test (NAME.in with NAME.ans)"),
        refused_with(args, "link-outside", sum_package({}, {"data/secret/1.in": Link("../../../outside.in")}),
                     "data/secret/1.in: a link to ../../../outside.in, outside the package"),
        refused_with(args, "link-absolute", sum_package({}, {"data/secret/2.in": Link(outside),
                                                             "data/secret/2.ans": "30\n"}),
                     "data/secret/2.in: a link to the absolute path %s; links must be relative" % outside),
        refused_with(args, "link-dangling", sum_package({}, {"data/secret/2.ans": Link("3.ans"),
                                                             "data/secret/2.in": "1 1\n"}),
                     "data/secret/2.ans: a link to 3.ans, which does not exist"),
        refused_with(args, "link-loop", sum_package({}, {"data/secret/loop": Link("..")}),
                     "data/secret/loop: a link to .., a folder that holds the link"),
        refused_with(args, "fifo-test", sum_package({}, {"data/secret/2.in": FIFO, "data/secret/2.ans": "2\n"}),
                     "data/secret/2.in: not a regular file"),
        refused_with(args, "answer-alone", sum_package({}, {"data/secret/2.ans": "3\n"}),
                     "data/secret/2.ans: no input file 2.in"),
    ) if f]
    code, out, err, _, _ = judge(args, "link-inside", sum_package({}, {"data/secret/2.in": Link("../sample/1.in"),
                                                                       "data/secret/2.ans": Link("../sample/1.ans")}))
    if code != 0 or "3 tests" not in out:
        failures.append("links inside the package: exit %d:\n%s%s" % (code, out, err))
    return failures


# (the program's files with their first lines, the language the reference tool's rules give)
DETECTION = [
    ({"a.py": "import sys"}, "python3"),
    ({"a.py": "#!/usr/bin/env python2"}, "python2"),
    ({"a.py": "#!/usr/bin/python2.7", "b.py": ""}, "python3"),  # b.py counts for Python 3 alone: 2 files to 1
    ({"a.py": "#!/usr/bin/python2", "b.py": "#!/usr/bin/python2"}, "python2"),
    ({"a.c": "", "b.cpp": ""}, "cpp"),  # a tie goes to the higher priority
    ({"a.hs": "", "b.c": ""}, "haskell"),  # Haskell counts .c files too
    ({"a.c": "", "b.c": "", "x.cpp": ""}, "c"),
    ({"Main.java": "", "README.md": ""}, "java"),
    ({"a.C": ""}, "cpp"), ({"a.cl": ""}, "lisp"), ({"a.py2": ""}, "python2"),
    ({"README.md": "", "a.disabled": ""}, None),
]


def group_detect(args):
    sys.path.insert(0, PROJECT)
    from judging import languages
    failures = []
    for files, want in DETECTION:
        found = languages.detect(sorted(files), lambda name: files[name] + "\n")
        if (found.code if found else None) != want:
            failures.append("%s: want %s, got %s" % (sorted(files), want, found.code if found else None))
    for sources, want in ((["b.java", "a.java"], "a.java"), (["Solver.java", "MAIN.java"], "MAIN.java"),
                          (["x/main.py", "a.py"], "x/main.py")):
        if languages.main_file(sources) != want:
            failures.append("the entry of %s: want %s, got %s" % (sources, want, languages.main_file(sources)))
    return failures


GROUPS = {"detect": group_detect, "yaml": group_yaml, "languages": group_languages, "skipped": group_skipped,
          "ctd": group_ctd, "structure": group_structure}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--judge", required=True)
    parser.add_argument("--bin")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("groups", nargs="*", help="some of: " + ", ".join(GROUPS))
    args = parser.parse_args()
    if set(args.groups) - set(GROUPS):
        parser.error("unknown groups: %s" % ", ".join(sorted(set(args.groups) - set(GROUPS))))
    args.judge = os.path.abspath(args.judge)
    args.scratch = os.path.abspath(args.scratch)
    failures = []
    for group in args.groups or list(GROUPS):
        shutil.rmtree(os.path.join(args.scratch, group), ignore_errors=True)
        os.makedirs(os.path.join(args.scratch, group))
        scratch, args.scratch = args.scratch, os.path.join(args.scratch, group)
        found = GROUPS[group](args)
        args.scratch = scratch
        for failure in found:
            print("FAILED: %s: %s" % (group, failure))
        failures += found
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
