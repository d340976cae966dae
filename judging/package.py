"""Reading a problem package in the legacy format, every rule checked before anything is built.

read(root) returns a Package or raises PackageError listing every problem found: a missing or
malformed problem.yaml or testdata.yaml, unknown keys, a number that is not finite, a test without
its answer, a group without tests, a link that leaves the package, a validator in no language
that the judge builds. Names that begin with "." or "-" or hold other characters than the format
allows are auxiliary files: they are skipped, as the format says.

What the judge cannot run but can judge without is left out with a warning (Package.warnings),
as the reference tool does: a submission in a language it does not know or whose compiler this
machine lacks, a file of no language among the submissions, a submission folder the format does
not have.
"""

import dataclasses
import math
import os
import re
import reprlib
from typing import Any, Dict, List, Optional, Tuple, Union

import yaml

from judging import languages
from judging.errors import PackageError

NAME = re.compile(r"[a-zA-Z0-9_][a-zA-Z0-9_.-]{0,254}")
# A number as the format writes one (IEEE 754 external sequences), infinities included.
FLOAT = re.compile(r"[-+]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][-+]?[0-9]+)?|[-+]?inf")

PROBLEM_KEYS = {"problem_format_version", "type", "name", "uuid", "author", "source", "source_url", "license",
                "rights_owner", "limits", "validation", "validator_flags", "grading", "keywords"}
# The format leaves the memory limits to the system's defaults; these are the reference tool's
# (problemtools' config/problem.yaml), so that a package is judged under the limits it was verified
# under.
LIMIT_DEFAULTS = {"time_multiplier": 5.0, "time_safety_margin": 2.0, "memory": 1024, "output": 8, "code": 128,
                  "compilation_time": 60, "compilation_memory": 1024, "validation_time": 60,
                  "validation_memory": 1024, "validation_output": 8}
MIB = 1 << 20
MIB_LIMITS = ("memory", "output", "compilation_memory", "validation_memory", "validation_output")
MOST_BYTES = (1 << 63) - 1  # the largest resource limit the kernel takes
TESTDATA_DEFAULTS = {"on_reject": "break", "grading": "default", "grader_flags": "", "input_validator_flags": "",
                     "output_validator_flags": "", "accept_score": 1.0, "reject_score": 0.0, "range": "-inf +inf"}
FLAG_KEYS = ("grader_flags", "input_validator_flags", "output_validator_flags")
# The folders of example submissions, in the order they are judged and reported.
CATEGORIES = ["accepted", "partially_accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"]
CHECKTESTDATA = "checktestdata"  # the language of a .ctd input validator
# A value quoted in a message: a few levels and items of it, however large the YAML made it.
SHOWN = reprlib.Repr()
SHOWN.maxlevel, SHOWN.maxstring, SHOWN.maxother = 2, 80, 80
EXPECTED_SCORE = re.compile(rb"@EXPECTED_SCORE@\s*:\s*(-?[0-9]+(?:\.[0-9]+)?)")


PREBUILT = "prebuilt"  # the language of a program that is already built: path is what runs


