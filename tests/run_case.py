#!/usr/bin/env python3
"""Run one program on one case folder and compare every channel byte for byte.

A case folder holds plain files:

  program          name of the program to run, looked up in --bin (may stand in the parent
                   folder instead, for every case of a concern)
  args             optional; one argument per line ("\\n" alone is one empty argument)
  stdin            optional; bytes fed to standard input (otherwise standard input is empty)
  env              optional; NAME=VALUE lines added to the environment
  files/           optional; copied into the fresh working directory before the run
  expected.exit    required; the exit status ("3") or the terminating signal ("signal SIGABRT")
  expected.stdout  expected standard output (absent means empty)
  expected.stderr  expected standard error (absent means empty)
  expected.files/  files the run must leave in the working directory, with exactly these bytes
  expected.absent  optional; names, one per line, that must not exist after the run

The program runs in a fresh temporary directory.  Differences are shown with CR, byte 26, other
control bytes and a missing final newline made visible.  With --bless the expected files of this
one case are rewritten from the run (check them by hand before you commit them).

Standard library only.
"""

import argparse
import difflib
import os
import shutil
import signal
import subprocess
import sys
import tempfile

DEFAULT_TIMEOUT = 30


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def find_inherited(case_dir, name):
    """The file in the case folder, or else in its parent (the concern folder)."""
    for folder in (case_dir, os.path.dirname(case_dir)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            return path
    return None


def split_args(data):
    if not data:
        return []
    parts = data.split(b"\n")
    if data.endswith(b"\n"):
        parts.pop()
    return parts


def visible_lines(data):
    """Render bytes as lines of text where nothing invisible can hide."""
    out = []
    line = []
    for b in data:
        if b == 10:
            out.append("".join(line) + "<LF>")
            line = []
        elif b == 13:
            line.append("<CR>")
        elif b == 26:
            line.append("<SUB>")
        elif b == 9:
            line.append("<TAB>")
        elif b < 32 or b >= 127:
            line.append("<%02X>" % b)
        else:
            line.append(chr(b))
    if line:
        out.append("".join(line) + "<no newline at end>")
    return out


def show_difference(label, expected, actual):
    diff = difflib.unified_diff(visible_lines(expected), visible_lines(actual),
                                "expected " + label, "actual " + label, lineterm="")
    print("--- %s differs" % label)
    for row in diff:
        print(row)


def parse_status(text):
    text = text.strip()
    if text.startswith("signal"):
        name = text.split()[1]
        number = int(name) if name.isdigit() else int(getattr(signal, name))
        return -number
    return int(text)


def describe_status(code):
    if code < 0:
        try:
            return "signal %s" % signal.Signals(-code).name
        except ValueError:
            return "signal %d" % -code
    return str(code)


def run(case_dir, bin_dir, bless):
    case_dir = os.path.abspath(case_dir.rstrip("/"))
    name = os.path.relpath(case_dir, os.path.dirname(os.path.dirname(case_dir)))
    problems = []

    exit_path = os.path.join(case_dir, "expected.exit")
    if not os.path.isfile(exit_path) and not bless:
        print("case %s has no expected.exit" % name)
        return 1
    program_path = find_inherited(case_dir, "program")
    if program_path is None:
        print("case %s names no program" % name)
        return 1
    program = read_bytes(program_path).decode().strip()
    executable = os.path.join(os.path.abspath(bin_dir), program)
    if not os.path.isfile(executable):
        print("case %s: program %s is not built" % (name, executable))
        return 1

    args_path = os.path.join(case_dir, "args")
    args = split_args(read_bytes(args_path)) if os.path.isfile(args_path) else []
    stdin_path = os.path.join(case_dir, "stdin")
    stdin_data = read_bytes(stdin_path) if os.path.isfile(stdin_path) else b""
    env = dict(os.environ)
    env_path = os.path.join(case_dir, "env")
    if os.path.isfile(env_path):
        for line in read_bytes(env_path).decode().splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                env[key] = value
    timeout = DEFAULT_TIMEOUT

    work = tempfile.mkdtemp(prefix="case-")
    try:
        files_dir = os.path.join(case_dir, "files")
        if os.path.isdir(files_dir):
            shutil.copytree(files_dir, work, dirs_exist_ok=True)
        try:
            done = subprocess.run([executable.encode()] + args, cwd=work, input=stdin_data,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            print("case %s: still running after %d s" % (name, timeout))
            return 1

        if bless:
            return bless_case(case_dir, work, done)

        expected_status = parse_status(read_bytes(exit_path).decode())
        if done.returncode != expected_status:
            problems.append("exit status: expected %s, got %s"
                            % (describe_status(expected_status), describe_status(done.returncode)))
        for channel, actual in (("stdout", done.stdout), ("stderr", done.stderr)):
            path = os.path.join(case_dir, "expected." + channel)
            expected = read_bytes(path) if os.path.isfile(path) else b""
            if expected != actual:
                problems.append((channel, expected, actual))

        expected_files = os.path.join(case_dir, "expected.files")
        if os.path.isdir(expected_files):
            for root, _, names in os.walk(expected_files):
                for file_name in sorted(names):
                    expected_path = os.path.join(root, file_name)
                    relative = os.path.relpath(expected_path, expected_files)
                    actual_path = os.path.join(work, relative)
                    if not os.path.isfile(actual_path):
                        problems.append("file %s was not written" % relative)
                        continue
                    expected = read_bytes(expected_path)
                    actual = read_bytes(actual_path)
                    if expected != actual:
                        problems.append(("file " + relative, expected, actual))
        absent_path = os.path.join(case_dir, "expected.absent")
        if os.path.isfile(absent_path):
            for relative in read_bytes(absent_path).decode().splitlines():
                if relative and os.path.lexists(os.path.join(work, relative)):
                    problems.append("file %s exists but must not" % relative)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if not problems:
        return 0
    print("case %s failed" % name)
    for problem in problems:
        if isinstance(problem, tuple):
            show_difference(*problem)
        else:
            print("--- " + problem)
    return 1


def bless_case(case_dir, work, done):
    with open(os.path.join(case_dir, "expected.exit"), "w") as f:
        f.write(describe_status(done.returncode) + "\n")
    for channel, actual in (("stdout", done.stdout), ("stderr", done.stderr)):
        path = os.path.join(case_dir, "expected." + channel)
        if actual:
            with open(path, "wb") as f:
                f.write(actual)
        elif os.path.exists(path):
            os.remove(path)
    expected_files = os.path.join(case_dir, "expected.files")
    if os.path.isdir(expected_files):
        for root, _, names in os.walk(expected_files):
            for file_name in names:
                expected_path = os.path.join(root, file_name)
                actual_path = os.path.join(work, os.path.relpath(expected_path, expected_files))
                if os.path.isfile(actual_path):
                    shutil.copyfile(actual_path, expected_path)
    print("blessed %s: read every expected file before committing it" % case_dir)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder holding the built programs")
    parser.add_argument("--bless", action="store_true",
                        help="rewrite this case's expected files from the run")
    parser.add_argument("case", help="the case folder")
    options = parser.parse_args()
    sys.exit(run(options.case, options.bin, options.bless))


if __name__ == "__main__":
    main()
