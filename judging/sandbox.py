"""The sandbox of a submission's run: bubblewrap (bwrap) around the program, and control groups for
the run as a whole where the judge may make them. docs/containment.md says what each mode holds.

JUDGE_SANDBOX chooses: "on" (refused, with the reason, where bwrap cannot run), "off" (the
supervisor alone, as before), or "auto", the default: on where bwrap runs, else the supervisor and
the control groups where the judge may make them, and the judge says so once on standard error.

In the sandbox the program is the init's child in a PID namespace of its own (when it ends, every
process of the run ends with it, and the init reaps them all, so their CPU time is the run's), in
a mount namespace that holds the system read-only, the program's own folder read-only, the files
of its run's folder that it is given (its streams' files, or its writable folder) as the only
writable paths of this machine, a private /tmp and nothing else: not the package, the answers,
the build or work folders. It has no network, no view of other
processes, and the environment ENVIRONMENT below.
"""

import dataclasses
import itertools
import os
import shutil
import subprocess
import sys
import threading
from typing import Dict, List, Optional, Sequence, Tuple

from judging.errors import SetupError

# The folders of the system that a program may need, read-only; those that are links (a merged
# /usr) are made the same links inside.
SYSTEM = ("/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc", "/opt")
DEVICES = ("/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom")
# Everything a submission's run is given of the environment, in both modes.
ENVIRONMENT = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": "/tmp", "TMPDIR": "/tmp",
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
# Passed on when the judge has them: the run's memory for a runtime that sizes its heap by it.
PASSED = ("JUDGE_MEMORY_MIB",)
# A run's processes at once, where a control group holds them: a fork bomb meets it and fails.
PROCESS_CAP = 256
_CGROUP_ROOT = "/sys/fs/cgroup"


@dataclasses.dataclass(frozen=True)
class Contained:
    """A run that gets the sandbox: the folder it starts in (a private one, empty but for binds),
    the files or folders of the run's folder it is shown, each writable or not, folders it may
    read (its program's), and its memory limit for the run as a whole (a runtime without an
    address-space limit too)."""
    cwd: str
    binds: Tuple[Tuple[str, bool], ...] = ()
    readable: Tuple[str, ...] = ()
    memory_bytes: Optional[int] = None


@dataclasses.dataclass(frozen=True)
class Mode:
    sandboxed: bool
    bwrap: Optional[str]
    cgroups: Optional[Tuple[str, str]]  # (pids folder, memory folder) of the judge's own groups


_mode: Optional[Mode] = None
_mode_error: Optional[str] = None
_mode_lock = threading.Lock()


def mode() -> Mode:
    """The mode, found on the first call of the process; SetupError where JUDGE_SANDBOX=on cannot hold."""
    global _mode, _mode_error
    with _mode_lock:
        if _mode is None and _mode_error is None:
            try:
                _mode = _found()
            except SetupError as error:
                _mode_error = str(error)
        if _mode is None:
            raise SetupError(_mode_error)
        return _mode


def _found() -> Mode:
    asked = os.environ.get("JUDGE_SANDBOX", "auto")
    if asked not in ("on", "off", "auto"):
        raise SetupError("JUDGE_SANDBOX is %r: it takes on, off or auto" % asked)
    if asked == "off":
        return Mode(False, None, None)
    bwrap = shutil.which("bwrap") or shutil.which("bwrap", path="/usr/bin:/bin")
    why = "bubblewrap (bwrap) is not installed" if bwrap is None else _fails(bwrap)
    if why is not None:
        if asked == "on":
            raise SetupError("JUDGE_SANDBOX=on, but runs cannot be sandboxed: " + why)
        # The control groups hold all the same where the judge may make them: a fork bomb is
        # still a verdict of its run, and the memory limit the whole run's.
        groups = _cgroups()
        sys.stderr.write("judge: runs are not sandboxed (%s); each run is contained by its supervisor%s "
                         "(docs/containment.md)\n" % (why, " and control groups" if groups else " alone"))
        sys.stderr.flush()
        return Mode(False, None, groups)
    return Mode(True, bwrap, _cgroups())


