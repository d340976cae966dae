#!/usr/bin/env python3
"""The package seen from outside. Install the build under test into scratch prefixes, component by
component, and build a checker outside the tree three ways: through find_package(vorplex) on the
installed package, through the pkg-config lines of docs/install.md as they are written, and with the
source tree as a subdirectory of a project that has its own checker, validator, gen and valuer
targets. Every checker is run on a correct and two wrong answers. Standard library only.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys

LIBRARY_FILES = {"include/vorplex", "lib/libvorplex.a", "lib/cmake/vorplex/vorplexConfig.cmake",
                 "lib/cmake/vorplex/vorplexConfigVersion.cmake", "lib/cmake/vorplex/vorplexTargets.cmake",
                 "lib/pkgconfig/vorplex.pc"}
# The exported target's per-configuration file is named after the build type.
LIBRARY_CONFIG_FILE = re.compile(r"lib/cmake/vorplex/vorplexTargets-[a-z]+\.cmake")
PROGRAM_FILES = {"bin/" + name for name in ["gen", "orvels_kq", "orvels_kq_int32", "orvels_kq_int64",
                                            "orvels_kq_int32_wa", "valuer", "checker", "validator"]}

# (output file, exit code, console line) for the answer 42.
RUNS = [(b"42\n", 0, b"ok the answer is 42\n"), (b"41\n", 1, b"wrong answer expected 42, found 41\n"),
        (b"42 x\n", 2, b"wrong output format Extra information in the output file\n")]


def run(cmd, **kwargs):
    print("+ " + " ".join(shlex.quote(c) for c in cmd), flush=True)
    return subprocess.run(cmd, check=True, **kwargs)


def installed_files(prefix):
    found = set()
    for folder, _, names in os.walk(prefix):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), prefix))
    return found


def check_installed(prefix, expected, what, failures):
    found = installed_files(prefix)
    config_files = {path for path in found if LIBRARY_CONFIG_FILE.fullmatch(path)}
    if "lib/libvorplex.a" in expected and len(config_files) != 1:
        failures.append("%s: %d per-configuration target files" % (what, len(config_files)))
    found -= config_files
    for path in sorted(expected - found):
        failures.append("%s: not installed: %s" % (what, path))
    for path in sorted(found - expected):
        failures.append("%s: installed but not expected: %s" % (what, path))


def check_checker(checker, scratch, failures):
    for output, code, line in RUNS:
        with open(os.path.join(scratch, "out"), "wb") as f:
            f.write(output)
        done = subprocess.run([checker, "in", "out", "ans"], cwd=scratch, stdout=subprocess.PIPE)
        if done.returncode != code or done.stdout != line:
            failures.append("%s on %r: exit %d, %r" % (checker, output, done.returncode, done.stdout))


def documented_pkg_config_lines(install_doc):
    """The shell lines of the code block under "With pkg-config" in docs/install.md."""
    with open(install_doc, encoding="utf-8") as f:
        text = f.read()
    section = text.split("## With pkg-config", 1)[1]
    block = re.search(r"```\n(.*?)```", section, re.S).group(1)
    return [line for line in block.splitlines() if line.strip()]


def build_with_pkg_config(args, prefix, failures):
    """Run the documented lines in a fresh folder holding checker.cpp, with the compiler under
    test in place of c++ and no PKG_CONFIG_PATH of our own: the lines must set it themselves."""
    folder = os.path.join(args.scratch, "pkg-config")
    os.makedirs(folder)
    shutil.copy(args.checker_source, os.path.join(folder, "checker.cpp"))
    compiler = " ".join(shlex.quote(word) for word in [args.cxx] + args.cxx_flags.split())
    lines = []
    for line in documented_pkg_config_lines(args.install_doc):
        line = line.replace("<prefix>", shlex.quote(prefix))
        lines.append(re.sub(r"^c\+\+ ", compiler + " ", line))
    env = {name: value for name, value in os.environ.items() if not name.startswith("PKG_CONFIG")}
    script = "set -e\n" + "\n".join(lines) + "\n"
    print("+ sh -c " + shlex.quote(script), flush=True)
    if subprocess.run(["sh", "-c", script], cwd=folder, env=env).returncode != 0:
        failures.append("the pkg-config lines of docs/install.md fail")
        return
    check_checker(os.path.join(folder, "checker"), args.scratch, failures)

    env["PKG_CONFIG_PATH"] = os.path.join(prefix, "lib", "pkgconfig")
    version = run(["pkg-config", "--modversion", "vorplex"], env=env, stdout=subprocess.PIPE).stdout
    if version.decode().strip() != args.version:
        failures.append("pkg-config version %r, project version %r" % (version.decode().strip(), args.version))


def build_as_subdirectory(args, failures):
    build = os.path.join(args.scratch, "subdirectory-build")
    run(["cmake", "-S", args.consumer, "-B", build, "-DVORPLEX_SOURCE=" + os.path.abspath(args.source),
         "-DCMAKE_CXX_COMPILER=" + args.cxx, "-DCMAKE_CXX_FLAGS=" + args.cxx_flags,
         "-DCHECKER_SOURCE=" + os.path.abspath(args.checker_source)], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "--parallel", str(os.cpu_count() or 1)], stdout=subprocess.DEVNULL)
    check_checker(os.path.join(build, "checker"), args.scratch, failures)

    for folder, _, names in os.walk(build):
        for name in sorted(set(names) & {"orvels_kq", "vorplex_pattern_test", "registration_start_test"}):
            failures.append("subdirectory build made our program or test %s" % os.path.join(folder, name))
    listed = run(["ctest", "--test-dir", build, "-N"], stdout=subprocess.PIPE).stdout.decode()
    if "Total Tests: 0" not in listed:
        failures.append("subdirectory build registers tests of ours:\n" + listed)

    probe = subprocess.run(["cmake", "--build", build, "--target", "internal_header_probe"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = probe.stdout.decode(errors="replace")
    if probe.returncode == 0 or "internal.hpp" not in log:
        failures.append("a user's program includes internal.hpp (exit %d):\n%s" % (probe.returncode, log))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder under test")
    parser.add_argument("--source", required=True, help="the source tree of that build")
    parser.add_argument("--version", required=True, help="the project's version, from CMake")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--consumer", required=True, help="the consumer project")
    parser.add_argument("--checker-source", required=True)
    parser.add_argument("--install-doc", required=True, help="docs/install.md")
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--cxx-flags", default="", help="flags the library was built with (sanitizers)")
    args = parser.parse_args()
    failures = []

    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    with open(os.path.join(args.scratch, "in"), "wb") as f:
        f.write(b"6 7\n")
    with open(os.path.join(args.scratch, "ans"), "wb") as f:
        f.write(b"42\n")

    library_files = set(LIBRARY_FILES)
    if os.path.isfile(os.path.join(args.build, "single", "vorplex")):
        library_files.add("include/vorplex-single/vorplex")

    library_prefix = os.path.join(args.scratch, "library-prefix")
    run(["cmake", "--install", args.build, "--prefix", library_prefix, "--component", "vorplex"],
        stdout=subprocess.DEVNULL)
    check_installed(library_prefix, library_files, "component vorplex", failures)
    programs_prefix = os.path.join(args.scratch, "programs-prefix")
    run(["cmake", "--install", args.build, "--prefix", programs_prefix, "--component", "programs"],
        stdout=subprocess.DEVNULL)
    check_installed(programs_prefix, PROGRAM_FILES, "component programs", failures)
    prefix = os.path.join(args.scratch, "prefix")
    run(["cmake", "--install", args.build, "--prefix", prefix], stdout=subprocess.DEVNULL)
    check_installed(prefix, library_files | PROGRAM_FILES, "whole install", failures)

    consumer_build = os.path.join(args.scratch, "consumer-build")
    run(["cmake", "-S", args.consumer, "-B", consumer_build, "-DCMAKE_PREFIX_PATH=" + library_prefix,
         "-DCMAKE_CXX_COMPILER=" + args.cxx, "-DCMAKE_CXX_FLAGS=" + args.cxx_flags,
         "-DCHECKER_SOURCE=" + os.path.abspath(args.checker_source)], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", consumer_build], stdout=subprocess.DEVNULL)
    check_checker(os.path.join(consumer_build, "consumer_checker"), args.scratch, failures)

    build_with_pkg_config(args, library_prefix, failures)
    build_as_subdirectory(args, failures)

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
