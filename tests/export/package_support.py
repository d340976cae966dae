"""What the export's tests share: a fresh export, building an exported program as a judge would,
and the reasons a test must be skipped. Standard library only."""

import os
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", ".."))
sys.path.insert(0, ROOT)
from judging import export  # noqa: E402

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIP)


def fresh_export(bin_dir, scratch, name="orvels", make_zip=False, version=export.LEGACY, pass_fail=False):
    """A new export in scratch/name; scratch is the test's own folder, emptied first."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    package = os.path.join(scratch, name)
    export.export_package(bin_dir, package, make_zip, version, pass_fail)
    return package


def build_program(cxx, folder, output):
    """Compiles every C++ source of an exported program folder together, as the format's judges do."""
    sources = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".cpp"))
    subprocess.run([cxx, "-std=c++17", "-O2", "-o", output] + sources, check=True)
    return output