def _fails(bwrap: str) -> Optional[str]:
    """Why bwrap cannot make a sandbox here (a container that forbids namespaces), or None."""
    try:
        done = subprocess.run([bwrap] + mounts(Contained("/tmp")) + ["--", "/bin/true"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "%s cannot be run: %s" % (bwrap, error)
    if done.returncode != 0:
        return "%s fails here: %s" % (bwrap, done.stdout.decode(errors="replace").strip()[:300])
    return None


def mounts(contained: Contained) -> List[str]:
    """bwrap's words for the run's namespaces and folders, up to the "--" before the program."""
    # No user namespace asked for: bwrap makes one itself where it runs without privileges, and as
    # root it drops every capability and privilege of the run all the same. Each namespace costs
    # a part of a millisecond a run.
    # Not the UTS and control group namespaces either: without capabilities the run can change
    # neither its host name nor its groups.
    words = ["--unshare-pid", "--unshare-net", "--unshare-ipc", "--die-with-parent", "--new-session",
             "--cap-drop", "ALL"]
    words += _system_words()
    # The devices a program may open, bound one by one: bwrap's whole /dev costs a millisecond more.
    for device in DEVICES:
        words += ["--dev-bind", device, device]
    for name, target in (("fd", "/proc/self/fd"), ("stdin", "/proc/self/fd/0"), ("stdout", "/proc/self/fd/1"),
                         ("stderr", "/proc/self/fd/2")):
        words += ["--symlink", target, "/dev/" + name]
    words += ["--proc", "/proc", "--tmpfs", "/dev/shm", "--tmpfs", "/tmp"]
    for folder in contained.readable:
        words += ["--ro-bind", folder, folder]
    for path, writable in contained.binds:
        words += ["--bind" if writable else "--ro-bind", path, path]
    words += ["--dir", contained.cwd, "--chdir", contained.cwd]
    return words


_system: Optional[List[str]] = None


def _system_words() -> List[str]:
    """The system's folders, read-only, looked at once per judge."""
    global _system
    if _system is None:
        words: List[str] = []
        for folder in SYSTEM:
            if os.path.islink(folder):
                words += ["--symlink", os.readlink(folder), folder]
            elif os.path.isdir(folder) and os.listdir(folder):  # an empty one is a mount for nothing
                words += ["--ro-bind", folder, folder]
        _system = words
    return list(_system)


def readable_of(command: Sequence[str]) -> Tuple[str, ...]:
    """The folders a program's command names outside the system: its own build, which the run
    reads (a script's folder, a class path), and where a link among them leads."""
    found: List[str] = []
    for word in command:
        if not os.path.isabs(word) or not os.path.exists(word):
            continue
        for path in (word, os.path.realpath(word)):
            folder = path if os.path.isdir(path) else os.path.dirname(path)
            if not _in_system(folder) and folder not in found:
                found.append(folder)
    return tuple(found)


def _in_system(path: str) -> bool:
    return any(path == s or path.startswith(s + "/") for s in SYSTEM)


def environment(extra: Optional[Dict[str, str]]) -> Dict[str, str]:
    env = dict(ENVIRONMENT)
    for name in PASSED:
        if extra and name in extra:
            env[name] = extra[name]
    return env


def _cgroups() -> Optional[Tuple[str, str]]:
    """The judge's own pids and memory groups (version 1 hierarchies), made where this user may,
    else None: the runs then have no cap on their processes and a memory limit per process."""
    made: List[str] = []
    for controller in ("pids", "memory"):
        base = os.path.join(_CGROUP_ROOT, controller, _own_group(controller))
        _remove_stale(base)
        folder = os.path.join(base, "judge-%d" % os.getpid())
        try:
            os.mkdir(folder)
        except FileExistsError:
            pass
        except OSError:
            for earlier in made:
                _remove_group(earlier)
            return None
        made.append(folder)
    return made[0], made[1]


def _remove_stale(base: str) -> None:
    """The empty groups of judges that were killed before they could remove theirs."""
    try:
        names = os.listdir(base)
    except OSError:
        return
    for name in names:
        number = name[len("judge-"):]
        if not name.startswith("judge-") or not number.isdigit() or os.path.exists("/proc/" + number):
            continue
        folder = os.path.join(base, name)
        try:
            for run in os.listdir(folder):
                if run.startswith("run-"):
                    _remove_group(os.path.join(folder, run))
        except OSError:
            continue
        _remove_group(folder)


def _own_group(controller: str) -> str:
    try:
        with open("/proc/self/cgroup") as f:
            for line in f:
                number, names, path = line.rstrip("\n").split(":", 2)
                if controller in names.split(","):
                    return path.lstrip("/")
    except (OSError, ValueError):
        pass
    return ""


def _remove_group(folder: str) -> None:
    try:
        os.rmdir(folder)
    except OSError:
        pass


class RunGroups:
    """The control groups of one run, taken from the judge's spare ones (making and removing a
    group costs about a millisecond a run) or made, and handed back after the run."""

    def __init__(self, groups: Tuple[str, str], memory_bytes: Optional[int]) -> None:
        with _spare_lock:
            spare = _spare.pop() if _spare else None
        if spare is None:
            name = "run-%d" % next(_group_numbers)
            self.folders = [os.path.join(groups[0], name), os.path.join(groups[1], name)]
            for folder in self.folders:
                os.mkdir(folder)
            _write(os.path.join(self.folders[0], "pids.max"), str(PROCESS_CAP))
        else:
            self.folders = spare
            # The peak from this run on.
            _write(os.path.join(self.folders[1], "memory.max_usage_in_bytes"), "0")
        self.kills_before = self._kills()
        limit = str(memory_bytes) if memory_bytes is not None else "-1"
        # Swap counts too where the kernel accounts it, so that the limit is not moved to swap;
        # the two are raised or lowered in the order the kernel allows (memsw never below the limit).
        swap = os.path.join(self.folders[1], "memory.memsw.limit_in_bytes")
        order = ["memory.limit_in_bytes"] + (["memory.memsw.limit_in_bytes"] if os.path.exists(swap) else [])
        for name in order if memory_bytes is not None else order[::-1]:
            try:
                _write(os.path.join(self.folders[1], name), limit)
            except OSError:
                for again in order[::-1]:
                    _write(os.path.join(self.folders[1], again), limit)
                break

    def procs(self) -> List[str]:
        return [os.path.join(folder, "cgroup.procs") for folder in self.folders]

    def _kills(self) -> int:
        try:
            with open(os.path.join(self.folders[1], "memory.oom_control")) as f:
                for line in f:
                    key, _, value = line.partition(" ")
                    if key == "oom_kill":
                        return int(value)
        except (OSError, ValueError):
            pass
        return 0

    def out_of_memory(self) -> bool:
        """Whether the kernel killed a process of the run for the run's memory."""
        return self._kills() > self.kills_before

    def peak_kib(self) -> int:
        try:
            with open(os.path.join(self.folders[1], "memory.max_usage_in_bytes")) as f:
                return int(f.read()) // 1024
        except (OSError, ValueError):
            return 0

    def hand_back(self, emptied: bool) -> None:
        """Kept for the next run when nothing of this one is left in it, else removed (as it
        can be: a process that could not be killed keeps its group)."""
        if emptied:
            with _spare_lock:
                _spare.append(self.folders)
            return
        for folder in self.folders:
            _remove_group(folder)


_spare: List[List[str]] = []
_spare_lock = threading.Lock()
_group_numbers = itertools.count(1)


def _write(path: str, text: str) -> None:
    with open(path, "w") as f:
        f.write(text)


def remove_own_groups() -> None:
    """The judge's own groups and its spare ones, at its end (they are empty once its runs are)."""
    with _spare_lock:
        for folders in _spare:
            for folder in folders:
                _remove_group(folder)
        _spare.clear()
    if _mode is not None and _mode.cgroups is not None:
        for folder in _mode.cgroups:
            _remove_group(folder)
