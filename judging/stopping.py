"""Stopping the judge: SIGINT or SIGTERM stops every run at once, and the judge ends with 130 or 143.

install() sets the handlers, in the main thread, before any run starts. A signal tells every run's
supervisor to stop its run (runner.stop_all: the supervisor kills all of the run and reaps it) and
no run starts after it; the main thread gets Stopped, a KeyboardInterrupt, which unwinds the
pipeline (its pools wait for the stopped runs, which end within their supervisors' clean-up) up
to the command line, which ends with exit_code(stop) and message(stop).
"""

import signal
from types import FrameType
from typing import Optional

from judging import runner

SIGNALS = (signal.SIGINT, signal.SIGTERM)


class Stopped(KeyboardInterrupt):
    def __init__(self, number: int) -> None:
        super().__init__(number)
        self.signal = number


def install() -> None:
    for number in SIGNALS:
        signal.signal(number, _on_signal)


def _on_signal(number: int, frame: Optional[FrameType]) -> None:
    runner.stop_all()
    # Once: a second signal during the unwinding would break off the waits for the stopped runs.
    for each in SIGNALS:
        signal.signal(each, signal.SIG_IGN)
    raise Stopped(number)


def exit_code(stop: BaseException) -> int:
    """128 and the signal's number (SIGINT 130, SIGTERM 143); a plain KeyboardInterrupt is a SIGINT."""
    return 128 + (stop.signal if isinstance(stop, Stopped) else signal.SIGINT)


def message(stop: BaseException) -> str:
    if isinstance(stop, Stopped) and stop.signal == signal.SIGTERM:
        return "judge: stopped (SIGTERM)"
    return "judge: interrupted"
