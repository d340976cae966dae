#!/usr/bin/env python3
"""The library as a subdirectory of a project whose own CMake modules carry the library's module
names and come first on its module path: the project configures, builds, and its checker judges.

Usage: consume_with_own_modules.py --source TREE --scratch DIR --cxx COMPILER
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--cxx", required=True)
    args = parser.parse_args()
    build = os.path.join(args.scratch, "build")
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    subprocess.run(["cmake", "-S", os.path.join(HERE, "consumer_modules"), "-B", build, "-G", "Ninja",
                    "-DCMAKE_CXX_COMPILER=" + args.cxx, "-DVORPLEX_SOURCE=" + args.source],
                   check=True)
    subprocess.run(["cmake", "--build", build, "--target", "checker"], check=True)
    for name, data in (("in", b"\n"), ("out", b"42\n"), ("ans", b"42\n")):
        with open(os.path.join(args.scratch, name), "wb") as f:
            f.write(data)
    done = subprocess.run([os.path.join(build, "checker"), "in", "out", "ans"], cwd=args.scratch,
                          stdout=subprocess.PIPE)
    if done.returncode != 0 or done.stdout != b"ok the answer is 42\n":
        print("checker: exit %d, %r" % (done.returncode, done.stdout))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
