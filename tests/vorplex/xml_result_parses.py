#!/usr/bin/env python3
"""An XML result file whose message holds every byte 0 to 255 is well-formed under the
encoding it declares: Python's ElementTree parses it, and the text it reads back is each byte
decoded as windows-1251, with the bytes that have no character there written as ".".

Usage: xml_result_parses.py <core_ops program>
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def expected_text(message):
    shown = []
    for b in message:
        if b < 0x20:
            shown.append(".")
            continue
        try:
            shown.append(bytes([b]).decode("cp1251"))
        except UnicodeDecodeError:
            shown.append(".")
    return "".join(shown)


def main():
    core_ops = os.path.abspath(sys.argv[1])
    message = bytes(range(256))
    escaped = "".join("\\x%02X" % b for b in message)
    with tempfile.TemporaryDirectory() as work:
        open(os.path.join(work, "out.txt"), "wb").close()
        run = subprocess.run([core_ops, "bind:output:output:out.txt", "result:res.xml", "xml",
                              "gquit:1:" + escaped], cwd=work, capture_output=True)
        if run.returncode != 1:
            print("exit status %d, expected 1" % run.returncode)
            return 1
        try:
            root = ElementTree.parse(os.path.join(work, "res.xml")).getroot()
        except ElementTree.ParseError as error:
            print("the result file is not well-formed: %s" % error)
            return 1
    failures = []
    if root.tag != "result" or root.get("outcome") != "wrong-answer":
        failures.append("root %s outcome %s" % (root.tag, root.get("outcome")))
    if root.text != expected_text(message):
        failures.append("text %r\nexpected %r" % (root.text, expected_text(message)))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
