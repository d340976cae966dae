"""Building a package's programs by the format's rules, each in a fresh folder of the work folder.

C++ with g++ -O2 -std=gnu++17, C with gcc -O2 -std=gnu17 -lm, Python 3 checked with py_compile
and run with python3; a validator's or grader's folder with build/run scripts runs its build in
(a copy of) the folder and then its run. Submissions get the package's include/<language>/ files
first. A build runs under the compilation limits like any run, and a failure keeps its log's tail.
Nothing is built outside the work folder, so a failed build leaves nothing for the next run.
"""

import dataclasses
import os
import shutil
import stat
from typing import List, Optional

from judging import runner
from judging.package import Program

COMPILERS = {"cpp": "g++", "c": "gcc", "python3": "python3"}
LOG_TAIL_LINES = 20


@dataclasses.dataclass(frozen=True)
class Built:
    program: Program
    command: Optional[List[str]]  # None when the build failed
    log: str  # the tail of the build's output, for a failure


def tools_missing(programs):
    """One line naming the compilers or interpreters the programs need and this machine lacks."""
    needed = sorted({COMPILERS[p.language] for p in programs if p.language in COMPILERS})
    missing = [tool for tool in needed if shutil.which(tool) is None]
    if not missing:
        return None
    return "missing %s, needed to build the package's programs" % " and ".join(missing)


def build(program: Program, folder, limits: runner.Limits, include_dir=None) -> Built:
    if os.path.isdir(program.path):
        shutil.copytree(program.path, folder, symlinks=False)
    else:
        os.makedirs(folder)
        shutil.copy(program.path, os.path.join(folder, os.path.basename(program.path)))
    if include_dir and os.path.isdir(include_dir):
        shutil.copytree(include_dir, folder, dirs_exist_ok=True)
    sources = sorted(set(program.sources) | _included(include_dir))
    if program.language == "scripts":
        return _scripts(program, folder, limits)
    if program.language in ("cpp", "c"):
        binary = os.path.join(folder, ".judge-binary")
        compiler = shutil.which(COMPILERS[program.language])
        flags = ["-O2", "-std=gnu++17"] if program.language == "cpp" else ["-O2", "-std=gnu17"]
        libraries = ["-lm"] if program.language == "c" else []
        units = [s for s in sources if s.endswith((".c", ".cc", ".C", ".cpp", ".cxx", ".c++"))]
        return _step(program, folder, [compiler] + flags + ["-o", binary] + units + libraries, limits, [binary])
    python = shutil.which("python3")
    main = "main.py" if "main.py" in sources else [s for s in sources if s.endswith((".py", ".py3"))][0]
    return _step(program, folder, [python, "-m", "py_compile"] + [s for s in sources if s.endswith((".py", ".py3"))],
                 limits, [python, os.path.join(folder, main)])


def _included(include_dir):
    if not include_dir or not os.path.isdir(include_dir):
        return set()
    return {f for f in os.listdir(include_dir) if os.path.isfile(os.path.join(include_dir, f))}


def _scripts(program, folder, limits):
    build_script = os.path.join(folder, "build")
    if os.path.isfile(build_script):
        _make_executable(build_script)
        done = _step(program, folder, [build_script], limits, None)
        if done.log:
            return done
    run_script = os.path.join(folder, "run")
    if not os.path.isfile(run_script):
        return Built(program, None, "no run script after the build")
    _make_executable(run_script)
    return Built(program, [run_script], "")


def _make_executable(path):
    mode = os.stat(path).st_mode
    os.chmod(path, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def _step(program, folder, command, limits, result):
    log_dir = os.path.join(folder, ".judge-build")
    os.makedirs(log_dir, exist_ok=True)
    log = os.path.join(log_dir, "log")
    outcome = runner.run(runner.Request(command=command, cwd=folder, stdout=log, stderr=log + ".stderr",
                                        limits=limits))
    if outcome.ended_normally():
        return Built(program, result, "")
    text = b""
    for path in (log, log + ".stderr"):
        with open(path, "rb") as f:
            text += f.read()
    lines = text.decode(errors="replace").rstrip("\n").split("\n")[-LOG_TAIL_LINES:]
    why = "timed out" if outcome.wall_capped else outcome.status_text()
    return Built(program, None, "build %s; the end of its log:\n" % why + "\n".join("  | " + line for line in lines))
