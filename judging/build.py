"""Building a package's programs by the format's rules, each in a fresh folder of the work folder.

A program in a language of the table (judging/languages.py) is compiled with its command there
and run with its run command; a validator's or grader's folder with build/run scripts runs its
build in (a copy of) the folder and then its run; a checktestdata program (.ctd) is checked by
the checktestdata program found on PATH and run through a small script that turns its verdict
into the validator protocol's exit codes. Submissions get the package's include/<language>/
files first. A build runs under the compilation limits like any run, and a failure keeps its
log's tail. Nothing is built outside the work folder.

A program's folder is kept from one run to the next (the work folder keeps its build/), and a
build found there is used again when nothing that went into it changed: a stamp in the folder
holds a digest of what the build was made from (every file copied in, the commands with the
tools they resolve to, the limits, this file) and one of every file in the folder after the
build. Both must match, so a run that altered a built copy gets it built afresh. A compile
error is kept as well; a build stopped by the machine (the wall-clock cap, a signal, a tool that
would not start) is not, so the next run tries again.
"""

import dataclasses
import functools
import hashlib
import json
import os
import shlex
import shutil
import stat
from typing import Dict, List, Optional, Sequence, Tuple

from judging import languages, runner, verdicts
from judging.package import CHECKTESTDATA, Program
from judging.work import WORK_MARKER

LOG_TAIL_LINES = 20
STAMP = ".judge-stamp"
STAMP_FORMAT = 1
# The copy a build starts from is made beside its folder under a name no program can have (a
# program's name never begins with "."), so that it can be compared with the last build's first.
STAGING_PREFIX = ".new-"
READ_CHUNK = 1 << 20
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
    reused: bool = False  # an earlier run's build, nothing that went into it changed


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


def build(program: Program, folder: str, limits: runner.Limits, include_dir: Optional[str] = None) -> Built:
    """The program built in the folder: the build an earlier run left there when nothing that
    went into it changed, else a new one in the emptied folder."""
    _plain_parents(folder)
    parent, name = os.path.split(os.path.normpath(folder))
    staging = os.path.join(parent, STAGING_PREFIX + name)
    _remove(staging)
    if os.path.isdir(program.path):
        shutil.copytree(program.path, staging, symlinks=False, ignore=_special_files)
    else:
        os.makedirs(staging)
        shutil.copy(program.path, os.path.join(staging, os.path.basename(program.path)))
    if include_dir and os.path.isdir(include_dir):
        shutil.copytree(include_dir, staging, dirs_exist_ok=True, ignore=_special_files)
    words = _words(program, folder, include_dir)
    inputs = _inputs_digest(program, folder, staging, limits, words)
    earlier = _earlier(program, folder, inputs)
    if earlier is not None:
        _remove(staging)
        return earlier
    _remove(folder)
    os.rename(staging, folder)
    built, lasting = _build(program, folder, limits, words)
    if lasting:
        _write_stamp(folder, inputs, built)
    return built


def _build(program: Program, folder: str, limits: runner.Limits,
           words: Tuple[Optional[List[str]], Optional[List[str]]]) -> Tuple[Built, bool]:
    """The build, and whether it may be used again: not when the machine stopped it."""
    if program.language == "scripts":
        return _scripts(program, folder, limits)
    if program.language == CHECKTESTDATA:
        return _checktestdata(program, folder, limits)
    compile_words, run_words = words
    assert run_words is not None
    run = _command(folder, ".judge-run", run_words)
    if compile_words is None:
        return Built(program, run, ""), True
    return _step(program, folder, _command(folder, ".judge-compile", compile_words), limits, run)


def _words(program: Program, folder: str,
           include_dir: Optional[str]) -> Tuple[Optional[List[str]], Optional[List[str]]]:
    """A language of the table's compile and run commands for the folder, before any script."""
    language = languages.BY_CODE.get(program.language)
    if language is None:
        return None, None
    sources = sorted(set(program.sources) | set(language.sources(sorted(_included(include_dir)))))
    fields = _fields(folder, sources)
    return (_substitute(language.compile, fields) if language.compile else None), _substitute(language.run, fields)


