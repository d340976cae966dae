"""The part of YAML that problem.yaml and testdata.yaml use: nested block mappings of scalars.

Scalars are plain, 'single-quoted' or "double-quoted" (with the common escapes); plain ones are
read as booleans, integers, floats or null where YAML 1.2 would. Comments, blank lines and a
leading "---" are skipped. Anything else (sequences, flow collections, anchors, multi-line
scalars) is refused with the line it is on, so a package is never judged on a guess.
"""

import re

_INT = re.compile(r"[-+]?[0-9]+")
_FLOAT = re.compile(r"[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN)")
_ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "/": "/", "0": "\0", "r": "\r"}


class YamlError(Exception):
    def __init__(self, line, message):
        super().__init__("line %d: %s" % (line, message))


def parse(text):
    """A dict for the document (an empty document is an empty dict)."""
    lines = []
    for number, raw in enumerate(text.split("\n"), 1):
        if "\t" in raw[:len(raw) - len(raw.lstrip())]:
            raise YamlError(number, "a tab in the indentation")
        content = _strip_comment(raw, number).rstrip()
        if content.strip() in ("", "---"):
            continue
        lines.append((number, len(content) - len(content.lstrip(" ")), content.strip()))
    value, rest = _mapping(lines, 0, lines[0][1] if lines else 0)
    if rest < len(lines):
        raise YamlError(lines[rest][0], "indentation does not match any key above it")
    return value


def _strip_comment(line, number):
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"" and (i == 0 or line[i - 1] in " :\t"):
            quote = c
        elif c == "#" and (i == 0 or line[i - 1] in " \t"):
            return line[:i]
    return line


def _mapping(lines, start, indent):
    result = {}
    i = start
    while i < len(lines):
        number, at, content = lines[i]
        if at < indent:
            break
        if at > indent:
            raise YamlError(number, "unexpected indentation")
        if content.startswith(("- ", "[", "{", "&", "*", "!")) or content == "-":
            raise YamlError(number, "only mappings of plain values are read here")
        key, sep, value = content.partition(":")
        if not sep or (value and not value.startswith(" ")):
            raise YamlError(number, "expected \"key: value\"")
        key = _scalar(key.strip(), number)
        if not isinstance(key, str):
            key = str(key)
        if key in result:
            raise YamlError(number, "key %r given twice" % key)
        value = value.strip()
        i += 1
        if value:
            result[key] = _scalar(value, number)
        elif i < len(lines) and lines[i][1] > indent:
            result[key], i = _mapping(lines, i, lines[i][1])
        else:
            result[key] = None
    return result, i


def _scalar(text, number):
    if text[0] in "'\"":
        if len(text) < 2 or text[-1] != text[0]:
            raise YamlError(number, "unterminated quoted value")
        body = text[1:-1]
        if text[0] == "'":
            return body.replace("''", "'")
        return re.sub(r"\\(.)", lambda m: _escape(m.group(1), number), body)
    if text[0] in "[{&*!|>":
        raise YamlError(number, "only plain values are read here, not %r" % text)
    if text in ("true", "True", "TRUE"):
        return True
    if text in ("false", "False", "FALSE"):
        return False
    if text in ("null", "Null", "NULL", "~"):
        return None
    if _INT.fullmatch(text):
        return int(text)
    if _FLOAT.fullmatch(text):
        return float(text.replace(".inf", "inf").replace(".Inf", "inf").replace(".INF", "inf")
                      .replace(".nan", "nan").replace(".NaN", "nan").replace(".NAN", "nan"))
    return text


def _escape(c, number):
    if c not in _ESCAPES:
        raise YamlError(number, "unknown escape \\%s" % c)
    return _ESCAPES[c]