@dataclasses.dataclass(frozen=True)
class Program:
    kind: str  # input_validator, output_validator, grader, valuer, submission
    name: str  # the file's or folder's name; submissions: "category/name"
    path: str  # the file or folder in the package
    language: str  # a code of judging/languages.py, "checktestdata", "scripts" for build/run, or PREBUILT
    sources: List[str]  # file names inside the program (relative to the folder)
    expected_score: Optional[float] = None
    folder: Optional[str] = None  # a submission's category where its name does not start with it
    # Run with no memory limit: a program built with a sanitizer, which reserves terabytes of
    # address space, or one of this project's own tools, which ejudge runs with none.
    no_memory_limit: bool = False

    @property
    def category(self) -> Optional[str]:
        if self.kind != "submission":
            return None
        return self.folder or self.name.split("/")[0]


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
    # The adapters: how validators and checkers speak ("icpc": exit 42/43 and feedback_dir/;
    # "classic": exit 0 for valid, the checker's 0/1/2 as ejudge runs it) and how scores are
    # combined (the format's graders, or an ejudge valuer reading "status score time" records).
    protocol: str = "icpc"
    valuer: Optional[Program] = None
    answers_by: Optional[Program] = None  # a program whose output on each test is its answer
    io_files: Optional[Tuple[str, str]] = None  # a submission's input and output files, else its streams
    layout: str = "summary"  # the report: one line per submission, or "grid", a verdict per test
    interactive: bool = False  # the output validator talks with the submission as it runs (judging/interactive.py)
    multi_pass: bool = False  # the submission runs again on the input its validator leaves (judging/multipass.py)
    # What the 2025-09 version adds (judging/package_2025.py); the legacy reading leaves the defaults.
    format: str = "legacy"
    expectations: Optional[Any] = None  # package_2025.Expectations: submissions.yaml's rules
    validation_cases: List[TestCase] = dataclasses.field(default_factory=list)  # data/invalid_input, ...
    answer_validators: List[Program] = dataclasses.field(default_factory=list)
    time_resolution: float = 1.0  # the time limit is a whole multiple of it
    fixed_time_source: str = ".timelimit"  # where fixed_time_limit comes from

    def tests(self):
        return list(self.data.tests())


@dataclasses.dataclass
class Findings:
    problems: List[str] = dataclasses.field(default_factory=list)  # each one refuses the package
    warnings: List[str] = dataclasses.field(default_factory=list)  # what is left out


def read(root) -> Package:
    """The package in its own version of the format: 2025-09 where problem.yaml says so, else
    legacy."""
    if _stated_version(root) == "2025-09":
        from judging import package_2025  # it builds on this module's pieces
        return package_2025.read(root)
    found = Findings()
    problems = found.problems
    root = os.path.abspath(root)
    config = _problem_config(root, problems)
    scoring = config.get("type", "pass-fail") == "scoring"
    validation = _words(config.get("validation"), "default")
    limits = _limits(config.get("limits"), problems)
    grading = config.get("grading") or {}
    objective = grading.get("objective", "max") if isinstance(grading, dict) else "max"
    _check_problem_settings(config, validation, scoring, objective, problems)
    validator_flags = _flags(config.get("validator_flags"), "problem.yaml: validator_flags", problems)

    _check_links(root, problems)
    overrides = _grading_overrides(grading, scoring, problems)
    data = _read_group(root, os.path.join(root, "data"), "", dict(TESTDATA_DEFAULTS), scoring, problems, overrides)
    if not os.path.isdir(os.path.join(root, "data", "secret")):
        problems.append("data/secret/ is missing")
    input_validators = _programs(root, "input_validator", _input_validator_folder(root), found)
    if not input_validators:
        problems.append("input_validators/ holds no program")
    output_validators = []
    if validation[:1] == ["custom"]:
        output_validators = _programs(root, "output_validator", os.path.join(root, "output_validators"), found)
        if not output_validators:
            problems.append("validation is custom, but output_validators/ holds no program")
        elif "interactive" in validation and len(output_validators) > 1:
            problems.append("an interactive problem has one output validator, its interactor; output_validators/ "
                            "holds %d" % len(output_validators))
    graders = _programs(root, "grader", os.path.join(root, "graders"), found)
    if len(graders) > 1:
        problems.append("graders/ holds %d programs; the format allows one" % len(graders))
    if graders and not scoring:
        problems.append("graders/ is only for scoring problems")
    if _uses_custom_grading(data) and not graders:
        problems.append("a testdata.yaml asks for custom grading, but graders/ holds no program")
    submissions = _submissions(root, scoring, found)
    fixed = _fixed_time_limit(root, problems)
    if problems:
        raise PackageError(problems)
    return Package(root, os.path.basename(root), scoring, validation, validator_flags, objective, limits, fixed, data,
                   input_validators, output_validators, graders[0] if graders else None, submissions, found.warnings,
                   interactive="interactive" in validation)