def _inputs_digest(program: Program, folder: str, staging: str, limits: runner.Limits,
                   words: Tuple[Optional[List[str]], Optional[List[str]]]) -> str:
    """A digest of everything a build is made from. The commands name the folder, so a folder
    moved elsewhere is built again; PATH decides the tools a build script finds."""
    inside = os.path.join(os.path.abspath(folder), "")
    tools = [w[0] for w in words if w and not os.path.abspath(w[0]).startswith(inside)]  # not what is built
    if program.language == CHECKTESTDATA:
        tools.append(shutil.which("checktestdata") or "")
    recipe = {"format": STAMP_FORMAT, "judge": _own_digest(), "kind": program.kind, "language": program.language,
              "entry": repr(languages.BY_CODE.get(program.language)), "sources": sorted(program.sources),
              "folder": os.path.abspath(folder), "limits": dataclasses.asdict(limits),
              "path": os.environ.get("PATH", ""), "commands": list(words), "tools": [_tool(t) for t in tools],
              "files": _tree_digest(staging)}
    return hashlib.sha256(json.dumps(recipe, sort_keys=True).encode()).hexdigest()


@functools.lru_cache(maxsize=None)
def _own_digest() -> str:
    with open(__file__, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def _tool(path: str) -> List[object]:
    """A tool as the file it resolves to, its size and time: an upgraded compiler builds anew."""
    if not os.path.isabs(path):
        return [path]
    try:
        real = os.path.realpath(path)
        info = os.stat(real)
    except OSError:
        return [path]
    return [path, real, info.st_size, info.st_mtime_ns]


def _tree_digest(root: str, skip: Sequence[str] = ()) -> str:
    """A digest of every entry under the folder (names, kinds, modes, contents); links and
    special files count as what they are, never followed or opened."""
    digest = hashlib.sha256()
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative in skip:
                continue
            info = os.lstat(path)
            if stat.S_ISREG(info.st_mode):
                content = _file_digest(path).encode()
            elif stat.S_ISLNK(info.st_mode):
                content = os.fsencode(os.readlink(path))
            else:
                content = b""
            digest.update(os.fsencode(relative) + b"\0" + b"%o\0" % info.st_mode + content + b"\0")
    return digest.hexdigest()


def _file_digest(path: str) -> str:
    # O_NONBLOCK: a FIFO put in place of the file since it was looked at must not hold the build.
    with os.fdopen(os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK), "rb") as f:
        if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
            return "not a file"
        digest = hashlib.sha256()
        while True:
            chunk = f.read(READ_CHUNK)
            if not chunk:
                return digest.hexdigest()
            digest.update(chunk)


def _earlier(program: Program, folder: str, inputs: str) -> Optional[Built]:
    """The build an earlier run left in the folder, if it was made from the same inputs and its
    files are still as that build left them."""
    try:
        if not stat.S_ISDIR(os.lstat(folder).st_mode):
            return None
        with os.fdopen(os.open(os.path.join(folder, STAMP), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK), "rb") as f:
            if not stat.S_ISREG(os.fstat(f.fileno()).st_mode):
                return None
            stamp = json.loads(f.read())
    except (OSError, ValueError):
        return None
    if not isinstance(stamp, dict) or stamp.get("format") != STAMP_FORMAT or stamp.get("inputs") != inputs:
        return None
    command, log = stamp.get("command"), stamp.get("log")
    if not isinstance(log, str) or not (command is None or isinstance(command, list) and
                                        all(isinstance(word, str) for word in command)):
        return None
    try:
        if stamp.get("outputs") != _tree_digest(folder, skip=(STAMP,)):
            return None
    except OSError:
        return None  # a file made unreadable since: built anew
    return Built(program, command, log, reused=True)


def _write_stamp(folder: str, inputs: str, built: Built) -> None:
    try:
        outputs = _tree_digest(folder, skip=(STAMP,))
    except OSError:
        return  # a build that left a file it cannot read is built again next time
    stamp = {"format": STAMP_FORMAT, "inputs": inputs, "outputs": outputs, "command": built.command, "log": built.log}
    path = os.path.join(folder, STAMP)
    _remove(path)  # a build script may have left one, or a link by that name
    # A stamp cut short is not JSON, so an interrupted write is read as no stamp.
    with os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o644), "w") as f:
        json.dump(stamp, f)


