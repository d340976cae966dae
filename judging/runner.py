"""Running one program under limits, with nothing that it started left behind.

A run is carried out by a supervisor: a process forked from the judge that marks itself a child
subreaper, forks the program into a process group of its own with its resource limits, its
standard streams on files (never pipes, so no descendant can hold the judge up) and its working
folder, and waits for it no longer than the wall-clock cap. When the program has ended, or been
killed at the cap, the supervisor kills every process still below it (orphans of the run come to
it, being the subreaper, whatever sessions or double forks they used), reaps them, and reports
the program's exit status, CPU time and peak memory from the kernel's accounting (wait4) to the
judge over a pipe. The judge waits for nothing else.

Limits: CPU time as RLIMIT_CPU (a little above the limit, so that a loop is stopped by the
kernel; the verdict compares the measured time with the limit itself), memory as RLIMIT_AS,
output as RLIMIT_FSIZE on every file the program writes, no core files, and the stack as large
as the environment allows (deep recursion is a fair way to solve a problem; the memory limit
still bounds it). A limit above the hard limit of the judge's own environment cannot be granted:
runs get the hard limit instead, and the judge says so once on standard error.
"""

import ctypes
import dataclasses
import json
import math
import os
import resource
import select
import signal
import sys
import threading
import time
from typing import Callable, Dict, List, Optional, Set, Tuple

PR_SET_CHILD_SUBREAPER = 36
_LIBC = ctypes.CDLL(None, use_errno=True)
# How long the supervisor keeps killing the run's processes before it gives up on a stubborn one
# (one in uninterruptible sleep); it reports them as left behind.
_CLEAN_UP_SECONDS = 2.0
_LONGEST_POLL_MS = 1 << 30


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

    def ended_normally(self):
        return self.start_error is None and not self.wall_capped and self.signal is None and self.exit_code == 0

    def status_text(self):
        if self.start_error is not None:
            return "not started: " + self.start_error
        if self.signal is not None:
            return "signal %d (%s)" % (self.signal, signal_name(self.signal))
        return "exit %d" % self.exit_code


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "SIG%d" % number


def run(request: Request) -> Outcome:
    """Run one program to its end or its cap; safe to call from several threads at once."""
    settings, notes = applied_limits(request.limits, _hard_limit)
    _say_once(notes)
    read_end, write_end = os.pipe()
    supervisor = os.fork()
    if supervisor == 0:
        try:
            os.close(read_end)
            _supervise(request, settings, write_end)
        finally:
            os._exit(70)
    os.close(write_end)
    chunks = []
    with os.fdopen(read_end, "rb") as report:
        for chunk in iter(lambda: report.read(65536), b""):
            chunks.append(chunk)
    os.waitpid(supervisor, 0)
    try:
        return Outcome(**json.loads(b"".join(chunks)))
    except (ValueError, TypeError):
        return Outcome(None, None, 0.0, 0.0, 0, False, "the supervisor failed", None, 0)


def _supervise(request, settings, report_fd):
    # Descriptors of other runs, opened by other threads of the judge, must not be held here: a
    # reader waiting for the end of its report would wait for this run too.
    _close_all_but(report_fd)
    # An interrupt (Ctrl-C reaches the judge's whole process group) must not end the supervisor
    # before it has cleaned up: it stops the run instead, and the clean-up goes on as usual.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_IGN)
    _LIBC.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    exec_read, exec_write = os.pipe()  # both close-on-exec: end of file means the exec worked
    start = time.monotonic()
    child = os.fork()
    if child == 0:
        os.close(exec_read)
        _start_program(request, settings, exec_write)
    os.close(exec_write)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda *_: _kill(child, group=True))
    with os.fdopen(exec_read, "rb") as exec_report:
        first_line, _, error = exec_report.read().partition(b"\n")
    fields = first_line.split()
    identity = [int(n) for n in fields[:2]] or None
    before_exec = float(fields[2]) if len(fields) == 3 else 0.0
    start_error = error.decode(errors="replace") or None
    capped, status, usage = _wait_capped(child, start + request.limits.wall_seconds)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_IGN)  # the child's number may be another process's soon
    wall = time.monotonic() - start
    left = _kill_the_rest(child)
    outcome = Outcome(
        exit_code=os.WEXITSTATUS(status) if os.WIFEXITED(status) else None,
        signal=os.WTERMSIG(status) if os.WIFSIGNALED(status) else None,
        cpu_seconds=round(max(0.0, usage.ru_utime + usage.ru_stime - before_exec), 6),
        wall_seconds=round(wall, 6),
        peak_memory_kib=usage.ru_maxrss,
        wall_capped=capped,
        start_error=start_error,
        stdout_identity=identity,
        left_behind=left,
    )
    data = json.dumps(dataclasses.asdict(outcome)).encode()
    while data:
        data = data[os.write(report_fd, data):]
    os._exit(0)


