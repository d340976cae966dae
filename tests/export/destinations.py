#!/usr/bin/env python3
"""Where the export may write: a new folder, or an earlier export of its own, which it replaces
whole; anything else is refused and left exactly as it was, and no half-written package or
staging folder is ever left behind. The zip holds the same tree as the folder. Standard library
only.
"""

import argparse
import os
import shutil
import signal
import sys
import unittest
import zipfile

from package_support import export

BIN_DIR = None
SCRATCH = None


def tree(folder):
    """Every file below folder with its bytes, by relative path."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


class Destinations(unittest.TestCase):
    def setUp(self):
        self.scratch = os.path.join(SCRATCH, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.scratch, ignore_errors=True)
        os.makedirs(self.scratch)
        self.dest = os.path.join(self.scratch, "orvels")

    def assertOnlyEntries(self, *names):
        self.assertEqual(sorted(os.listdir(self.scratch)), sorted(names))

    def test_refused_destinations_are_left_alone(self):
        foreign = {"mine.txt": b"not an export\n", export.MARKER: b"# somebody else's\n"}
        cases = [
            ("a folder it did not make", "orvels", foreign),
            ("an empty folder", "orvels", {}),
            ("a name the format refuses", "Orvels-1", None),
        ]
        for description, name, files in cases:
            with self.subTest(description):
                shutil.rmtree(self.scratch)
                os.makedirs(self.scratch)
                dest = os.path.join(self.scratch, name)
                if files is not None:
                    os.makedirs(dest)
                    for file_name, data in files.items():
                        with open(os.path.join(dest, file_name), "wb") as f:
                            f.write(data)
                with self.assertRaises(export.ExportError):
                    export.export_package(BIN_DIR, dest, True)
                if files is None:
                    self.assertOnlyEntries()
                else:
                    self.assertEqual(tree(dest), files)
                    self.assertOnlyEntries(name)

    def test_a_foreign_zip_is_refused_before_anything_is_written(self):
        with open(self.dest + ".zip", "wb") as f:
            f.write(b"PK not ours")
        with self.assertRaises(export.ExportError):
            export.export_package(BIN_DIR, self.dest, True)
        self.assertOnlyEntries("orvels.zip")
        with open(self.dest + ".zip", "rb") as f:
            self.assertEqual(f.read(), b"PK not ours")

    def test_an_earlier_export_is_replaced_whole_and_the_zip_holds_the_same_tree(self):
        export.export_package(BIN_DIR, self.dest, True)
        first = tree(self.dest)
        with open(os.path.join(self.dest, "data", "stray.txt"), "w") as f:
            f.write("left by hand\n")
        export.export_package(BIN_DIR, self.dest, True)
        self.assertEqual(tree(self.dest), first)
        self.assertOnlyEntries("orvels", "orvels.zip")
        with zipfile.ZipFile(self.dest + ".zip") as archive:
            self.assertEqual({n: archive.read(n) for n in archive.namelist()}, first)

    def test_a_signal_during_the_move_into_place_waits_for_its_end(self):
        # Cut between removing the earlier export and renaming the new one, nothing would be left.
        export.export_package(BIN_DIR, self.dest, True)
        first = tree(self.dest)
        move = export.move_into_place

        def signalled_move(*args):
            signal.raise_signal(signal.SIGTERM)
            move(*args)

        handlers = [signal.getsignal(n) for n in export.STOP_SIGNALS]
        export.move_into_place = signalled_move
        try:
            with self.assertRaises(export.StoppedBySignal) as stopped:
                export.export_package(BIN_DIR, self.dest, True)
        finally:
            export.move_into_place = move
        self.assertEqual(stopped.exception.code, 143)
        self.assertEqual(tree(self.dest), first)
        self.assertOnlyEntries("orvels", "orvels.zip")
        self.assertEqual([signal.getsignal(n) for n in export.STOP_SIGNALS], handlers)

    def test_a_missing_program_writes_nothing(self):
        with self.assertRaises(export.ExportError):
            export.export_package(self.scratch, self.dest, False)
        self.assertOnlyEntries()


def main():
    global BIN_DIR, SCRATCH
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--scratch", required=True)
    args, rest = parser.parse_known_args()
    BIN_DIR, SCRATCH = os.path.abspath(args.bin), os.path.abspath(args.scratch)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
