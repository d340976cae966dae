"""Running one program under limits, with nothing that it started left behind.

A run is carried out by a supervisor, the small program judging/supervisor.cpp, which the judge
starts (os.posix_spawn: no Python code runs in a forked copy of the threaded judge) with the
request in its arguments and the program's environment as its own. It marks itself a child
subreaper, forks the program into a process group of its own with its resource limits, its
standard streams on files (never pipes, so no descendant can hold the judge up) and its working
folder, and waits for it no longer than the wall-clock cap. When the program has ended, or been
killed at the cap, the supervisor kills every process still below it (orphans of the run come to
it, being the subreaper, whatever sessions or double forks they used), reaps them, and reports
the program's exit status, CPU time (less what the supervisor's own forked child spent before the
exec) and peak memory from the kernel's accounting (wait4), the identity of the file given as
standard output and the number of processes it could not kill, in one line on a pipe. The judge
waits for nothing else. SIGINT, SIGTERM or SIGHUP to a supervisor stop the run, and the clean-up
goes on as usual; one killed outright leaves its run to a second process of the supervisor above
it, which kills all of it. A supervisor that fails or reports nothing readable gives the start
failure "the supervisor failed".

Limits: CPU time as RLIMIT_CPU (the limit rounded up to whole seconds, so that a loop is stopped
by the kernel; the verdict compares the measured time with the limit itself), memory as RLIMIT_AS,
output as RLIMIT_FSIZE on every file the program writes, no core files, and the stack as large
as the environment allows (deep recursion is a fair way to solve a problem; the memory limit
still bounds it). A limit above the hard limit of the judge's own environment cannot be granted:
runs get the hard limit instead, and the judge says so once on standard error.

The supervisor is built on first use with g++ into build/supervisor/<digest>/ of this repository
(the digest is of the source and the compiler), or, where that cannot be written, into the
user's cache folder or the temporary folder; JUDGE_SUPERVISOR=PATH names a prebuilt one instead.
"""

import atexit
import dataclasses
import hashlib
import math
import os
import select
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from typing import Callable, Dict, List, Optional, Set, Tuple
from urllib.parse import unquote

from judging import sandbox
from judging.errors import SetupError

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "supervisor.cpp")
_REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_FLAGS = ["-std=c++17", "-O2"]
# Linked statically where the C library allows it: a run starts three processes of the
# supervisor's image, and a dynamic one costs about a millisecond more a run in loading and
# copying its libraries. A machine without the static C library gets the plain link.
_LINKS: List[List[str]] = [["-static"], []]
# What a supervisor of the report's form says to --version (supervisor.cpp's kVersion).
_VERSION = b"judge-supervisor 3\n"
# Where g++ is looked for when the caller's PATH has none: the judge's launcher adds these too.
_SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"
_FAILED = "the supervisor failed"


@dataclasses.dataclass(frozen=True)
class Limits:
    wall_seconds: float
    cpu_seconds: Optional[float] = None
    memory_bytes: Optional[int] = None
    output_bytes: Optional[int] = None


@dataclasses.dataclass(frozen=True)
class Request:
    command: List[str]
    cwd: str
    stdout: str
    stderr: str
    limits: Limits
    stdin: Optional[str] = None
    env: Optional[Dict[str, str]] = None
    # A submission's run: in the sandbox where there is one, and with the clean environment
    # (sandbox.ENVIRONMENT, and of env only the names sandbox.PASSED) in either mode.
    contained: Optional[sandbox.Contained] = None