def _close_all_but(keep):
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
    limit = 65536 if limit == resource.RLIM_INFINITY else min(limit, 1 << 20)
    os.closerange(3, keep)
    os.closerange(keep + 1, limit)


def _start_program(request, settings, exec_write):
    """In the forked child: streams, folder, limits, then exec. Never returns."""
    try:
        os.setpgid(0, 0)
        for number in (signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_DFL)  # Python ignores the first two; the program must not
        stdin = os.open(request.stdin or os.devnull, os.O_RDONLY)
        out_flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW
        stdout = os.open(request.stdout, out_flags, 0o644)
        stderr = os.open(request.stderr, out_flags, 0o644)
        info = os.fstat(stdout)
        for number, fd in enumerate((stdin, stdout, stderr)):
            os.dup2(fd, number)
        _close_all_but(exec_write)
        os.chdir(request.cwd)
        for number, soft, hard in settings:
            resource.setrlimit(number, (soft, hard))
        env = request.env if request.env is not None else os.environ
        # The output's identity is taken before the program runs (it may put a link in its place);
        # the CPU time spent here, in the judge's forked image, is not the program's.
        before = resource.getrusage(resource.RUSAGE_SELF)
        os.write(exec_write, b"%d %d %.6f" % (info.st_dev, info.st_ino, before.ru_utime + before.ru_stime))
        os.execve(request.command[0], request.command, env)
    except OSError as error:
        os.write(exec_write, ("\n%s: %s" % (request.command[0], error.strerror)).encode())
    except Exception as error:  # a failure here must still end this forked child
        os.write(exec_write, ("\n%s" % error).encode())
    os._exit(127)


Setting = Tuple[int, int, int]  # (resource, soft, hard)
_INFINITY = resource.RLIM_INFINITY
_MIB = 1 << 20


def applied_limits(limits: Limits, hard_limit: Callable[[int], int]) -> Tuple[List[Setting], List[Tuple[int, str]]]:
    """The resource limits a run gets, each capped at the hard limit that hard_limit(resource)
    gives (no process may raise it), and a note on each cap that takes something from the run."""
    # (resource, soft, hard, the amount a note names: the soft limit, but for the output's byte)
    wanted = [(resource.RLIMIT_CORE, 0, 0, 0), (resource.RLIMIT_STACK, _INFINITY, _INFINITY, _INFINITY)]
    if limits.cpu_seconds is not None:
        soft = int(math.ceil(limits.cpu_seconds)) + 1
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


def _wait_capped(child, deadline):
    """(killed at the cap, status, rusage), never past the deadline by more than a kill takes."""
    capped = False
    try:
        pidfd = os.pidfd_open(child)
    except (AttributeError, OSError):
        pidfd = None
    if pidfd is not None:
        poller = select.poll()
        poller.register(pidfd, select.POLLIN)
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                capped = True
                break
            # poll takes an int of milliseconds: a cap of weeks is waited for in steps
            if poller.poll(min(_LONGEST_POLL_MS, max(1, int(math.ceil(remaining * 1000))))):
                break
        os.close(pidfd)
    else:
        while os.waitid(os.P_PID, child, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
            if time.monotonic() >= deadline:
                capped = True
                break
            time.sleep(0.002)
    if capped:
        _kill(child, group=True)
    _, status, usage = os.wait4(child, 0)
    return capped, status, usage


def _kill(pid, group=False):
    # Apart: a program that has moved itself into another group leaves no group of its number
    # to kill, and must be killed all the same.
    if group:
        try:
            os.killpg(pid, signal.SIGKILL)
        except OSError:
            pass
    try:
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass


def _descendants(pid):
    found = []
    pending = [pid]
    while pending:
        parent = pending.pop()
        try:
            tasks = os.listdir("/proc/%d/task" % parent)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/children" % (parent, task)) as f:
                    children = [int(p) for p in f.read().split()]
            except OSError:
                continue
            found += children
            pending += children
    return found


def _kill_the_rest(child):
    """Kill and reap everything below the supervisor; the number of processes that outlived it."""
    _kill(child, group=True)  # the program's own group, whatever is still in it
    give_up = time.monotonic() + _CLEAN_UP_SECONDS
    me = os.getpid()
    while True:
        below = _descendants(me)
        for pid in below:
            _kill(pid)
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            return 0
        if time.monotonic() > give_up:
            return len(_descendants(me))
        time.sleep(0.0005)
