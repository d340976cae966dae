"""Reading a problem package in the legacy format, every rule checked before anything is built.

read(root) returns a Package or raises PackageError listing every problem found: a missing
problem.yaml or folder, unknown keys, a test without its answer, a program in no language that
the judge builds, a submission folder the format does not have. Names that begin with "." or "-"
or hold other characters than the format allows are auxiliary files: they are skipped, as the
format says.
"""

import dataclasses
import os
import re
from typing import Dict, List, Optional, Union

from judging import yaml_subset
from judging.errors import PackageError

NAME = re.compile(r"[a-zA-Z0-9_][a-zA-Z0-9_.-]{0,254}")

PROBLEM_KEYS = {"problem_format_version", "type", "name", "uuid", "author", "source", "source_url", "license",
                "rights_owner", "limits", "validation", "validator_flags", "grading", "keywords"}
LIMIT_DEFAULTS = {"time_multiplier": 5.0, "time_safety_margin": 2.0, "memory": 2048, "output": 8, "code": 128,
                  "compilation_time": 60, "compilation_memory": 2048, "validation_time": 60,
                  "validation_memory": 2048, "validation_output": 8}
TESTDATA_DEFAULTS = {"on_reject": "break", "grading": "default", "grader_flags": "", "input_validator_flags": "",
                     "output_validator_flags": "", "accept_score": 1.0, "reject_score": 0.0, "range": "-inf +inf"}
# The folders of example submissions, in the order they are judged and reported.
CATEGORIES = ["accepted", "partially_accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"]

LANGUAGES = {  # file name pattern -> language
    "cpp": re.compile(r".*\.(cc|C|cpp|cxx|c\+\+)"),
    "c": re.compile(r".*\.c"),
    "python3": re.compile(r".*\.(py|py3)"),
}
EXPECTED_SCORE = re.compile(rb"@EXPECTED_SCORE@\s*:\s*(-?[0-9]+(?:\.[0-9]+)?)")


@dataclasses.dataclass(frozen=True)
class Program:
    kind: str  # input_validator, output_validator, grader, submission
    name: str  # submissions: "category/name"
    path: str  # the file or folder in the package
    language: str  # cpp, c, python3, or "scripts" for a folder with build/run
    sources: List[str]  # file names inside the program (relative to the folder)
    expected_score: Optional[float] = None

    @property
    def category(self):
        return self.name.split("/")[0] if self.kind == "submission" else None


@dataclasses.dataclass(frozen=True)
class TestCase:
    name: str  # e.g. "secret/group1/03"
    input: str
    answer: str
    config: Dict[str, object]  # the testdata settings in force for its group


@dataclasses.dataclass(frozen=True)
class Group:
    name: str  # "" for data/ itself, "sample", "secret/group1", ...
    config: Dict[str, object]
    items: List[Union["Group", TestCase]]

    def tests(self):
        for item in self.items:
            if isinstance(item, Group):
                yield from item.tests()
            else:
                yield item


@dataclasses.dataclass(frozen=True)
class Package:
    root: str
    name: str
    scoring: bool
    validation: List[str]
    validator_flags: List[str]
    objective: str
    limits: Dict[str, float]
    fixed_time_limit: Optional[float]  # from the package's .timelimit file
    data: Group
    input_validators: List[Program]
    output_validators: List[Program]  # empty: the format's default comparison
    grader: Optional[Program]
    submissions: List[Program]
    # What the judge leaves out and why (a submission in a language it cannot run, a stray file,
    # a folder the format does not have): reported, never a reason to refuse the package.
    warnings: List[str] = dataclasses.field(default_factory=list)

    def tests(self):
        return list(self.data.tests())