def _stated_version(root) -> Optional[object]:
    try:
        return load_yaml(os.path.join(os.path.abspath(root), "problem.yaml")).get("problem_format_version")
    except ValueError:
        return None  # the legacy reading says what is wrong with it


def load_yaml(path):
    """The file's mapping (an empty file is an empty one), or raises ValueError saying why not."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
        document = yaml.safe_load(text)
    except UnicodeDecodeError as error:
        raise ValueError("not UTF-8 (byte %d)" % error.start)
    except yaml.MarkedYAMLError as error:
        mark = error.problem_mark or error.context_mark
        where = "line %d: " % (mark.line + 1) if mark else ""
        raise ValueError("not valid YAML: %s%s" % (where, error.problem or error.context))
    except yaml.YAMLError as error:
        raise ValueError("not valid YAML: %s" % error)
    except RecursionError:
        raise ValueError("not valid YAML: nested too deeply")
    except (ArithmeticError, AttributeError, LookupError, TypeError, ValueError) as error:
        # PyYAML's constructors raise these on some tagged values (!!timestamp x, say)
        raise ValueError("not valid YAML: %s" % error)
    except OSError as error:
        raise ValueError(error.strerror or str(error))
    if document is None:
        return {}
    if not isinstance(document, dict):
        raise ValueError("not a mapping of keys to values")
    _check_keys(document)
    return document


def _check_keys(document):
    # Aliases let a small file name one collection many times over: each is looked at once.
    pending, seen = [document], set()
    while pending:
        value = pending.pop()
        if id(value) in seen:
            continue
        seen.add(id(value))
        if isinstance(value, dict):
            for key in value:
                if not isinstance(key, str):
                    raise ValueError("the key %s is not a string" % SHOWN.repr(key))
            pending += value.values()
        elif isinstance(value, list):
            pending += value


def _problem_config(root, problems):
    path = os.path.join(root, "problem.yaml")
    if not os.path.isfile(path):
        problems.append("problem.yaml is missing")
        return {}
    try:
        config = load_yaml(path)
    except ValueError as error:
        problems.append("problem.yaml: %s" % error)
        return {}
    for key in sorted(set(config) - PROBLEM_KEYS):
        problems.append("problem.yaml: unknown key %r" % key)
    return config


def _words(value, default):
    """The words of a string setting; a value of another kind is one word that no rule allows."""
    if value is None:
        return default.split()
    return value.split() if isinstance(value, str) else [SHOWN.repr(value)]


def _flags(value, where, problems):
    """Flags given as a string (or a number); nothing given is no flags."""
    if value is None:
        return []
    if isinstance(value, bool) or not isinstance(value, (str, int, float)):
        problems.append("%s must be a string of flags" % where)
        return []
    return str(value).split()


def finite_number(value):
    """Whether the YAML value is a number that is neither infinite nor NaN."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return False
    try:
        return math.isfinite(float(value))
    except OverflowError:
        return False


