"""The judge's terminal: colours only on a terminal, and a progress line on standard error."""

import os
import sys
import threading


class Console:
    def __init__(self):
        self.colour = sys.stdout.isatty() and "NO_COLOR" not in os.environ
        self.live = sys.stderr.isatty()
        self.shown = 0
        self.stage = None
        self.lock = threading.Lock()

    def paint(self, text, colour):
        return "\033[%sm%s\033[0m" % (colour, text) if self.colour else text

    def progress(self, stage, detail=""):
        """On a terminal one line, rewritten in place; elsewhere one line per stage."""
        with self.lock:
            if self.live:
                line = (stage + " " + detail).strip()[:79]
                sys.stderr.write("\r" + line + " " * max(0, self.shown - len(line)))
                self.shown = len(line)
            elif stage != self.stage:
                sys.stderr.write("judge: %s\n" % stage)
            self.stage = stage
            sys.stderr.flush()

    def tick(self, stage, detail=""):
        """Progress within a stage (one run after another): shown on a terminal only, where it is
        rewritten in place; a log gets the stage's line once, from progress()."""
        if self.live:
            self.progress(stage, detail)

    def note(self, text):
        """One line on standard error, between the progress lines."""
        with self.lock:
            if self.live and self.shown:
                sys.stderr.write("\r" + " " * self.shown + "\r")
                self.shown = 0
            sys.stderr.write("judge: %s\n" % text)
            sys.stderr.flush()

    def done(self):
        with self.lock:
            if self.live and self.shown:
                sys.stderr.write("\r" + " " * self.shown + "\r")
                sys.stderr.flush()
                self.shown = 0