def read(root) -> Package:
    problems = []
    root = os.path.abspath(root)
    config = _problem_config(root, problems)
    scoring = config.get("type", "pass-fail") == "scoring"
    validation = str(config.get("validation", "default")).split()
    limits = dict(LIMIT_DEFAULTS)
    given_limits = config.get("limits") or {}
    if not isinstance(given_limits, dict):
        problems.append("problem.yaml: limits must be a mapping")
        given_limits = {}
    for key, value in given_limits.items():
        if key not in LIMIT_DEFAULTS and key not in ("validation_passes",):
            problems.append("problem.yaml: unknown limit %r" % key)
        elif not isinstance(value, (int, float)) or isinstance(value, bool) or not value > 0:
            problems.append("problem.yaml: limit %s must be a positive number, not %r" % (key, value))
        else:
            limits[key] = value
    grading = config.get("grading") or {}
    objective = grading.get("objective", "max") if isinstance(grading, dict) else "max"
    _check_problem_settings(config, validation, scoring, objective, problems)

    data = _read_group(root, os.path.join(root, "data"), "", dict(TESTDATA_DEFAULTS), scoring, problems)
    if not os.path.isdir(os.path.join(root, "data", "secret")):
        problems.append("data/secret/ is missing")
    elif not any(True for _ in data.tests()):
        problems.append("data/ holds no test (NAME.in with NAME.ans)")
    input_validators = _programs(root, "input_validator", _input_validator_folder(root), problems, scripts=True)
    if not input_validators:
        problems.append("input_validators/ holds no program")
    output_validators = []
    if validation[:1] == ["custom"]:
        output_validators = _programs(root, "output_validator", os.path.join(root, "output_validators"), problems,
                                      scripts=True)
        if not output_validators:
            problems.append("validation is custom, but output_validators/ holds no program")
    graders = _programs(root, "grader", os.path.join(root, "graders"), problems, scripts=True)
    if len(graders) > 1:
        problems.append("graders/ holds %d programs; the format allows one" % len(graders))
    if graders and not scoring:
        problems.append("graders/ is only for scoring problems")
    if _uses_custom_grading(data) and not graders:
        problems.append("a testdata.yaml asks for custom grading, but graders/ holds no program")
    submissions = _submissions(root, scoring, problems)
    fixed = _fixed_time_limit(root, problems)
    if problems:
        raise PackageError(problems)
    return Package(root, os.path.basename(root), scoring, validation, str(config.get("validator_flags", "")).split(),
                   objective, limits, fixed, data, input_validators, output_validators,
                   graders[0] if graders else None, submissions)


def _problem_config(root, problems):
    path = os.path.join(root, "problem.yaml")
    if not os.path.isfile(path):
        problems.append("problem.yaml is missing")
        return {}
    try:
        with open(path, encoding="utf-8") as f:
            config = yaml_subset.parse(f.read())
    except (OSError, UnicodeDecodeError, yaml_subset.YamlError) as error:
        problems.append("problem.yaml: %s" % error)
        return {}
    for key in sorted(set(config) - PROBLEM_KEYS):
        problems.append("problem.yaml: unknown key %r" % key)
    return config


def _check_problem_settings(config, validation, scoring, objective, problems):
    version = config.get("problem_format_version", "legacy")
    if version not in ("legacy", "legacy-icpc"):
        problems.append("problem.yaml: problem_format_version %r is not the legacy format" % version)
    if config.get("type", "pass-fail") not in ("pass-fail", "scoring"):
        problems.append("problem.yaml: type must be pass-fail or scoring, not %r" % config.get("type"))
    extras = validation[1:]
    if validation[:1] not in (["default"], ["custom"]) or any(v not in ("score", "interactive") for v in extras):
        problems.append("problem.yaml: validation %r is not \"default\" or \"custom [score]\"" % " ".join(validation))
    if "interactive" in validation:
        problems.append("problem.yaml: interactive problems are not judged here")
    if "score" in validation and not scoring:
        problems.append("problem.yaml: validation score is only for scoring problems")
    if objective not in ("min", "max"):
        problems.append("problem.yaml: grading objective must be min or max, not %r" % objective)


def _entries(folder):
    """The entries the format sees, sorted; auxiliary names left out."""
    try:
        return sorted(name for name in os.listdir(folder) if NAME.fullmatch(name))
    except OSError:
        return []


def _read_group(root, folder, name, inherited, scoring, problems):
    config = dict(inherited)
    settings_file = os.path.join(folder, "testdata.yaml")
    if os.path.isfile(settings_file):
        config.update(_testdata(root, settings_file, scoring, problems))
    items = []
    entries = _entries(folder)
    for entry in entries:
        path = os.path.join(folder, entry)
        child = (name + "/" + entry) if name else entry
        if os.path.isdir(path):
            if not name and entry not in ("sample", "secret"):
                problems.append("data/%s/: the test data has only the groups sample and secret" % entry)
                continue
            items.append(_read_group(root, path, child, config, scoring, problems))
        elif entry.endswith(".in") and name:
            answer = path[:-3] + ".ans"
            if not os.path.isfile(answer):
                problems.append("data/%s: no answer file %s.ans" % (child, entry[:-3]))
                continue
            items.append(TestCase(child[:-3], path, answer, config))
    return Group(name, config, items)


def _testdata(root, path, scoring, problems):
    where = os.path.relpath(path, root)
    try:
        with open(path, encoding="utf-8") as f:
            settings = yaml_subset.parse(f.read())
    except (OSError, UnicodeDecodeError, yaml_subset.YamlError) as error:
        problems.append("%s: %s" % (where, error))
        return {}
    for key in sorted(set(settings) - set(TESTDATA_DEFAULTS)):
        problems.append("%s: unknown key %r" % (where, key))
    settings = {k: v for k, v in settings.items() if k in TESTDATA_DEFAULTS}
    if settings.get("on_reject", "break") not in ("break", "continue"):
        problems.append("%s: on_reject must be break or continue" % where)
    if settings.get("grading", "default") not in ("default", "custom"):
        problems.append("%s: grading must be default or custom" % where)
    for key in ("accept_score", "reject_score", "range"):
        if key in settings and not scoring:
            problems.append("%s: %s is only for scoring problems" % (where, key))
    for key in ("accept_score", "reject_score"):
        if key in settings and (not isinstance(settings[key], (int, float)) or isinstance(settings[key], bool)):
            problems.append("%s: %s must be a number" % (where, key))
    if "range" in settings:
        try:
            bounds = [float(v) for v in str(settings["range"]).split()]
        except ValueError:
            bounds = []
        if len(bounds) != 2:
            problems.append("%s: range must be two numbers" % where)
    for key in ("grader_flags",):
        if key in settings and settings[key] is None:
            settings[key] = ""
    return settings


