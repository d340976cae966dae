"""Building a package's programs by the format's rules, each in a fresh folder of the work folder.

A program in a language of the table (judging/languages.py) is compiled with its command there
and run with its run command; a validator's or grader's folder with build/run scripts runs its
build in (a copy of) the folder and then its run; a checktestdata program (.ctd) is checked by
the checktestdata program found on PATH and run through a small script that turns its verdict
into the validator protocol's exit codes. Submissions get the package's include/<language>/
files first. A build runs under the compilation limits like any run, and a failure keeps its
log's tail. Nothing is built outside the work folder, so a failed build leaves nothing for the
next run.
"""

import dataclasses
import os
import shlex
import shutil
import stat
from typing import List, Optional

from judging import languages, runner
from judging.package import CHECKTESTDATA, Program

LOG_TAIL_LINES = 20
CHECKTESTDATA_HELP = ("checktestdata (DOMjudge's; Debian does not package it: build it from its source and put it "
                      "on PATH)")
# What a program started through a generated script is told of the memory it has. A submission
# whose virtual machine runs without an address-space limit (languages.WITHOUT_ADDRESS_SPACE_LIMIT)
# is told its memory limit in JUDGE_MEMORY_MIB, and that is its heap, as the reference tool runs
# it (-Xmx{memlim}m). Else it is worked out from the address-space limit it runs under, leaving
# room for what a virtual machine reserves besides its heap (measured with OpenJDK 17: about
# 400 MiB and a dozen thread stacks); so are compilers that run on one.
MEMORY_PREAMBLE = """if [ -n "${JUDGE_MEMORY_MIB:-}" ]; then
  memlim=$JUDGE_MEMORY_MIB
  xss=64
  heap=$memlim
else
  limit=$(ulimit -v)
  if [ "$limit" = unlimited ]; then memlim=2048; else memlim=$((limit / 1024)); fi
  if [ "$memlim" -ge 2048 ]; then xss=64; else xss=16; fi
  heap=$((memlim - 400 - 12 * xss))
  [ "$heap" -ge 32 ] || heap=32
fi
unset JUDGE_MEMORY_MIB
MALLOC_ARENA_MAX=1
export MALLOC_ARENA_MAX
"""
# checktestdata exits 0 for valid data and 1 for invalid; the validator protocol wants 42 and
# 43. Any other status (a broken program) is passed on, so that it is not taken for a verdict.
CHECKTESTDATA_RUN = """{checktestdata} {program} "$@"
status=$?
case $status in 0) exit 42 ;; 1) exit 43 ;; *) exit $status ;; esac
"""


@dataclasses.dataclass(frozen=True)
class Built:
    program: Program
    command: Optional[List[str]]  # None when the build failed
    log: str  # the tail of the build's output, for a failure


def missing_tool(program: Program) -> Optional[str]:
    """What this machine lacks to build the program, as words for a message, or None."""
    if program.language == CHECKTESTDATA:
        return None if shutil.which("checktestdata") else CHECKTESTDATA_HELP + ", which is not on PATH"
    language = languages.BY_CODE.get(program.language)
    if language is None or language.installed():
        return None
    return "%s (%s), %s" % (language.tool, language.how_to_install(), language.lack())


def tools_missing(programs):
    """One line per validator or grader whose compiler or interpreter this machine lacks; None
    when nothing is missing. Submissions are not asked about: those the machine cannot build
    were left out when the package was read, with a warning."""
    lines = []
    for program in programs:
        if program.kind == "submission":
            continue
        missing = missing_tool(program)
        if missing:
            lines.append("%s %s needs %s" % (program.kind.replace("_", " "), program.name, missing))
    return "\n".join(lines) or None


def build(program: Program, folder, limits: runner.Limits, include_dir=None) -> Built:
    if os.path.isdir(program.path):
        shutil.copytree(program.path, folder, symlinks=False, ignore=_special_files)
    else:
        os.makedirs(folder)
        shutil.copy(program.path, os.path.join(folder, os.path.basename(program.path)))
    if include_dir and os.path.isdir(include_dir):
        shutil.copytree(include_dir, folder, dirs_exist_ok=True, ignore=_special_files)
    if program.language == "scripts":
        return _scripts(program, folder, limits)
    if program.language == CHECKTESTDATA:
        return _checktestdata(program, folder, limits)
    language = languages.BY_CODE[program.language]
    sources = sorted(set(program.sources) | set(language.sources(sorted(_included(include_dir)))))
    fields = _fields(folder, sources)
    run = _command(folder, ".judge-run", language.run, fields)
    if language.compile is None:
        return Built(program, run, "")
    return _step(program, folder, _command(folder, ".judge-compile", language.compile, fields), limits, run)


