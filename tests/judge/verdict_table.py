#!/usr/bin/env python3
"""The verdict of a finished run, as a table: how each way of ending, against each limit, is
named (judging.verdicts.of_run is pure, so it is tested in-process). Standard library only."""

import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from judging import runner, verdicts  # noqa: E402

LIMITS = runner.Limits(wall_seconds=3.0, cpu_seconds=1.0, memory_bytes=256 << 20, output_bytes=1 << 20)


def outcome(exit_code=0, sig=None, cpu=0.1, wall=0.2, peak_kib=10000, capped=False, start_error=None):
    return runner.Outcome(exit_code, sig, cpu, wall, peak_kib, capped, start_error, [1, 2], 0)


# (what happened, outcome, stderr tail, bytes written, verdict as shown)
CASES = [
    ("a clean end", outcome(), b"", 10, None),
    ("a non-zero exit", outcome(exit_code=3), b"", 0, "RE (exit 3)"),
    ("a crash", outcome(exit_code=None, sig=signal.SIGSEGV), b"", 0, "RE (signal 11)"),
    ("over the CPU limit, ended well", outcome(cpu=1.2), b"", 0, "TL (cpu 1.20 s)"),
    ("stopped by the CPU limit", outcome(exit_code=None, sig=signal.SIGXCPU, cpu=1.98), b"", 0, "TL (cpu 1.98 s)"),
    ("killed at the wall cap, asleep", outcome(exit_code=None, sig=signal.SIGKILL, cpu=0.01, wall=3.0, capped=True),
     b"", 0, "TL (wall 3.00 s)"),
    ("the CPU limit before the cap", outcome(exit_code=None, sig=signal.SIGKILL, cpu=1.5, wall=3.0, capped=True),
     b"", 0, "TL (cpu 1.50 s)"),
    ("stopped by the file-size limit", outcome(exit_code=None, sig=signal.SIGXFSZ), b"", 1 << 20,
     "OL (over 1048576 bytes)"),
    # A run may write one byte past the limit: that byte tells an output over the limit from one that meets it.
    ("refused writes ignored, output past the limit", outcome(), b"", (1 << 20) + 1, "OL (over 1048576 bytes)"),
    ("an output of exactly the limit", outcome(), b"", 1 << 20, None),
    ("a refused allocation, C++", outcome(exit_code=None, sig=signal.SIGABRT),
     b"terminate called after throwing an instance of 'std::bad_alloc'\n", 0, "ML (over 256 MiB)"),
    ("a refused allocation, Python", outcome(exit_code=1), b"MemoryError\n", 0, "ML (over 256 MiB)"),
    ("resident memory at the limit", outcome(peak_kib=256 << 10), b"", 0, "ML (over 256 MiB)"),
    ("an out-of-memory word from a clean end", outcome(), b"MemoryError\n", 0, None),
    ("not started", outcome(exit_code=127, start_error="x: No such file or directory"), b"", 0,
     "JE (not started: x: No such file or directory)"),
]


def main():
    failures = 0
    for what, result, err, written, want in CASES:
        got = verdicts.of_run(result, LIMITS, err, written)
        shown = None if got is None else str(got)
        if shown != want:
            failures += 1
            print("FAILED: %s: want %r, got %r" % (what, want, shown))
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
