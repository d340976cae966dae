#!/usr/bin/env python3
""".ci/run, copied into a tree whose scripts are stand-ins that pass or fail as a case says: the
tests run even when the fresh-machine proof fails, the runner's closing line stays the last line,
and either failure fails CI.

Usage: ci_run_test.py --script PATH --scratch DIR. Standard library only.
"""

import argparse
import os
import shutil
import subprocess
import sys

CLOSING = "tests: 7 passed, 0 failed"
# (proof's exit, tests' exit, CI's exit)
CASES = [(0, 0, 0), (1, 0, 1), (0, 1, 1), (2, 1, 1)]


def stand_in(path, text):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)


def make_tree(root, script, proof_exit, tests_exit):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, ".ci"))
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(script, os.path.join(root, ".ci", "run"))
    stand_in(os.path.join(root, "scripts", "ensure_packages"), "exit 0\n")
    stand_in(os.path.join(root, "scripts", "run_hardening"), "echo hardening\n")
    stand_in(os.path.join(root, "scripts", "prove_fresh_machine"), "echo proof; exit %d\n" % proof_exit)
    stand_in(os.path.join(root, "scripts", "run_tests"), "echo '%s'; exit %d\n" % (CLOSING, tests_exit))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    failures = []
    for proof_exit, tests_exit, want_exit in CASES:
        root = os.path.join(args.scratch, "proof%d-tests%d" % (proof_exit, tests_exit))
        make_tree(root, args.script, proof_exit, tests_exit)
        done = subprocess.run([os.path.join(root, ".ci", "run")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        lines = done.stdout.decode().splitlines()
        if done.returncode != want_exit or not lines or lines[-1] != CLOSING or "proof" not in lines:
            failures.append("proof %d, tests %d: exit %d, output %r" % (proof_exit, tests_exit, done.returncode, lines))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