@dataclasses.dataclass(frozen=True)
class Outcome:
    exit_code: Optional[int]  # None when ended by a signal
    signal: Optional[int]
    cpu_seconds: float
    wall_seconds: float
    peak_memory_kib: int
    wall_capped: bool
    start_error: Optional[str]  # the program could not be started at all
    stdout_identity: Optional[List[int]]  # (device, inode) of the file the program was given
    left_behind: int  # processes that could not be killed in time
    # When the program ended (was reaped), on the monotonic clock that time.monotonic() reads: two
    # runs at once are ordered by it (an interactive run's two sides), not by when their reports came.
    ended_at: float = 0.0

    def ended_normally(self) -> bool:
        return self.start_error is None and not self.wall_capped and self.signal is None and self.exit_code == 0

    def status_text(self) -> str:
        if self.start_error is not None:
            return "not started: " + self.start_error
        if self.signal is not None:
            return "signal %d (%s)" % (self.signal, signal_name(self.signal))
        return "exit %s" % self.exit_code


def signal_name(number: int) -> str:
    try:
        return signal.Signals(number).name
    except ValueError:
        return "SIG%d" % number


def run(request: Request) -> Outcome:
    """Run one program to its end or its cap; safe to call from several threads at once."""
    if _stopping.is_set():
        return _failed(STOPPED)
    settings, notes = applied_limits(request.limits, _hard_limit)
    _say_once(notes)
    argv = [supervisor(), "--cwd", os.fspath(request.cwd), "--stdout", os.fspath(request.stdout),
            "--stderr", os.fspath(request.stderr), "--wall", repr(float(request.limits.wall_seconds))]
    if request.stdin is not None:
        argv += ["--stdin", os.fspath(request.stdin)]
    for number, soft, hard in settings:
        argv += ["--limit", "%d:%s:%s" % (number, _limit_word(soft), _limit_word(hard))]
    command = [os.fspath(word) for word in request.command]
    env = os.environ if request.env is None else request.env
    groups = None
    if request.contained is not None:
        env = sandbox.environment(request.env)
        mode = sandbox.mode()
        if mode.sandboxed:
            assert mode.bwrap is not None
            contained = dataclasses.replace(request.contained, readable=tuple(dict.fromkeys(
                request.contained.readable + sandbox.readable_of([argv[0]] + command))))
            command = [mode.bwrap] + sandbox.mounts(contained) + ["--as-pid-1", "--", argv[0], "--inner", "--"] \
                + command
            argv.append("--nested")
        if mode.cgroups is not None:
            try:
                groups = sandbox.RunGroups(mode.cgroups, request.contained.memory_bytes)
            except OSError as error:
                return _failed("its control groups could not be made: %s" % error.strerror)
            for procs in groups.procs():
                argv += ["--join", procs]
    argv += ["--"] + command
    outcome = _failed()
    try:
        outcome = _supervised(argv, env, request.limits.wall_seconds)
    finally:
        if groups is not None:
            out_of_memory, peak = groups.out_of_memory(), groups.peak_kib()
            groups.hand_back(outcome.start_error is None and outcome.left_behind == 0)
    if groups is not None and out_of_memory and outcome.start_error is None:
        # The kernel killed a process for the run's memory as a whole: the run reached its limit.
        outcome = dataclasses.replace(outcome, peak_memory_kib=max(outcome.peak_memory_kib, peak))
    return outcome


# How long past its wall-clock cap a supervisor may take to report: its clean-up is at most two
# seconds in each of its two processes. One that takes longer (stopped, say) is killed.
REPORT_GRACE_SECONDS = 10.0
STOPPED = "the judge was stopped"
_stopping = threading.Event()
_live: Set[int] = set()  # the guards of the runs going on, each the leader of its process group
_live_lock = threading.Lock()


