"""The work folder: emptied by every run, but only when it is one that the judge made."""

import os
import shutil

from judging.errors import SetupError

WORK_MARKER = ".judge-work"


def check_work_folder(work):
    """Refuse, before anything is built, a folder that the judge did not make (or a non-folder)."""
    if os.path.lexists(work) and not os.path.isdir(work):
        raise SetupError("not a folder, left alone: " + work)
    if os.path.isdir(work):
        entries = os.listdir(work)
        if entries and WORK_MARKER not in entries:
            raise SetupError("not a judge work folder, left alone: " + work)


def fresh_work_folder(work):
    """Empty the work folder, but only one that this script made (or an empty one)."""
    check_work_folder(work)
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    with open(os.path.join(work, WORK_MARKER), "w") as marker:
        marker.write("made by ./judge; emptied by every run\n")