def _limits(given, problems):
    limits = dict(LIMIT_DEFAULTS)
    if given is None:
        return limits
    if not isinstance(given, dict):
        problems.append("problem.yaml: limits must be a mapping")
        return limits
    for key, value in given.items():
        if key not in LIMIT_DEFAULTS and key not in ("validation_passes",):
            problems.append("problem.yaml: unknown limit %r" % key)
        elif not finite_number(value) or not value > 0:
            problems.append("problem.yaml: limit %s must be a positive finite number, not %s"
                            % (key, SHOWN.repr(value)))
        elif key in MIB_LIMITS and value * MIB > MOST_BYTES:
            # Beyond what a resource limit holds no run could be started.
            problems.append("problem.yaml: limit %s of %s MiB is more than a process can be given (at most %d MiB)"
                            % (key, SHOWN.repr(value), MOST_BYTES // MIB))
        else:
            limits[key] = value
    return limits


def _check_problem_settings(config, validation, scoring, objective, problems):
    version = config.get("problem_format_version", "legacy")
    if version not in ("legacy", "legacy-icpc"):
        problems.append("problem.yaml: problem_format_version %s is not a version read here (legacy, legacy-icpc, "
                        "2025-09)" % SHOWN.repr(version))
    if config.get("type", "pass-fail") not in ("pass-fail", "scoring"):
        problems.append("problem.yaml: type must be pass-fail or scoring, not %s" % SHOWN.repr(config.get("type")))
    extras = validation[1:]
    if validation[:1] not in (["default"], ["custom"]) or any(v not in ("score", "interactive") for v in extras):
        problems.append("problem.yaml: validation %s is not \"default\" or \"custom [score]\""
                        % SHOWN.repr(" ".join(validation)))
    if "interactive" in validation and validation[:1] != ["custom"]:
        problems.append("problem.yaml: an interactive problem's validation is \"custom interactive\"")
    if "score" in validation and not scoring:
        problems.append("problem.yaml: validation score is only for scoring problems")
    if objective not in ("min", "max"):
        problems.append("problem.yaml: grading objective must be min or max, not %s" % SHOWN.repr(objective))


def _entries(folder):
    """The entries the format sees, sorted; auxiliary names left out."""
    try:
        return sorted(name for name in os.listdir(folder) if NAME.fullmatch(name))
    except OSError:
        return []


def _check_links(root, problems):
    """As the reference tool does: every link must be relative and end inside the package."""
    real_root = os.path.realpath(root)
    for folder, folders, files in os.walk(real_root):
        folders[:] = [f for f in folders if NAME.fullmatch(f)]  # auxiliary folders are not there
        for entry in sorted(e for e in folders + files if NAME.fullmatch(e)):
            path = os.path.join(folder, entry)
            if not os.path.islink(path):
                continue
            where = os.path.relpath(path, real_root)
            said = os.readlink(path)
            target = os.path.realpath(path)
            if os.path.isabs(said):
                problems.append("%s: a link to the absolute path %s; links must be relative" % (where, said))
            elif os.path.commonpath([real_root, target]) != real_root:
                problems.append("%s: a link to %s, outside the package" % (where, said))
            elif not os.path.exists(target):
                problems.append("%s: a link to %s, which does not exist" % (where, said))
            elif os.path.isdir(target) and os.path.commonpath([target, folder]) == target:
                problems.append("%s: a link to %s, a folder that holds the link" % (where, said))


def _grading_overrides(grading, scoring, problems):
    """The group settings that problem.yaml's grading may hold from before the format's legacy
    version (accept_score, reject_score, range, on_reject). The reference tool still reads them
    and sets them on every test group, over what testdata.yaml says (verifyproblem.py's
    TestCaseGroup, "deprecated properties are inherited from problem config")."""
    if not isinstance(grading, dict):
        return {}
    overrides = {}
    for key in ("accept_score", "reject_score"):
        if key in grading and not finite_number(grading[key]):
            problems.append("problem.yaml: grading %s must be a finite number, not %s" % (key, SHOWN.repr(grading[key])))
        elif key in grading:
            overrides[key] = grading[key]
    if "range" in grading and not _valid_range(grading["range"]):
        problems.append("problem.yaml: grading range must be two numbers, the lower first, not %s"
                        % SHOWN.repr(grading["range"]))
    elif "range" in grading:
        overrides["range"] = grading["range"]
    on_reject = grading.get("on_reject")
    if on_reject is not None and on_reject not in ("first_error", "worst_error", "grade"):
        problems.append("problem.yaml: grading on_reject must be first_error, worst_error or grade, not %s"
                        % SHOWN.repr(on_reject))
    elif on_reject in ("first_error", "grade"):
        overrides["on_reject"] = "break" if on_reject == "first_error" else "continue"
    if overrides and not scoring:
        problems.append("problem.yaml: grading is only for scoring problems")
    return overrides


def _read_group(root, folder, name, inherited, scoring, problems, overrides):
    config = dict(inherited)
    settings_file = os.path.join(folder, "testdata.yaml")
    if os.path.isfile(settings_file):
        config.update(_testdata(root, settings_file, scoring, problems))
    config.update(overrides)
    items = []
    for entry in _entries(folder):
        path = os.path.join(folder, entry)
        child = (name + "/" + entry) if name else entry
        if os.path.isdir(path):
            if not name and entry not in ("sample", "secret"):
                problems.append("data/%s/: the test data has only the groups sample and secret" % entry)
                continue
            if os.path.islink(path) and os.path.commonpath([os.path.realpath(path), os.path.realpath(folder)]) \
                    == os.path.realpath(path):
                continue  # a loop, refused by the check of links
            items.append(_read_group(root, path, child, config, scoring, problems, overrides))
        elif entry.endswith(".in") and name:
            answer = path[:-3] + ".ans"
            if not os.path.isfile(path):  # a FIFO would hold every run that reads it
                problems.append("data/%s: not a regular file" % child)
                continue
            if not os.path.isfile(answer):
                problems.append("data/%s: no answer file %s.ans" % (child, entry[:-3]))
                continue
            items.append(TestCase(child[:-3], path, answer, config))
        elif entry.endswith(".ans") and name and not os.path.isfile(path[:-4] + ".in"):
            problems.append("data/%s: no input file %s.in" % (child, entry[:-4]))
    # The reference tool refuses a group that exists and holds nothing; only samples may be absent.
    if name and name != "sample" and not items:
        problems.append("data/%s/ holds no test (NAME.in with NAME.ans)" % name)
    return Group(name, config, items)


def yaml_settings(path, root, keys, problems):
    """The settings of a YAML file of the package that are among keys; a malformed file and each
    unknown key are problems, named by the file's place in the package."""
    where = os.path.relpath(path, root)
    try:
        settings = load_yaml(path)
    except ValueError as error:
        problems.append("%s: %s" % (where, error))
        return {}
    for key in sorted(set(settings) - set(keys)):
        problems.append("%s: unknown key %r" % (where, key))
    return {k: v for k, v in settings.items() if k in keys}


def _testdata(root, path, scoring, problems):
    where = os.path.relpath(path, root)
    settings = yaml_settings(path, root, TESTDATA_DEFAULTS, problems)
    if settings.get("on_reject", "break") not in ("break", "continue"):
        problems.append("%s: on_reject must be break or continue" % where)
    if settings.get("grading", "default") not in ("default", "custom"):
        problems.append("%s: grading must be default or custom" % where)
    for key in ("accept_score", "reject_score", "range"):
        if key in settings and not scoring:
            problems.append("%s: %s is only for scoring problems" % (where, key))
    for key in ("accept_score", "reject_score"):
        if key in settings and not finite_number(settings[key]):
            problems.append("%s: %s must be a finite number, not %s" % (where, key, SHOWN.repr(settings[key])))
    if "range" in settings and not _valid_range(settings["range"]):
        problems.append("%s: range must be two numbers, the lower first (-inf and +inf allowed as bounds), not %s"
                        % (where, SHOWN.repr(settings["range"])))
    for key in FLAG_KEYS:
        if key in settings:
            settings[key] = _flag_setting(settings[key], "%s: %s" % (where, key), problems)
    return settings


def _valid_range(value):
    """Two numbers, as the format writes them, with only the open ends infinite: the lower may be
    -inf and the upper +inf (the default), never NaN nor a range that holds no number."""
    words = str(value).split() if isinstance(value, str) else []
    if len(words) != 2 or not all(FLOAT.fullmatch(w) for w in words):
        return False
    low, high = (float(w) for w in words)
    return low != math.inf and high != -math.inf and low <= high


def _flag_setting(value, where, problems):
    """A string of flags, or a map naming one program and its flags; nothing given is no flags."""
    if isinstance(value, dict):
        unknown = sorted(set(value) - {"name", "flags"})
        if unknown:
            problems.append("%s: unknown key %r" % (where, unknown[0]))
        return {"name": value.get("name"), "flags": " ".join(_flags(value.get("flags"), where, problems))}
    return " ".join(_flags(value, where, problems))


def _uses_custom_grading(group):
    return group.config.get("grading") == "custom" or any(
        isinstance(item, Group) and _uses_custom_grading(item) for item in group.items)


def _input_validator_folder(root):
    old = os.path.join(root, "input_format_validators")
    return old if os.path.isdir(old) and not os.path.isdir(os.path.join(root, "input_validators")) \
        else os.path.join(root, "input_validators")


def _programs(root, kind, folder, found, prefix=""):
    programs = []
    for entry in _entries(folder):
        program = _program(root, kind, os.path.join(folder, entry), prefix + entry, found)
        if program is not None:
            programs.append(program)
    return programs


def _files_of(path):
    """The program's files, relative to it: the file itself, or every file in the folder's tree."""
    if not os.path.isdir(path):
        return [os.path.basename(path)]
    files = []
    for folder, folders, names in os.walk(path):
        folders[:] = sorted(f for f in folders if NAME.fullmatch(f))
        files += [os.path.relpath(os.path.join(folder, n), path) for n in sorted(names)
                  if NAME.fullmatch(n) and os.path.isfile(os.path.join(folder, n))]
    return files


def _program(root, kind, path, name, found):
    """The program, or None when it is left out (a warning) or refused (a problem)."""
    where = os.path.relpath(path, root) + ("/" if os.path.isdir(path) else "")
    if not os.path.isdir(path) and not os.path.isfile(path):  # a FIFO, say: reading it would wait
        (found.warnings if kind == "submission" else found.problems).append(
            "%s: %snot a regular file or a folder" % (where, "skipped: " if kind == "submission" else ""))
        return None
    files = _files_of(path)
    if kind != "submission" and os.path.isdir(path) and ("build" in files or "run" in files):
        return Program(kind, name, path, "scripts", files)
    if kind == "input_validator":
        scripts = [f for f in files if f.endswith((".ctd", ".viva"))]
        if any(f.endswith(".viva") for f in scripts):
            found.problems.append("%s: VIVA validators are not run here; write it as a program or in checktestdata"
                                  % where)
            return None
        if scripts and languages.detect(files, lambda f: _first_line(_source(path, f))) is None:
            if len(scripts) > 1:
                found.problems.append("%s: more than one checktestdata program" % where)
                return None
            return Program(kind, name, path, CHECKTESTDATA, scripts)
    language = languages.detect(files, lambda f: _first_line(_source(path, f)))
    if language is None:
        why = "no source in a language the judge knows"
        if kind == "submission":
            found.warnings.append("%s: skipped: %s" % (where, why))
        else:
            found.problems.append("%s: %s" % (where, why))
        return None
    sources = language.sources(files)
    if kind == "submission" and not language.installed():
        found.warnings.append("%s: skipped: %s needs %s, %s (%s)"
                              % (where, language.name, language.tool, language.lack(), language.how_to_install()))
        return None
    return Program(kind, name, path, language.code, sources, _stated_score(path, sources))


def _source(path, name):
    return os.path.join(path, name) if os.path.isdir(path) else path


def _first_line(path):
    try:
        with open(path, "rb") as f:
            return f.readline(256).decode(errors="replace")
    except OSError:
        return ""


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


def _submissions(root, scoring, found):
    folder = os.path.join(root, "submissions")
    if not os.path.isdir(folder):
        found.problems.append("submissions/ is missing")
        return []
    submissions = []
    for category in _entries(folder):
        if category not in CATEGORIES:
            # The reference tool judges only the format's folders and warns of the others.
            found.warnings.append("submissions/%s%s: skipped: not a submission folder of the format (%s)" % (
                category, "/" if os.path.isdir(os.path.join(folder, category)) else "", ", ".join(CATEGORIES)))
            continue
        if category == "partially_accepted" and not scoring:
            found.problems.append("submissions/partially_accepted/ is only for scoring problems")
        submissions += _programs(root, "submission", os.path.join(folder, category), found, prefix=category + "/")
    if not any(s.category == "accepted" for s in submissions):
        found.warnings.append("submissions/accepted/ holds no submission that the judge can run; the format asks "
                              "for one")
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
