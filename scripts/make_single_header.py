#!/usr/bin/env python3
"""Write the single-file form of vorplex: one header that a judge compiles with a checker.

  make_single_header.py [--version X.Y.Z] [--sources DIR] --output FILE

The output is the public header `vorplex` with the library inside it: every internal header the
sources include, once, and every source of the library (the list of add_library(vorplex ...) in
DIR/CMakeLists.txt, else every DIR/*.cpp), placed before the srand/rand guards that close the
public header, so that the library's own code is never caught by them. A program that includes
the result in its one translation unit needs no library to link.

Sources compiled apart may each keep helpers of the same name in their anonymous namespace; in
one translation unit those would collide, so such a name is renamed, in every source but the
first that declares it, to <source>_<name>. `#include "vorplex_version.hpp"` becomes the
definition of VORPLEX_VERSION_STRING from --version (needed only when a source includes it).

Never edit the output by hand: the build makes it from the sources. Standard library only.
"""

import argparse
import os
import re
import sys
from typing import List, Optional, Set, Tuple

HERE = os.path.dirname(os.path.realpath(__file__))
DEFAULT_SOURCES = os.path.join(os.path.dirname(HERE), "vorplex")
PUBLIC_HEADER = "vorplex"
VERSION_HEADER = "vorplex_version.hpp"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Tokens of C++ that matter here: comments, literals (raw strings included), identifiers, and
# single punctuation; preprocessor lines are kept as they are.
TOKEN = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')
  | (?P<directive>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<number>[0-9][0-9A-Za-z_.']*)
  | (?P<space>\s+)
  | (?P<punct>::|->|.)
''', re.S | re.M | re.X)

KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "char", "class", "const", "constexpr", "decltype", "delete",
    "double", "enum", "explicit", "extern", "float", "inline", "int", "long", "namespace", "new",
    "noexcept", "operator", "return", "short", "signed", "sizeof", "static", "static_assert",
    "struct", "template", "thread_local", "typedef", "typename", "union", "unsigned", "using",
    "void", "volatile", "if", "for", "while", "switch", "case", "default", "true", "false",
    "nullptr", "this",
}
# Words that may stand before an identifier without making it the name being declared.
KEYWORDS_NOT_TYPES = {"return", "case", "new", "delete", "sizeof", "namespace", "goto", "throw"}


class SingleHeaderError(Exception):
    pass


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def library_sources(source_dir):
    """The sources in the order add_library lists them, so the single file keeps the library's
    start-up order; a folder without that list gives its .cpp files sorted."""
    cmake = os.path.join(source_dir, "CMakeLists.txt")
    if os.path.isfile(cmake):
        match = re.search(r"add_library\(\s*vorplex\s+(?:STATIC\s+|SHARED\s+|OBJECT\s+)?([^)]*)\)", read_text(cmake))
        if match:
            names = [n for n in match.group(1).split() if n.endswith(".cpp")]
            if names:
                return names
    return sorted(n for n in os.listdir(source_dir) if n.endswith(".cpp"))


def tokens(text):
    return [(m.lastgroup if m.lastgroup != "delim" else "raw", m.group()) for m in TOKEN.finditer(text)]


def anonymous_names(toks):
    """Names declared directly in the anonymous namespaces at file scope: an identifier followed
    by what starts or ends a declarator, or named after class, struct, enum or union."""
    names = set()
    depth = parens = 0
    anonymous_depth = None
    seen: List[str] = []  # significant tokens so far
    for kind, text in toks:
        if kind in ("space", "comment", "directive"):
            continue
        if anonymous_depth == depth and parens == 0 and seen:
            name = seen[-1]
            before = seen[-2] if len(seen) > 1 else ""
            if re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS:
                declarator = re.match(r"[A-Za-z_]\w*$", before) or before in ("*", "&", ">")
                if text in ("(", "=", ";", "{", "[") and declarator and before not in KEYWORDS_NOT_TYPES:
                    names.add(name)
                elif before in ("class", "struct", "enum", "union"):
                    names.add(name)
        if text == "{":
            if anonymous_depth is None and depth == 0 and seen[-1:] == ["namespace"]:
                anonymous_depth = 1
            depth += 1
        elif text == "}":
            depth -= 1
            if anonymous_depth is not None and depth < anonymous_depth:
                anonymous_depth = None
        elif text in ("(", "["):
            parens += 1
        elif text in (")", "]"):
            parens -= 1
        seen.append(text)
    return names


def class_members(toks):
    """For every class, struct or union body, the names declared directly in it, keyed by the
    index of its opening brace in toks: a member may share a name that is renamed outside."""
    bodies = {}
    # (index of the opening brace, members) of the bodies we are in, or None
    stack: List[Optional[Tuple[int, Set[str]]]] = []
    parens = 0
    seen: List[Tuple[int, str]] = []  # (index, text) of significant tokens
    pending_class = False
    for index, (kind, text) in enumerate(toks):
        if kind in ("space", "comment", "directive"):
            continue
        if stack and stack[-1] is not None and parens == 0 and seen:
            name = seen[-1][1]
            before = seen[-2][1] if len(seen) > 1 else ""
            declarator = re.match(r"[A-Za-z_]\w*$", before) or before in ("*", "&", ">")
            if (re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS and declarator
                    and text in ("(", "=", ";", "{", "[") and before not in KEYWORDS_NOT_TYPES):
                stack[-1][1].add(name)
        if text in ("class", "struct", "union"):
            pending_class = True
        elif text == ";":
            pending_class = False
        if text == "{":
            if pending_class:
                members: Set[str] = set()
                bodies[index] = members
                stack.append((index, members))
            else:
                stack.append(None)
            pending_class = False
        elif text == "}":
            if stack:
                stack.pop()
        elif text in ("(", "["):
            parens += 1
        elif text in (")", "]"):
            parens -= 1
        seen.append((index, text))
    return bodies


def renamed(toks, renames):
    """toks as text with the given identifiers renamed, except where they name a member: after
    . -> or ::, or inside a class body that declares a member of that name."""
    bodies = class_members(toks)
    out = []
    previous = ""
    scopes = []  # the members of each enclosing brace (empty for a brace that is not a class)
    for index, (kind, text) in enumerate(toks):
        if kind == "punct" and text == "{":
            scopes.append(bodies.get(index, set()))
        elif kind == "punct" and text == "}" and scopes:
            scopes.pop()
        elif (kind == "ident" and text in renames and previous not in (".", "->", "::")
              and not any(text in members for members in scopes)):
            text = renames[text]
        if kind not in ("space", "comment"):
            previous = text
        out.append(text)
    return "".join(out)


class Writer:
    def __init__(self, source_dir, version):
        self.source_dir = source_dir
        self.version = version
        self.inlined = set()
        self.out = []

    def add(self, name, text):
        """One file with its local includes inlined at their first inclusion."""
        self.out.append("\n// ---- %s ----\n" % name)
        for line in text.splitlines(keepends=True):
            include = INCLUDE.match(line)
            if re.match(r"^\s*#\s*pragma\s+once\b", line):
                continue
            if not include:
                self.out.append(line)
                continue
            target = include.group(2)
            if target == PUBLIC_HEADER:
                continue
            if target == VERSION_HEADER:
                self.add_version()
            elif include.group(1) == '"' and os.path.isfile(os.path.join(self.source_dir, target)):
                if target not in self.inlined:
                    self.inlined.add(target)
                    self.add(target, read_text(os.path.join(self.source_dir, target)))
                    self.out.append("\n// ---- %s (continued) ----\n" % name)
            else:
                self.out.append(line)

    def add_version(self):
        if VERSION_HEADER in self.inlined:
            return
        if not self.version:
            raise SingleHeaderError("a source includes %s: give --version" % VERSION_HEADER)
        self.inlined.add(VERSION_HEADER)
        self.out.append('#ifndef VORPLEX_VERSION_STRING\n#define VORPLEX_VERSION_STRING "%s"\n#endif\n' % self.version)


def split_public_header(text):
    """The header up to the srand/rand guards, and the guards with the end of the header."""
    lines = text.splitlines(keepends=True)
    guard = next((i for i, line in enumerate(lines) if re.match(r"^\s*#\s*define\s+s?rand\b", line)), None)
    if guard is None:
        raise SingleHeaderError("the public header has no srand guard")
    start = guard
    while start > 0 and (lines[start - 1].lstrip().startswith("//") or not lines[start - 1].strip()):
        start -= 1
    return "".join(lines[:start]), "".join(lines[start:])


def make_single_header(source_dir, version=None):
    public = read_text(os.path.join(source_dir, PUBLIC_HEADER))
    head, guards = split_public_header(public)
    sources = library_sources(source_dir)

    texts = {name: read_text(os.path.join(source_dir, name)) for name in sources}
    streams = {name: tokens(text) for name, text in texts.items()}
    first_owner = {}
    for name in sources:
        stem = os.path.splitext(name)[0]
        renames = {}
        for declared in sorted(anonymous_names(streams[name])):
            if declared in first_owner:
                renames[declared] = "%s_%s" % (stem, declared)
            else:
                first_owner[declared] = name
        if renames:
            texts[name] = renamed(streams[name], renames)

    writer = Writer(source_dir, version)
    banner = ("// -*- C++ -*-\n"
              "// vorplex in one file: the public header with the whole library inside it, generated by\n"
              "// scripts/make_single_header.py from the library's sources; do not edit. Include it in\n"
              "// exactly one translation unit of a program; nothing else needs to be linked.\n")
    body = head.split("\n", 1)[1] if head.startswith("// -*- C++ -*-") else head
    writer.add(PUBLIC_HEADER, body)
    for name in sources:
        writer.add(name, texts[name])
    writer.out.append("\n// ---- %s (end) ----\n" % PUBLIC_HEADER)
    writer.out.append(guards)
    return banner + "".join(writer.out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", help="the library version, X.Y.Z")
    parser.add_argument("--sources", default=DEFAULT_SOURCES, help="the library's source folder")
    parser.add_argument("--output", required=True, help="the header to write")
    args = parser.parse_args(argv)
    try:
        text = make_single_header(args.sources, args.version)
    except (SingleHeaderError, OSError) as error:
        print("make_single_header: %s" % error, file=sys.stderr)
        return 1
    folder = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(folder, exist_ok=True)
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
