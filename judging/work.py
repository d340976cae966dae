"""The work folder: emptied by every run (save what a run keeps), but only when it is one that the
judge made, and held by one judge at a time."""

import errno
import fcntl
import os
import shutil
import stat
from typing import IO, Iterable

from judging.errors import SetupError

WORK_MARKER = ".judge-work"
LOCK = ".judge-lock"


def check_work_folder(work: str) -> None:
    """Refuse, before anything is built, a folder that the judge did not make (or a non-folder)."""
    if os.path.lexists(work) and not os.path.isdir(work):
        raise SetupError("not a folder, left alone: " + work)
    if os.path.isdir(work):
        entries = os.listdir(work)
        if entries and WORK_MARKER not in entries:
            raise SetupError("not a judge work folder, left alone: " + work)


def fresh_work_folder(work: str, keep: Iterable[str] = ()) -> None:
    """Empty the work folder, but only one that this script made (or an empty one), save the
    top-level folders named in keep (the programs built by the last run, to be used again). A
    kept name that is not a plain folder, a link say, is removed and never followed: what a link
    points to is not the judge's to keep or to build in."""
    check_work_folder(work)
    kept = set(keep)
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(work):
        path = os.path.join(work, name)
        mode = os.lstat(path).st_mode
        if name in (WORK_MARKER, LOCK) and stat.S_ISREG(mode):
            continue  # never removed, so that a run stopped halfway leaves a folder still known as the judge's
        if name in kept and stat.S_ISDIR(mode):
            continue
        if stat.S_ISDIR(mode):
            shutil.rmtree(path)
        else:
            os.unlink(path)
    marker = os.path.join(work, WORK_MARKER)
    if not os.path.lexists(marker):
        with open(marker, "w") as f:
            f.write("made by ./judge; emptied by every run\n")


def lock(work: str) -> IO[str]:
    """The work folder held for this judge until the returned file is closed (or the judge ends):
    a second judge on it would empty it under the first one's runs. SetupError when another
    judge holds it, or when it is not the judge's folder. The lock is the kernel's (flock), so a
    judge that was killed holds nothing."""
    check_work_folder(work)
    os.makedirs(work, exist_ok=True)
    marker = os.path.join(work, WORK_MARKER)
    if not os.path.lexists(marker):
        with open(marker, "w") as f:
            f.write("made by ./judge; emptied by every run\n")
    path = os.path.join(work, LOCK)
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o644)
    held = os.fdopen(fd, "r+")
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError as error:
        held.close()
        if error.errno in (errno.EWOULDBLOCK, errno.EAGAIN):
            raise SetupError("the work folder %s is in use by another ./judge; wait for it to end, or give "
                             "this one a folder of its own with --work" % work) from None
        raise
    return held
