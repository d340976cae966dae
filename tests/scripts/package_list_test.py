#!/usr/bin/env python3
"""Every Debian package that the judge's table of languages names, and that its warning says
`scripts/ensure_packages --languages` installs, is in that script's list of the judge and its
languages; Python 3 and PyYAML, which the judge itself needs, are in the judge's group.

Usage: package_list_test.py --script PATH --source DIR. Standard library only.
"""

import argparse
import subprocess
import sys


def listed(script, *groups):
    done = subprocess.run([script, "--list"] + list(groups), stdout=subprocess.PIPE, check=True)
    return set(done.stdout.decode().split())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    sys.path.insert(0, args.source)
    from judging.languages import LANGUAGES

    failures = []
    judge = listed(args.script, "--judge")
    with_languages = listed(args.script, "--judge", "--languages")
    for language in LANGUAGES:
        if language.debian is not None and language.debian not in with_languages:
            failures.append("%s: %s is not in --judge --languages" % (language.name, language.debian))
    for package in ("python3", "python3-yaml"):
        if package not in judge:
            failures.append("%s is not in --judge" % package)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
