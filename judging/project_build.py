"""Building this project's own programs for the orvels run, with CMake in a folder of the judge's.

A folder without a build yet is configured as a release build without the tests, so that a C++
compiler, CMake and Python are all the run needs; one that is already configured is only built.
A configure that fails is reported with the tail of its log and leaves no CMakeCache.txt behind,
so the next run configures again instead of building on a broken cache.
"""

import os
import shutil
import subprocess

from judging.errors import SetupError

LOG_TAIL_LINES = 25


def missing_tools(need_cmake=True):
    """One line naming what this machine lacks for a build, or None."""
    missing = []
    if need_cmake and shutil.which("cmake") is None:
        missing.append("cmake")
    wanted = os.environ.get("CXX", "").split()[:1] or ["c++", "g++", "clang++"]
    if not any(shutil.which(name) for name in wanted):
        missing.append("a C++ compiler (%s)" % " or ".join(wanted))
    if not missing:
        return None
    return "missing " + " and ".join(missing) + "; install it, or build the programs yourself and pass --bin"


def log_tail(text, lines=LOG_TAIL_LINES):
    kept = text.rstrip("\n").split("\n")[-lines:]
    return "\n".join("  | " + line for line in kept)


def _run_logged(cmd, root, what):
    done = subprocess.run(cmd, cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise SetupError("%s failed (exit %d); the end of its log:\n%s"
                         % (what, done.returncode, log_tail(done.stdout.decode(errors="replace"))))


def build_project(root, build_dir, targets, console):
    """Configure when there is no build yet, then build only the named targets; the bin folder."""
    problem = missing_tools()
    if problem:
        raise SetupError(problem)
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if not os.path.isfile(cache):
        console.progress("configuring " + os.path.relpath(build_dir, root))
        # No tests: the run must not need what only the test suite needs. Ninja when there is
        # one, else CMake's own default generator.
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        try:
            _run_logged(["cmake", "-S", root, "-B", build_dir] + generator +
                        ["-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"], root, "configuring " + build_dir)
        except BaseException:
            # This configure made the cache; a cache from a failed configure would turn every
            # later run into a build on a broken configuration.
            for leftover in (cache, os.path.join(build_dir, "CMakeFiles")):
                if os.path.isdir(leftover):
                    shutil.rmtree(leftover, ignore_errors=True)
                elif os.path.exists(leftover):
                    os.remove(leftover)
            console.done()
            raise
    console.progress("building the programs")
    try:
        _run_logged(["cmake", "--build", build_dir, "--parallel", str(os.cpu_count() or 1), "--target"] + targets,
                    root, "building in " + build_dir)
    except SetupError:
        console.done()
        raise
    return os.path.join(build_dir, "bin")
