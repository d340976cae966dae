#!/usr/bin/env python3
"""Rewrite the expected files of ONE named case from a run of the built program.

    scripts/bless_case.py build/default/bin tests/gen/cases/files/gen_1_1_0

A regenerated golden file also records today's bugs: read every file it writes before you
commit it.  There is deliberately no way to bless a whole folder at once.
"""
import os
import subprocess
import sys

if len(sys.argv) != 3:
    sys.exit("usage: bless_case.py <bin-folder> <case-folder>")
runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "run_case.py")
sys.exit(subprocess.call([sys.executable, runner, "--bless", "--bin", sys.argv[1], sys.argv[2]]))