def _special_files(folder, names):
    """FIFOs, sockets and devices: copying one would wait or fail, and no build needs one."""
    return [n for n in names if not os.path.isdir(os.path.join(folder, n)) and
            not os.path.isfile(os.path.join(folder, n))]


def _fields(folder, sources):
    main = languages.main_file(sources)
    main_class = os.path.splitext(os.path.basename(main))[0]
    return {"{path}": folder, "{binary}": os.path.join(folder, ".judge-binary"),
            "{mainfile}": os.path.join(folder, main), "{mainclass}": main_class,
            "{Mainclass}": main_class[:1].upper() + main_class[1:], "{files}": sources}


def _substitute(words, fields):
    result = []
    for word in words:
        if word == "{files}":
            result += fields["{files}"]
            continue
        for field, value in fields.items():
            if field != "{files}":
                word = word.replace(field, value)
        result.append(word)
    tool = shutil.which(result[0]) if not os.path.isabs(result[0]) else None
    return [tool or result[0]] + result[1:]


def _command(folder, script_name, words, fields):
    """The command as a list of words; one that needs to know its memory goes through a script."""
    command = _substitute(words, fields)
    if not languages.needs_run_time_fields(command):
        return command
    script = os.path.join(folder, script_name)
    _write_script(script, MEMORY_PREAMBLE + "exec " + " ".join(_shell_word(w) for w in command) + ' "$@"\n')
    return [script]


def _shell_word(word):
    """The word quoted for sh, with the memory fields left for the shell to fill in."""
    parts = [word]
    for field in languages.RUN_TIME_FIELDS:
        parts = [piece for part in parts for piece in _split_keep(part, field)]
    return "".join('"${%s}"' % p[1:-1] if p in languages.RUN_TIME_FIELDS else shlex.quote(p) for p in parts if p)


def _split_keep(text, separator):
    pieces = text.split(separator)
    result = [pieces[0]]
    for piece in pieces[1:]:
        result += [separator, piece]
    return result


def _write_script(path, body):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    _make_executable(path)


def _included(include_dir):
    if not include_dir or not os.path.isdir(include_dir):
        return set()
    return {f for f in os.listdir(include_dir) if os.path.isfile(os.path.join(include_dir, f))}


def _checktestdata(program, folder, limits):
    """As the reference tool does, the program is checked by a run on empty input: 0 (valid) or 1
    (invalid) means it parsed, anything else is a build failure."""
    tool = shutil.which("checktestdata")
    if tool is None:
        return Built(program, None, "needs " + CHECKTESTDATA_HELP)
    source = os.path.join(folder, program.sources[0])
    done = _step(program, folder, [tool, source], limits, None, accepted=(0, 1))
    if done.log:
        return done
    script = os.path.join(folder, ".judge-run")
    _write_script(script, CHECKTESTDATA_RUN.format(checktestdata=shlex.quote(tool), program=shlex.quote(source)))
    return Built(program, [script], "")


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


def _step(program, folder, command, limits, result, accepted=(0,)):
    log_dir = os.path.join(folder, ".judge-build")
    os.makedirs(log_dir, exist_ok=True)
    log = os.path.join(log_dir, "log")
    # Compilers that keep a cache (Go) keep it in the build folder, not in the user's home.
    env = dict(os.environ, GOCACHE=os.path.join(log_dir, "go-cache"), GO111MODULE="off")
    outcome = runner.run(runner.Request(command=command, cwd=folder, stdout=log, stderr=log + ".stderr",
                                        stdin=os.devnull, limits=limits, env=env))
    if outcome.start_error is None and not outcome.wall_capped and outcome.signal is None \
            and outcome.exit_code in accepted:
        return Built(program, result, "")
    text = b""
    for path in (log, log + ".stderr"):
        with open(path, "rb") as f:
            text += f.read()
    lines = text.decode(errors="replace").rstrip("\n").split("\n")[-LOG_TAIL_LINES:]
    why = "timed out" if outcome.wall_capped else outcome.status_text()
    return Built(program, None, "build %s; the end of its log:\n" % why + "\n".join("  | " + line for line in lines))