def _plain_parents(folder: str) -> None:
    """The folders above the build folder up to the work folder it is in as plain folders: a link
    or file that a run put among them is removed, never followed, since what it points to is not
    the judge's to empty or build in."""
    chain = []
    current = os.path.dirname(os.path.abspath(folder))
    while not (_is_plain_folder(current) and os.path.isfile(os.path.join(current, WORK_MARKER))):
        parent = os.path.dirname(current)
        if parent == current:
            return  # in no work folder: nothing here is the judge's to remove
        chain.append(current)
        current = parent
    for path in reversed(chain):
        if os.path.lexists(path) and not _is_plain_folder(path):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass  # another build's thread removed it first


def _is_plain_folder(path: str) -> bool:
    try:
        return stat.S_ISDIR(os.lstat(path).st_mode)
    except OSError:
        return False


def _remove(path: str) -> None:
    """Removes what is at the path, a link itself and not what it points to."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return
    if stat.S_ISDIR(info.st_mode):
        shutil.rmtree(path)
    else:
        os.unlink(path)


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


def _command(folder, script_name, command):
    """The command as a list of words; one that needs to know its memory goes through a script."""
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
        return Built(program, None, "needs " + CHECKTESTDATA_HELP), False
    source = os.path.join(folder, program.sources[0])
    done, lasting = _step(program, folder, [tool, source], limits, None, accepted=(0, 1))
    if done.log:
        return done, lasting
    script = os.path.join(folder, ".judge-run")
    _write_script(script, CHECKTESTDATA_RUN.format(checktestdata=shlex.quote(tool), program=shlex.quote(source)))
    return Built(program, [script], ""), True


def _scripts(program, folder, limits):
    build_script = os.path.join(folder, "build")
    if os.path.isfile(build_script):
        _make_executable(build_script)
        done, lasting = _step(program, folder, [build_script], limits, None)
        if done.log:
            return done, lasting
    run_script = os.path.join(folder, "run")
    if not os.path.isfile(run_script):
        return Built(program, None, "no run script after the build"), True
    _make_executable(run_script)
    return Built(program, [run_script], ""), True


def _make_executable(path):
    mode = os.stat(path).st_mode
    os.chmod(path, mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def _step(program, folder, command, limits, result, accepted=(0,)) -> Tuple[Built, bool]:
    """The build step's result, and whether it may be used again: a compile error may, a step
    that could not start, ran out of time or was killed may not (the next run tries again)."""
    log_dir = os.path.join(folder, ".judge-build")
    os.makedirs(log_dir, exist_ok=True)
    log = os.path.join(log_dir, "log")
    # Compilers that keep a cache (Go) keep it in the build folder, not in the user's home. A
    # folder is built only from empty, so the cache serves no later build and goes at once.
    cache = os.path.join(log_dir, "go-cache")
    env: Dict[str, str] = dict(os.environ, GOCACHE=cache, GO111MODULE="off")
    outcome = runner.run(runner.Request(command=command, cwd=folder, stdout=log, stderr=log + ".stderr",
                                        stdin=os.devnull, limits=limits, env=env))
    shutil.rmtree(cache, ignore_errors=True)
    settled = outcome.start_error is None and not outcome.wall_capped and outcome.signal is None
    if settled and outcome.exit_code in accepted:
        return Built(program, result, ""), True
    # A step that never started wrote no log: its start error says why.
    text = b"".join(verdicts.tail(path, 1 << 16) for path in (log, log + ".stderr"))
    lines = text.decode(errors="replace").rstrip("\n").split("\n")[-LOG_TAIL_LINES:]
    why = "timed out" if outcome.wall_capped else outcome.status_text()
    return Built(program, None, "build %s; the end of its log:\n" % why + "\n".join("  | " + line for line in lines)), \
        settled