def _uses_custom_grading(group):
    return group.config.get("grading") == "custom" or any(
        isinstance(item, Group) and _uses_custom_grading(item) for item in group.items)


def _input_validator_folder(root):
    old = os.path.join(root, "input_format_validators")
    return old if os.path.isdir(old) and not os.path.isdir(os.path.join(root, "input_validators")) \
        else os.path.join(root, "input_validators")


def _programs(root, kind, folder, problems, scripts, prefix=""):
    programs = []
    for entry in _entries(folder):
        program = _program(root, kind, os.path.join(folder, entry), prefix + _strip_extension(entry, folder),
                           problems, scripts)
        if program is not None:
            programs.append(program)
    names = [p.name for p in programs]
    for name in sorted(set(n for n in names if names.count(n) > 1)):
        problems.append("%s: two programs named %s" % (os.path.relpath(folder, root), name))
    return programs


def _strip_extension(entry, folder):
    return entry if os.path.isdir(os.path.join(folder, entry)) else os.path.splitext(entry)[0]


def _program(root, kind, path, name, problems, scripts):
    where = os.path.relpath(path, root)
    if os.path.isdir(path):
        files = sorted(f for f in _entries(path) if os.path.isfile(os.path.join(path, f)))
        if scripts and ("build" in files or "run" in files):
            return Program(kind, name, path, "scripts", files)
    else:
        files = [os.path.basename(path)]
    if any(f.endswith((".viva", ".ctd")) for f in files):
        problems.append("%s: VIVA and checktestdata validators are not run here" % where)
        return None
    counts = {language: [f for f in files if pattern.fullmatch(f)] for language, pattern in LANGUAGES.items()}
    found = {language: sources for language, sources in counts.items() if sources}
    if len(found) != 1:
        problems.append("%s: %s" % (where, "no source in a known language (C++, C, Python 3)" if not found
                                    else "sources in more than one language: " + ", ".join(sorted(found))))
        return None
    language, sources = found.popitem()
    if language == "python3" and any(re.match(rb"#!.*python2", _first_line(_source(path, f))) for f in sources):
        problems.append("%s: Python 2 is not run here" % where)
        return None
    if language == "python3" and len(sources) > 1 and "main.py" not in sources:
        problems.append("%s: several Python files and no main.py to start" % where)
        return None
    return Program(kind, name, path, language, sources, _stated_score(path, sources))


def _source(path, name):
    return os.path.join(path, name) if os.path.isdir(path) else path


def _first_line(path):
    try:
        with open(path, "rb") as f:
            return f.readline(256)
    except OSError:
        return b""


def _stated_score(path, sources):
    for source in sources:
        try:
            with open(_source(path, source), "rb") as f:
                found = EXPECTED_SCORE.search(f.read(1 << 20))
        except OSError:
            continue
        if found:
            return float(found.group(1))
    return None


def _submissions(root, scoring, problems):
    folder = os.path.join(root, "submissions")
    if not os.path.isdir(folder):
        problems.append("submissions/ is missing")
        return []
    submissions = []
    for category in _entries(folder):
        if category not in CATEGORIES:
            problems.append("submissions/%s/: not a submission folder of the format (%s)" % (category,
                                                                                          ", ".join(CATEGORIES)))
            continue
        if category == "partially_accepted" and not scoring:
            problems.append("submissions/partially_accepted/ is only for scoring problems")
        submissions += _programs(root, "submission", os.path.join(folder, category), problems, scripts=False,
                                 prefix=category + "/")
    if not any(s.category == "accepted" for s in submissions):
        problems.append("submissions/accepted/ holds no submission; the format asks for one")
    submissions.sort(key=lambda s: (CATEGORIES.index(s.category), s.name))
    return submissions


def _fixed_time_limit(root, problems):
    path = os.path.join(root, ".timelimit")
    if not os.path.isfile(path):
        return None
    try:
        with open(path) as f:
            text = f.read().strip()
        value = float(text)
    except (OSError, ValueError):
        problems.append(".timelimit: not a number of seconds")
        return None
    if not value > 0 or value == float("inf"):
        problems.append(".timelimit: not a positive number of seconds")
        return None
    return value
