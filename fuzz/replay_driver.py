#!/usr/bin/env python3
"""Replay a fuzz driver's corpus: run the driver once per input file.

Usage: replay_driver.py <driver> <corpus-folder-or-file>...

A driver ends the process by design, so any exit status passes. An input fails when the driver
ends on a signal (a broken property aborts), prints a sanitizer report, or takes longer than the
time limit (10 s here, generous for sanitizer builds; the fuzzing run itself allows 1 s).
Standard library only.
"""

import os
import subprocess
import sys

TIME_LIMIT = 10
REPORT_MARKS = (b"runtime error:", b"AddressSanitizer", b"LeakSanitizer", b"property failed")


def inputs_of(path):
    if os.path.isdir(path):
        for root, _, names in sorted(os.walk(path)):
            for name in sorted(names):
                yield os.path.join(root, name)
    else:
        yield path


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    driver = sys.argv[1]
    failures = 0
    count = 0
    for corpus in sys.argv[2:]:
        for path in inputs_of(corpus):
            count += 1
            try:
                run = subprocess.run([driver, path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, timeout=TIME_LIMIT)
            except subprocess.TimeoutExpired:
                print(f"{path}: slower than {TIME_LIMIT} s", file=sys.stderr)
                failures += 1
                continue
            if run.returncode < 0 or any(mark in run.stderr for mark in REPORT_MARKS):
                print(f"{path}: exit status {run.returncode}", file=sys.stderr)
                sys.stderr.write(run.stderr.decode("utf-8", "replace"))
                failures += 1
    print(f"replayed {count} inputs, {failures} failed")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
