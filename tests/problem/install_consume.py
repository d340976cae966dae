#!/usr/bin/env python3
"""Install the build under test into a scratch prefix, then build a checker outside the tree
against the installed package, once through find_package(vorplex) and once through pkg-config,
and run both on a correct and a wrong answer. Standard library only.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys

INSTALLED = ["include/vorplex", "lib/libvorplex.a", "lib/cmake/vorplex/vorplexConfig.cmake",
             "lib/cmake/vorplex/vorplexConfigVersion.cmake", "lib/cmake/vorplex/vorplexTargets.cmake",
             "lib/pkgconfig/vorplex.pc", "bin/gen", "bin/orvels_kq", "bin/orvels_kq_int32", "bin/orvels_kq_int64",
             "bin/orvels_kq_int32_wa", "bin/valuer", "bin/checker", "bin/validator"]

# (output file, exit code, console line) for the answer 42.
RUNS = [(b"42\n", 0, b"ok the answer is 42\n"), (b"41\n", 1, b"wrong answer expected 42, found 41\n"),
        (b"42 x\n", 2, b"wrong output format Extra information in the output file\n")]


def run(cmd, **kwargs):
    print("+ " + " ".join(shlex.quote(c) for c in cmd), flush=True)
    subprocess.run(cmd, check=True, **kwargs)


def check_checker(checker, scratch, failures):
    for output, code, line in RUNS:
        with open(os.path.join(scratch, "out"), "wb") as f:
            f.write(output)
        done = subprocess.run([checker, "in", "out", "ans"], cwd=scratch, stdout=subprocess.PIPE)
        if done.returncode != code or done.stdout != line:
            failures.append("%s on %r: exit %d, %r" % (checker, output, done.returncode, done.stdout))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder under test")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--consumer", required=True, help="the consumer project")
    parser.add_argument("--checker-source", required=True)
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cxx-flags", default="", help="flags the library was built with (sanitizers)")
    args = parser.parse_args()
    failures = []

    shutil.rmtree(args.scratch, ignore_errors=True)
    prefix = os.path.join(args.scratch, "prefix")
    os.makedirs(prefix)
    with open(os.path.join(args.scratch, "in"), "wb") as f:
        f.write(b"6 7\n")
    with open(os.path.join(args.scratch, "ans"), "wb") as f:
        f.write(b"42\n")

    run(["cmake", "--install", args.build, "--prefix", prefix], stdout=subprocess.DEVNULL)
    for path in INSTALLED:
        if not os.path.isfile(os.path.join(prefix, path)):
            failures.append("not installed: " + path)

    consumer_build = os.path.join(args.scratch, "consumer-build")
    run(["cmake", "-S", args.consumer, "-B", consumer_build, "-DCMAKE_PREFIX_PATH=" + prefix,
         "-DCMAKE_CXX_COMPILER=" + args.cxx, "-DCMAKE_CXX_FLAGS=" + args.cxx_flags,
         "-DCHECKER_SOURCE=" + os.path.abspath(args.checker_source)], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", consumer_build], stdout=subprocess.DEVNULL)
    check_checker(os.path.join(consumer_build, "consumer_checker"), args.scratch, failures)

    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "vorplex"], env=env, check=True,
                           stdout=subprocess.PIPE).stdout.decode().split()
    version = subprocess.run(["pkg-config", "--modversion", "vorplex"], env=env, check=True,
                             stdout=subprocess.PIPE).stdout.decode().strip()
    if version != "0.6.4":
        failures.append("pkg-config version " + version)
    pc_checker = os.path.join(args.scratch, "pkg-config-checker")
    run([args.cxx, "-std=c++17"] + args.cxx_flags.split() + [os.path.abspath(args.checker_source), "-o", pc_checker]
        + flags)
    check_checker(pc_checker, args.scratch, failures)

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