def _supervised(argv: List[str], env, wall_seconds: float) -> Outcome:
    # Only the write end given as the supervisor's standard output reaches it: every descriptor
    # Python opens is close-on-exec, so a run holds no other run's pipe. The supervisor stays in
    # the judge's process group, so that a terminal's Ctrl-C reaches it at once.
    read_end, write_end = os.pipe()
    try:
        try:
            with _live_lock:
                if _stopping.is_set():
                    return _failed(STOPPED)
                pid = os.posix_spawn(argv[0], argv, env,
                                     file_actions=[(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                                                   (os.POSIX_SPAWN_DUP2, write_end, 1)])
                _live.add(pid)
        except OSError:
            return _failed()
        finally:
            os.close(write_end)
        if _stopping.is_set():  # a stop that came while it started, and did not see it
            os.kill(pid, signal.SIGTERM)
        try:
            report, late = _read_until(read_end, time.monotonic() + wall_seconds + REPORT_GRACE_SECONDS)
            if late:
                _kill_late(pid, read_end)
            _, status = os.waitpid(pid, 0)
        finally:
            with _live_lock:
                _live.discard(pid)
    finally:
        os.close(read_end)
    if late:
        return _failed("the supervisor did not report within %g s of the run's cap" % REPORT_GRACE_SECONDS)
    outcome = _parsed(report) if os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0 else None
    if outcome is None:
        return _failed(STOPPED if _stopping.is_set() else _FAILED)
    return outcome


def _read_until(fd: int, deadline: float) -> Tuple[bytes, bool]:
    """What comes on fd up to its end, and whether the deadline passed first."""
    chunks: List[bytes] = []
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            return b"".join(chunks), True
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(fd, 4096)
        if not chunk:
            return b"".join(chunks), False
        chunks.append(chunk)


def _kill_late(guard: int, read_end: int) -> None:
    """A supervisor that did not report (one that a run stopped, say): let go on and asked to stop
    the run, which it passes on to the supervisor proper; then, if it has not ended, killed. Its
    run then dies with the supervisor proper, which is told by its death signal."""
    for number in (signal.SIGCONT, signal.SIGTERM):
        try:
            os.kill(guard, number)
        except OSError:
            pass
    _read_until(read_end, time.monotonic() + 5.0)
    try:
        os.kill(guard, signal.SIGKILL)
    except OSError:
        pass


def stop_all() -> None:
    """Every run going on is stopped, and no new one starts: for a judge that is being stopped.
    Safe in a signal handler: it takes no lock."""
    _stopping.set()
    while True:
        try:
            guards = list(_live)
            break
        except RuntimeError:  # changed by a run's thread meanwhile
            continue
    for guard in guards:
        try:
            os.kill(guard, signal.SIGTERM)
        except OSError:
            pass


def _remove_groups() -> None:
    sandbox.remove_own_groups()


atexit.register(_remove_groups)


def _failed(why: str = _FAILED) -> Outcome:
    return Outcome(None, None, 0.0, 0.0, 0, False, why, None, 0)


def _limit_word(value: int) -> str:
    return "inf" if value == _INFINITY else str(value)


_FIELDS = {"exit_code", "signal", "cpu_seconds", "wall_seconds", "ended_at", "peak_memory_kib", "wall_capped",
           "stdout_identity", "left_behind", "start_error"}


def _parsed(report: bytes) -> Optional[Outcome]:
    """The outcome in a supervisor's report line, or None for anything else."""
    try:
        line = report.decode("ascii")
        words = dict(word.split("=", 1) for word in line.split(" "))
        if not line.endswith("\n") or line.count("\n") != 1 or set(words) != _FIELDS:
            return None
        words["start_error"] = words["start_error"][:-1]
        identity = None if words["stdout_identity"] == "-" else [int(n) for n in words["stdout_identity"].split(":")]
        if identity is not None and len(identity) != 2 or words["wall_capped"] not in ("0", "1"):
            return None
        return Outcome(
            exit_code=None if words["exit_code"] == "-" else int(words["exit_code"]),
            signal=None if words["signal"] == "-" else int(words["signal"]),
            cpu_seconds=float(words["cpu_seconds"]),
            wall_seconds=float(words["wall_seconds"]),
            peak_memory_kib=int(words["peak_memory_kib"]),
            wall_capped=words["wall_capped"] == "1",
            start_error=None if words["start_error"] == "-" else unquote(words["start_error"], errors="replace"),
            stdout_identity=identity,
            left_behind=int(words["left_behind"]),
            ended_at=float(words["ended_at"]),
        )
    except ValueError:
        return None


_supervisor_path: Optional[str] = None
_supervisor_error: Optional[str] = None
_supervisor_lock = threading.Lock()


def supervisor() -> str:
    """The supervisor's path: JUDGE_SUPERVISOR's, else the build of supervisor.cpp, made on the
    first call of the process; found once, checked once. Raises SetupError."""
    global _supervisor_path, _supervisor_error
    with _supervisor_lock:
        if _supervisor_path is None and _supervisor_error is None:
            named = os.environ.get("JUDGE_SUPERVISOR")
            try:
                path = os.path.abspath(named) if named else _built()
                _check(path, "JUDGE_SUPERVISOR=" + named if named else path)
                _supervisor_path = path
            except SetupError as error:
                _supervisor_error = str(error)
        if _supervisor_path is None:
            raise SetupError(_supervisor_error)
        return _supervisor_path


def _check(path: str, name: str) -> None:
    try:
        done = subprocess.run([path, "--version"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=30)
    except OSError as error:
        raise SetupError("the run supervisor %s cannot be started: %s" % (name, error.strerror)) from None
    except subprocess.TimeoutExpired:
        raise SetupError("the run supervisor %s does not answer --version" % name) from None
    if done.returncode != 0 or done.stdout != _VERSION:
        raise SetupError("%s is not the judge's run supervisor: --version gives exit %d and %r, not %r"
                         % (name, done.returncode, done.stdout.decode(errors="replace")[:200],
                            _VERSION.decode()))


def _built() -> str:
    """The build of supervisor.cpp for this compiler, made now if no judge made it before."""
    compiler = shutil.which("g++") or shutil.which("g++", path=_SYSTEM_PATH)
    if compiler is None:
        raise SetupError("the run supervisor (%s) is built with g++, which is not on PATH"
                         % os.path.relpath(SOURCE, _REPOSITORY))
    with open(SOURCE, "rb") as f:
        source = f.read()
    try:
        version = subprocess.run([compiler, "--version"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout
    except OSError as error:
        raise SetupError("%s cannot be started to build the run supervisor: %s" % (compiler, error.strerror)) from None
    flags = " ".join(_FLAGS + ["|".join(" ".join(link) for link in _LINKS)])
    digest = hashlib.sha256(b"\0".join([source, os.path.realpath(compiler).encode(), version,
                                        flags.encode()])).hexdigest()[:20]
    tried = []
    for base in _cache_folders():
        folder = os.path.join(base, digest)
        binary = os.path.join(folder, "supervisor")
        if os.path.isfile(binary) and os.access(binary, os.X_OK):
            return binary
        try:
            os.makedirs(folder, exist_ok=True)
            fd, temporary = tempfile.mkstemp(dir=folder, prefix=".supervisor-")
            os.close(fd)
        except OSError as error:
            tried.append("%s (%s)" % (base, error.strerror))
            continue
        try:
            for link in _LINKS:
                done = subprocess.run([compiler] + _FLAGS + link + ["-o", temporary, SOURCE],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                if done.returncode == 0:
                    break
            if done.returncode != 0:
                raise SetupError("the run supervisor (%s) could not be built:\n%s"
                                 % (os.path.relpath(SOURCE, _REPOSITORY), done.stdout.decode(errors="replace")))
            # Into place whole, so that a judge starting meanwhile never sees a part of it.
            os.chmod(temporary, 0o755)
            os.replace(temporary, binary)
        finally:
            if os.path.exists(temporary):
                os.remove(temporary)
        return binary
    raise SetupError("no folder to build the run supervisor in: " + ", ".join(tried))


def _cache_folders() -> List[str]:
    folders = [os.path.join(_REPOSITORY, "build", "supervisor")]
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    if os.path.isabs(cache):
        folders.append(os.path.join(cache, "vorplex", "supervisor"))
    # The temporary folder is shared: ours only if it is this user's and nobody else may write in it.
    private = os.path.join(tempfile.gettempdir(), "vorplex-supervisor-%d" % os.getuid())
    try:
        os.makedirs(private, mode=0o700, exist_ok=True)
        info = os.lstat(private)
        if info.st_uid == os.getuid() and not info.st_mode & 0o022 and os.path.isdir(private) \
                and not os.path.islink(private):
            folders.append(private)
    except OSError:
        pass
    return folders


Setting = Tuple[int, int, int]  # (resource, soft, hard)
_INFINITY = resource.RLIM_INFINITY
_MIB = 1 << 20


def applied_limits(limits: Limits, hard_limit: Callable[[int], int]) -> Tuple[List[Setting], List[Tuple[int, str]]]:
    """The resource limits a run gets, each capped at the hard limit that hard_limit(resource)
    gives (no process may raise it), and a note on each cap that takes something from the run."""
    # (resource, soft, hard, the amount a note names: the soft limit, but for the output's byte)
    wanted = [(resource.RLIMIT_CORE, 0, 0, 0), (resource.RLIMIT_STACK, _INFINITY, _INFINITY, _INFINITY)]
    if limits.cpu_seconds is not None:
        # The limit rounded up to whole seconds: the kernel stops a loop there, and the verdict
        # compares the measured time with the limit itself (a run that reaches the cut-off is over
        # it). A second more, as the reference tool gives, changes no verdict and costs each
        # time limit's run a second.
        soft = max(1, int(math.ceil(limits.cpu_seconds)))
        wanted.append((resource.RLIMIT_CPU, soft, soft + 1, soft))
    if limits.output_bytes is not None:
        # A byte past the limit may be written, so that an output of exactly the limit is told
        # apart from one over it (a program may ignore the signal and go on).
        over = limits.output_bytes + 1
        wanted.append((resource.RLIMIT_FSIZE, over, over, limits.output_bytes))
    if limits.memory_bytes is not None:
        wanted.append((resource.RLIMIT_AS, limits.memory_bytes, limits.memory_bytes, limits.memory_bytes))
    settings: List[Setting] = []
    notes: List[Tuple[int, str]] = []
    for number, soft, hard, asked in wanted:
        ceiling = hard_limit(number)
        settings.append((number, _lower(soft, ceiling), _lower(hard, ceiling)))
        if _lower(soft, ceiling) != soft:
            notes.append((number, _cap_note(number, asked, ceiling)))
    return settings, notes


def _lower(value, ceiling):
    if ceiling == _INFINITY:
        return value
    return ceiling if value == _INFINITY else min(value, ceiling)


_WHAT = {resource.RLIMIT_STACK: "stack limit", resource.RLIMIT_CPU: "CPU time cut-off",
         resource.RLIMIT_FSIZE: "output limit", resource.RLIMIT_AS: "memory limit"}


def _amount(number, value):
    if value == _INFINITY:
        return "unlimited"
    if number == resource.RLIMIT_CPU:
        return "%d s" % value
    return "%d MiB" % (value // _MIB) if value % _MIB == 0 else "%d bytes" % value


def _cap_note(number, wanted, ceiling):
    if wanted == _INFINITY:
        return "the %s of runs is this environment's hard limit %s, not unlimited" % (
            _WHAT[number], _amount(number, ceiling))
    return "the %s %s is above this environment's hard limit %s; runs get %s" % (
        _WHAT[number], _amount(number, wanted), _amount(number, ceiling), _amount(number, ceiling))


def _hard_limit(number):
    return resource.getrlimit(number)[1]


_said: Set[int] = set()
_said_lock = threading.Lock()


def _say_once(notes):
    """Each kind of cap is told once per judge process, however many runs it takes from."""
    for number, text in notes:
        with _said_lock:
            if number in _said:
                continue
            _said.add(number)
            sys.stderr.write("judge: %s\n" % text)
            sys.stderr.flush()
