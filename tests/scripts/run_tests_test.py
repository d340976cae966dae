#!/usr/bin/env python3
"""scripts/run_tests, copied into a small tree of its own, on builds that pass, fail a test, fail
to configure and fail to build: every named build runs, one that fails before its tests counts
as a failure, and the summary and the closing line are always printed.

Usage: run_tests_test.py --script PATH --scratch DIR. Needs cmake and ninja; standard library only.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

# MODE picks how the build goes; nothing is compiled, so no compiler is needed.
CMAKE_LISTS = """cmake_minimum_required(VERSION 3.25)
project(run_tests_fixture NONE)
enable_testing()
if(MODE STREQUAL "broken")
  message(FATAL_ERROR "this configure fails")
endif()
if(MODE STREQUAL "uncompilable")
  add_custom_target(fails ALL COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_test(NAME passes COMMAND ${CMAKE_COMMAND} -E true)
if(MODE STREQUAL "failing")
  add_test(NAME fails COMMAND ${CMAKE_COMMAND} -E false)
endif()
"""
MODES = ["ok", "broken", "uncompilable", "failing"]

# (builds asked for, exit status, what follows "==== summary" byte for byte)
CASES = [
    (["ok"], 0,
     "ok: 100% tests passed, 0 tests failed out of 1\n"
     "tests: 1 passed, 0 failed\n"),
    (["broken", "uncompilable", "failing", "ok"], 1,
     "broken: FAILED before its tests (exit 1; see build/.last-broken.log)\n"
     "uncompilable: FAILED before its tests (exit 1; see build/.last-uncompilable.log)\n"
     "failing: FAILED (50% tests passed, 1 tests failed out of 2)\n"
     "ok: 100% tests passed, 0 tests failed out of 1\n"
     "tests: 2 passed, 3 failed\n"),
    (["no-such-build"], 1,
     "no-such-build: FAILED before its tests (exit 1; see build/.last-no-such-build.log)\n"
     "tests: 0 passed, 1 failed\n"),
]


def presets():
    def each(**fields):
        return [dict(name=mode, configurePreset=mode, **fields) for mode in MODES]
    return {
        "version": 6,
        "configurePresets": [{"name": mode, "generator": "Ninja", "binaryDir": "${sourceDir}/build/" + mode,
                              "cacheVariables": {"MODE": mode}} for mode in MODES],
        "buildPresets": each(),
        "testPresets": each(),
        "workflowPresets": [{"name": mode, "steps": [{"type": kind, "name": mode}
                                                      for kind in ("configure", "build", "test")]}
                            for mode in MODES],
    }


def make_tree(root, script):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(script, os.path.join(root, "scripts", "run_tests"))
    stub = os.path.join(root, "scripts", "ensure_packages")
    with open(stub, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(stub, 0o755)
    with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
        f.write(CMAKE_LISTS)
    with open(os.path.join(root, "CMakePresets.json"), "w") as f:
        json.dump(presets(), f, indent=1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--scratch", required=True)
    args = parser.parse_args()
    env = {key: value for key, value in os.environ.items() if key != "CI"}
    failures = []
    for builds, want_exit, want_summary in CASES:
        root = os.path.join(args.scratch, "-".join(builds))
        make_tree(root, args.script)
        done = subprocess.run([os.path.join(root, "scripts", "run_tests")] + builds, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=env)
        out = done.stdout.decode()
        ran = [build for build in builds if "==== build %s (preset %s)\n" % (build, build) in out]
        summary = out.partition("==== summary\n")[2]
        if done.returncode != want_exit or ran != builds or summary != want_summary:
            failures.append("run_tests %s: exit %d, ran %s, summary:\n%s\nwhole output:\n%s"
                            % (" ".join(builds), done.returncode, ran, summary, out))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
