"""Reading a problem package in the format's 2025-09 version into the same Package model as the
legacy one (judging/package.py), with what 2025-09 adds: the scoring of test data groups
(max_score, score_aggregation, require_pass; judging/scoring.py's Aggregation), the expectations
of submissions/submissions.yaml (judging/report.py checks them in place of the folders' claims),
the validation test cases of data/invalid_input, data/invalid_output and data/valid_output, the
answer validators, include/default/ and the time limit the format infers.

Every rule is checked before anything is built and every problem listed, as for legacy: unknown
keys, missing required ones, values of the wrong kind. Where the format leaves room, BAPCtools'
reading is followed (docs/format-2025-09.md lists those choices). What the judge does not run yet
(submit-answer and interactive multi-pass problems, a static validator, a test's own args or
.files) refuses the package with a line that says so, never judged as if it were absent.
"""

import dataclasses
import os
import re
from typing import Any, Dict, List, Optional, Tuple

from judging import languages
from judging.errors import PackageError
from judging.package import (SHOWN, Findings, Group, Package, Program, TestCase, _check_links, _entries,
                             _program, _programs, finite_number, load_yaml, yaml_settings)

VERSION = "2025-09"
PROBLEM_KEYS = {"problem_format_version", "type", "name", "uuid", "version", "credits", "source", "license",
                "rights_owner", "embargo_until", "limits", "keywords", "languages", "allow_file_writing",
                "constants"}
REQUIRED_KEYS = ("problem_format_version", "name", "uuid")
TYPES = ("pass-fail", "scoring", "multi-pass", "interactive", "submit-answer")
INCOMPATIBLE = [("pass-fail", "scoring"), ("multi-pass", "submit-answer"), ("interactive", "submit-answer")]
NOT_JUDGED = ("submit-answer",)
LICENSES = ("unknown", "public domain", "cc0", "cc by", "cc by-sa", "educational", "permission")
# The "typical system defaults" of the format's tables, which are BAPCtools' defaults too.
LIMIT_DEFAULTS = {"memory": 2048, "output": 8, "code": 128, "compilation_time": 60, "compilation_memory": 2048,
                  "validation_time": 60, "validation_memory": 2048, "validation_output": 8}
MULTIPLIER_DEFAULTS = {"ac_to_time_limit": 2.0, "time_limit_to_tle": 1.5}
GROUP_KEYS = {"max_score", "score_aggregation", "static_validation_score", "require_pass", "args",
              "input_validator_args", "static_validator_args", "output_validator_args", "input_visualizer_args",
              "output_visualizer_args", "full_feedback",
              "answer_validator_args"}  # BAPCtools' answer validators take their arguments here
CASE_KEYS = {"args", "input_validator_args", "output_validator_args", "input_visualizer_args",
             "output_visualizer_args", "full_feedback", "hint", "description", "answer_validator_args"}
SCORING_KEYS = ("max_score", "score_aggregation", "require_pass")
DATA_FOLDERS = ("sample", "secret", "invalid_input", "invalid_output", "valid_output")
VALIDATION_FOLDERS = ("invalid_input", "invalid_output", "valid_output")
# The format's default requirements of the submission folders (its "Default directories").
DEFAULT_EXPECTATIONS: Dict[str, Dict[str, Any]] = {
    "accepted": {"permitted": ["AC"]},
    "rejected": {"required": ["RTE", "TLE", "WA"]},
    "wrong_answer": {"permitted": ["AC", "WA"], "required": ["WA"]},
    "time_limit_exceeded": {"permitted": ["AC", "TLE"], "required": ["TLE"]},
    "run_time_error": {"permitted": ["AC", "RTE"], "required": ["RTE"]},
    "brute_force": {"permitted": ["AC", "RTE", "TLE"], "required": ["RTE", "TLE"]},
}
EXPECTATION_VERDICTS = ("AC", "WA", "TLE", "RTE")
EXPECTATION_KEYS = {"permitted", "required", "score", "message", "use_for_time_limit"}
SUBMISSION_KEYS = EXPECTATION_KEYS | {"language", "entrypoint", "authors", "model_solution"}
# The order in which BAPCtools lists the folders; other folders come before rejected/.
FOLDER_ORDER = ["accepted", "wrong_answer", "brute_force", "time_limit_exceeded", "run_time_error", None, "rejected"]


# -- the expectations of submissions.yaml ------------------------------------------------------

def compile_glob(glob: str, whole: bool = False) -> "re.Pattern[str]":
    """A glob of submissions.yaml as BAPCtools reads it: * within one name, {a,b} alternatives, and
    a match of a folder is a match of everything in it ("dir" and "dir/" the same)."""
    parts = re.split(r"{([^{}]*)}", glob[:-1] if glob.endswith("/") else glob)
    pattern = ""
    for i, part in enumerate(parts):
        if i % 2 == 0:
            pattern += re.escape(part)
        else:
            pattern += "(%s)" % "|".join(re.escape(p.strip()) for p in part.split(","))
    return re.compile("^" + pattern.replace(re.escape("*"), "[^/]*") + ("$" if whole else "(/|$)"))


@dataclasses.dataclass(frozen=True)
class Expectation:
    """One rule: for the submissions its glob matches, on the tests its test glob matches (all
    where it has none)."""
    where: str  # how submissions.yaml names it, for messages: "accepted", "accepted/x.py: secret/g1"
    submissions: "re.Pattern[str]"
    tests: Optional["re.Pattern[str]"]
    groups: Optional["re.Pattern[str]"]  # the groups whose own score the rule's score bounds
    permitted: Tuple[str, ...]
    required: Tuple[str, ...]
    score: Optional[Tuple[float, float]]
    message: Optional[str]
    lower_bound: bool  # its tests' times set the time limit's lower bound
    upper_bound: bool  # the time limit must leave its tests' times above it

    def covers_test(self, name: str) -> bool:
        return self.tests is None or self.tests.match(name) is not None

    def names_group(self, name: str) -> bool:
        """Whether the rule's score is on this group: the test glob names the group itself (the
        rule without one is on secret, the submission's score)."""
        return self.groups.match(name) is not None if self.groups is not None else name == "secret"


@dataclasses.dataclass(frozen=True)
class Expectations:
    rules: List[Expectation]

    def of(self, submission: str) -> List[Expectation]:
        return [r for r in self.rules if r.submissions.match(submission)]

    def lower_bound(self, submission: str, test: str) -> bool:
        """BAPCtools' rule: a run sets the lower bound where any rule on it permits no TLE (or
        opts in with use_for_time_limit: lower) and has not opted out."""
        return any(r.lower_bound and r.covers_test(test) for r in self.of(submission))

    def upper_bound(self, submission: str, test: str) -> bool:
        return any(r.upper_bound and r.covers_test(test) for r in self.of(submission))


def _verdict_list(value: Any, where: str, problems: List[str]) -> Optional[Tuple[str, ...]]:
    if value is None:
        return None
    listed = [value] if isinstance(value, str) else value
    if not isinstance(listed, list) or not listed or not all(isinstance(v, str) for v in listed):
        problems.append("%s must be a non-empty sequence of verdicts (%s)" % (where, ", ".join(EXPECTATION_VERDICTS)))
        return None
    unknown = [v for v in listed if v not in EXPECTATION_VERDICTS]
    if unknown:
        problems.append("%s: unknown verdict %s; the verdicts are %s" % (where, SHOWN.repr(unknown[0]),
                                                                      ", ".join(EXPECTATION_VERDICTS)))
        return None
    return tuple(v for v in EXPECTATION_VERDICTS if v in listed)


def _rule(where: str, submissions: "re.Pattern[str]", test_glob: Optional[str], settings: Dict[str, Any],
          scoring: bool, problems: List[str]) -> Expectation:
    permitted = _verdict_list(settings.get("permitted"), where + ": permitted", problems) or EXPECTATION_VERDICTS
    # BAPCtools: what is required defaults to what is permitted ("at least one test in it").
    required = _verdict_list(settings.get("required"), where + ": required", problems) or permitted
    if not set(required) <= set(permitted):
        problems.append("%s: required %s is not permitted" % (where, ", ".join(sorted(set(required) - set(permitted)))))
    score = None
    if "score" in settings:
        value = settings["score"]
        bounds = value if isinstance(value, list) else [value]
        if not scoring:
            problems.append("%s: score is only for scoring problems" % where)
        elif len(bounds) not in (1, 2) or (isinstance(value, list) and len(bounds) != 2) \
                or not all(finite_number(b) for b in bounds) or float(bounds[0]) > float(bounds[-1]):
            problems.append("%s: score must be a number or a list of two, the lower first, not %s"
                            % (where, SHOWN.repr(value)))
        else:
            score = (float(bounds[0]), float(bounds[-1]))
    message = settings.get("message")
    if message is not None and not isinstance(message, str):
        problems.append("%s: message must be a string" % where)
        message = None
    lower = "TLE" not in permitted
    upper = set(required) == {"TLE"}
    use = settings.get("use_for_time_limit", True)
    if use not in (True, False, "lower", "upper"):
        problems.append("%s: use_for_time_limit must be true, false, lower or upper, not %s" % (where, SHOWN.repr(use)))
    elif use is not True:
        lower, upper = use == "lower", use == "upper"
    if lower and upper:
        problems.append("%s: used for both the lower and the upper bound of the time limit" % where)
    return Expectation(where, submissions, compile_glob(test_glob) if test_glob is not None else None,
                       compile_glob(test_glob, whole=True) if test_glob is not None else None, permitted, required, score, message, lower, upper)


def _test_glob(key: str) -> bool:
    """BAPCtools' test of a key that is a test glob: it starts with sample, secret or *."""
    return any(key == p or key.startswith(p + "/") for p in ("sample", "secret")) or key.startswith("*")


def read_expectations(root: str, scoring: bool, problems: List[str]) -> Tuple[Expectations, Dict[str, Any]]:
    """The rules, the folders' defaults first (a key of submissions.yaml that names a default
    folder overrides the keys it gives and inherits the rest), and each glob's language."""
    path = os.path.join(root, "submissions", "submissions.yaml")
    document: Dict[str, Any] = {}
    if os.path.isfile(path):
        try:
            document = load_yaml(path)
        except ValueError as error:
            problems.append("submissions/submissions.yaml: %s" % error)
    entries: Dict[str, Dict[str, Any]] = {k: dict(v) for k, v in DEFAULT_EXPECTATIONS.items()}
    for glob, settings in document.items():
        where = "submissions.yaml: %s" % glob
        if not isinstance(settings, dict):
            problems.append("%s must be a map of keys to values" % where)
            continue
        entries[glob] = dict(entries.get(glob, {}), **settings)
    rules: List[Expectation] = []
    languages_of: Dict[str, Any] = {}
    for glob, settings in entries.items():
        where = "submissions.yaml: %s" % glob
        pattern = compile_glob(glob)
        if "language" in settings:
            languages_of[glob] = settings["language"]
        for key in sorted(set(settings) - SUBMISSION_KEYS):
            if not _test_glob(key):
                problems.append("%s: unknown key %r (a test glob starts with sample, secret or *)" % (where, key))
        for key in ("entrypoint",):
            if key in settings and not isinstance(settings[key], str):
                problems.append("%s: %s must be a string" % (where, key))
        if "model_solution" in settings and not isinstance(settings["model_solution"], bool):
            problems.append("%s: model_solution must be true or false" % where)
        rules.append(_rule(where, pattern, None, {k: v for k, v in settings.items() if k in EXPECTATION_KEYS},
                           scoring, problems))
        for key, value in settings.items():
            if key in SUBMISSION_KEYS or not _test_glob(key):
                continue
            test_where = "%s: %s" % (where, key)
            if not isinstance(value, dict):
                problems.append("%s must be a map of keys to values" % test_where)
                continue
            for unknown in sorted(set(value) - EXPECTATION_KEYS):
                problems.append("%s: unknown key %r" % (test_where, unknown))
            rules.append(_rule(test_where, pattern, key, value, scoring, problems))
    return Expectations(rules), languages_of


# -- problem.yaml ------------------------------------------------------------------------------

def _types(value: Any, problems: List[str]) -> List[str]:
    if value is None:
        return ["pass-fail"]
    listed = [value] if isinstance(value, str) else value
    if not isinstance(listed, list) or not listed or not all(isinstance(t, str) for t in listed):
        problems.append("problem.yaml: type must be a string or a non-empty sequence of strings")
        return ["pass-fail"]
    for kind in listed:
        if kind not in TYPES:
            problems.append("problem.yaml: unknown type %s (the types: %s)" % (SHOWN.repr(kind), ", ".join(TYPES)))
    if len(set(listed)) != len(listed):
        problems.append("problem.yaml: type names a type twice")
    for a, b in INCOMPATIBLE:
        if a in listed and b in listed:
            problems.append("problem.yaml: type %s and %s do not go together" % (a, b))
    for kind in NOT_JUDGED:
        if kind in listed:
            problems.append("problem.yaml: type %s: %s problems are not judged here yet" % (kind, kind))
    return listed


def _positive(value: Any, integer: bool) -> bool:
    if not finite_number(value) or not value > 0:
        return False
    return not integer or float(value) == int(value)


def _limits(given: Any, multi_pass: bool, found: Findings) -> Tuple[Dict[str, float], Optional[float], float]:
    """(the limits in the model's keys, the time limit problem.yaml gives, the time resolution)."""
    problems = found.problems
    limits: Dict[str, float] = dict(LIMIT_DEFAULTS)
    multipliers = dict(MULTIPLIER_DEFAULTS)
    time_limit, resolution = None, 1.0
    if given is not None and not isinstance(given, dict):
        problems.append("problem.yaml: limits must be a mapping")
        given = None
    for key, value in (given or {}).items():
        where = "problem.yaml: limits %s" % key
        if key == "time_multipliers":
            if not isinstance(value, dict):
                problems.append("%s must be a mapping" % where)
                continue
            for name, factor in value.items():
                if name not in MULTIPLIER_DEFAULTS:
                    problems.append("%s: unknown key %r" % (where, name))
                elif not finite_number(factor) or not factor >= 1:
                    problems.append("%s: %s must be a number of at least 1, not %s" % (where, name, SHOWN.repr(factor)))
                else:
                    multipliers[name] = float(factor)
        elif key in ("time_limit", "time_resolution"):
            if not _positive(value, False):
                problems.append("%s must be a positive number of seconds, not %s" % (where, SHOWN.repr(value)))
            elif key == "time_limit":
                time_limit = float(value)
            else:
                resolution = float(value)
        elif key == "validation_passes":
            if not multi_pass:  # as BAPCtools: said and left out
                found.warnings.append("problem.yaml: limits validation_passes is only for multi-pass problems; "
                                      "skipped")
            elif not _positive(value, True) or value < 2:
                problems.append("%s must be an integer of at least 2" % where)
            else:
                limits["validation_passes"] = int(value)
        elif key not in LIMIT_DEFAULTS:
            problems.append("problem.yaml: unknown limit %r" % key)
        elif not _positive(value, True):
            problems.append("%s must be a positive integer, not %s" % (where, SHOWN.repr(value)))
        elif key in ("memory", "output", "compilation_memory", "validation_memory", "validation_output") \
                and value > (1 << 43):
            problems.append("%s of %s MiB is more than a process can be given" % (where, SHOWN.repr(value)))
        else:
            limits[key] = value
    if time_limit is not None:
        steps = time_limit / resolution
        if abs(steps - round(steps)) >= 1e-4:  # BAPCtools' tolerance
            problems.append("problem.yaml: limits time_limit %g is not a whole multiple of time_resolution %g"
                            % (time_limit, resolution))
    # The model's names: the multiplier from the slowest lower-bound run, and the margin that caps
    # a run's wall clock (a run past time_limit_to_tle times the limit is too slow beyond doubt).
    limits["time_multiplier"] = multipliers["ac_to_time_limit"]
    limits["time_safety_margin"] = multipliers["time_limit_to_tle"]
    return limits, time_limit, resolution


def _check_metadata(config: Dict[str, Any], problems: List[str]) -> None:
    for key in sorted(set(config) - PROBLEM_KEYS):
        problems.append("problem.yaml: unknown key %r" % key)
    for key in REQUIRED_KEYS:
        if key not in config:
            problems.append("problem.yaml: %s is missing; the format requires it" % key)
    name = config.get("name")
    if name is not None and not isinstance(name, str) and not (
            isinstance(name, dict) and name and all(isinstance(v, str) for v in name.values())):
        problems.append("problem.yaml: name must be a string or a map of languages to strings")
    for key in ("uuid", "version", "rights_owner"):
        if key in config and not isinstance(config[key], str):
            problems.append("problem.yaml: %s must be a string" % key)
    if "license" in config and config["license"] not in LICENSES:
        problems.append("problem.yaml: license %s is not one of %s" % (SHOWN.repr(config["license"]),
                                                                        ", ".join(LICENSES)))
    if config.get("license") == "public domain" and "rights_owner" in config:
        problems.append("problem.yaml: a public domain problem has no rights_owner")
    if "allow_file_writing" in config and not isinstance(config["allow_file_writing"], bool):
        problems.append("problem.yaml: allow_file_writing must be true or false")
    keywords = config.get("keywords")
    if keywords is not None and not (isinstance(keywords, list) and all(isinstance(k, str) for k in keywords)):
        problems.append("problem.yaml: keywords must be a sequence of strings")
    chosen = config.get("languages", "all")
    if chosen != "all" and not (isinstance(chosen, (str, list)) and chosen):
        problems.append("problem.yaml: languages must be all, or a language code or a sequence of them")
    constants = config.get("constants")
    if constants is not None and not isinstance(constants, dict):
        problems.append("problem.yaml: constants must be a map")


# -- the test data -----------------------------------------------------------------------------

def _strings(value: Any, where: str, problems: List[str]) -> List[str]:
    if value is None:
        return []
    if not isinstance(value, list) or not all(isinstance(v, (str, int, float)) and not isinstance(v, bool)
                                              for v in value):
        problems.append("%s must be a sequence of strings" % where)
        return []
    words = [str(v) for v in value]
    if any(not w or any(c.isspace() for c in w) for w in words):
        # The runs take their flags as one string of words.
        problems.append("%s: an argument that is empty or holds white space is not passed on here yet" % where)
    return words



def _apply_args(config: Dict[str, Any], settings: Dict[str, Any], where: str, problems: List[str]) -> None:
    """The 2025-09 argument lists, kept in the model's flag settings."""
    if "args" in settings and _strings(settings["args"], where + ": args", problems):
        problems.append("%s: args: arguments to submissions are not judged here yet" % where)
    if "output_validator_args" in settings:
        config["output_validator_flags"] = " ".join(_strings(settings["output_validator_args"],
                                                             where + ": output_validator_args", problems))
    if "answer_validator_args" in settings:
        config["answer_validator_args"] = _strings(settings["answer_validator_args"],
                                                   where + ": answer_validator_args", problems)
    if "input_validator_args" in settings:
        value = settings["input_validator_args"]
        if isinstance(value, dict):
            named = {k: _strings(v, "%s: input_validator_args %s" % (where, k), problems) for k, v in value.items()}
            given = {k: v for k, v in named.items() if v}
            if len(given) > 1:
                problems.append("%s: input_validator_args for more than one validator are not judged here yet" % where)
            name, flags = next(iter(given.items())) if given else (None, [])
            config["input_validator_flags"] = {"name": name, "flags": " ".join(flags)}
        else:
            config["input_validator_flags"] = " ".join(_strings(value, where + ": input_validator_args", problems))
    if "full_feedback" in settings and not isinstance(settings["full_feedback"], bool):
        problems.append("%s: full_feedback must be true or false" % where)
    for key in ("hint", "description"):
        if key in settings and not isinstance(settings[key], str):
            problems.append("%s: %s must be a string" % (where, key))


def _group_scoring(config: Dict[str, Any], settings: Dict[str, Any], name: str, scoring: bool, where: str,
                   problems: List[str]) -> None:
    given = [k for k in SCORING_KEYS if k in settings]
    if given and not scoring:
        problems.append("%s: %s is only for scoring problems" % (where, given[0]))
        return
    if given and name == "sample":
        problems.append("%s: %s is not allowed in sample" % (where, given[0]))
        return
    if "max_score" in settings:
        value = settings["max_score"]
        if value == "unbounded":
            config["max_score"] = None
        elif isinstance(value, bool) or not isinstance(value, int) or value < 0:
            problems.append("%s: max_score must be a non-negative integer or unbounded, not %s"
                            % (where, SHOWN.repr(value)))
        else:
            config["max_score"] = value
    if "score_aggregation" in settings:
        if settings["score_aggregation"] not in ("pass-fail", "sum", "min"):
            problems.append("%s: score_aggregation must be pass-fail, sum or min, not %s"
                            % (where, SHOWN.repr(settings["score_aggregation"])))
        else:
            config["score_aggregation"] = settings["score_aggregation"]
    if "require_pass" in settings:
        value = settings["require_pass"]
        listed = [value] if isinstance(value, str) else value
        if not isinstance(listed, list) or not all(isinstance(v, str) for v in listed):
            problems.append("%s: require_pass must be a group name or a sequence of them" % where)
        else:
            config["require_pass"] = listed
    if "static_validation_score" in settings or "static_validator_args" in settings:
        problems.append("%s: static validation is not judged here yet" % where)


def _case_name_key(entry: str) -> str:
    return entry[:-3] if entry.endswith(".in") else entry


def _read_folder(root: str, folder: str, name: str, config: Dict[str, Any], kind: str,
                 problems: List[str]) -> Group:
    """A folder of test cases and subfolders. kind: "judged" (sample, secret), or the validation
    folder it is in (its cases need no .ans where it is invalid_input, and an .out elsewhere)."""
    items: List[Any] = []
    entries = sorted(_entries(folder), key=_case_name_key)
    cases = {e[:-3] for e in entries if e.endswith(".in")}
    for entry in entries:
        path = os.path.join(folder, entry)
        child = name + "/" + entry
        if os.path.isdir(path):
            if entry.endswith(".files") and entry[:-6] in cases:
                problems.append("data/%s: input files of a test (.files) are not judged here yet" % child)
                continue
            if entry in cases:
                problems.append("data/%s/: a folder of the same name as the test %s" % (child, child))
                continue
            if os.path.isfile(os.path.join(path, "test_group.yaml")):
                problems.append("data/%s/test_group.yaml: a test data group within a group or a folder; the format "
                                "allows groups only directly in data/secret/" % child)
                continue
            if os.path.islink(path) and os.path.realpath(folder).startswith(os.path.realpath(path)):
                continue  # a loop, refused by the check of links
            sub = _read_folder(root, path, child, config, kind, problems)
            if sub.items:
                items.append(sub)
            continue
        if not entry.endswith(".in"):
            stem = entry.rsplit(".", 1)[0] if "." in entry else entry
            if entry.endswith((".ans", ".out", ".yaml")) and stem not in cases and entry != "test_group.yaml":
                problems.append("data/%s: no input file %s.in" % (child, stem))
            continue
        stem = entry[:-3]
        if stem == "test_group":
            problems.append("data/%s: a test must not be named test_group" % child)
            continue
        if not os.path.isfile(path):
            problems.append("data/%s: not a regular file" % child)
            continue
        answer = os.path.join(folder, stem + ".ans")
        if kind != "invalid_input" and not os.path.isfile(answer):
            problems.append("data/%s: no answer file %s.ans" % (child, stem))
            continue
        output = os.path.join(folder, stem + ".out")
        if kind in ("invalid_output", "valid_output") and not os.path.isfile(output):
            problems.append("data/%s: no output file %s.out" % (child, stem))
            continue
        own = dict(config)
        case_settings = os.path.join(folder, stem + ".yaml")
        if os.path.isfile(case_settings):
            settings = yaml_settings(case_settings, root, CASE_KEYS, problems)
            _apply_args(own, settings, "data/%s.yaml" % child[:-3], problems)
        if os.path.isfile(output):
            own["output"] = output
        items.append(TestCase(child[:-3], path, answer if os.path.isfile(answer) else path, own))
    return Group(name, config, items)


def _read_data(root: str, scoring: bool, problems: List[str]) -> Tuple[Group, List[TestCase]]:
    """(data/ as the model's tree of groups, the validation test cases)."""
    data = os.path.join(root, "data")
    top: List[Any] = []
    validation_cases: List[TestCase] = []
    for entry in _entries(data):
        if os.path.isdir(os.path.join(data, entry)) and entry not in DATA_FOLDERS:
            problems.append("data/%s/: not a folder of the format (%s)" % (entry, ", ".join(DATA_FOLDERS)))
        elif os.path.isfile(os.path.join(data, entry)):
            problems.append("data/%s: the test data is in the folders %s" % (entry, ", ".join(DATA_FOLDERS)))
    if not os.path.isdir(os.path.join(data, "secret")):
        problems.append("data/secret/ is missing")
    for name in DATA_FOLDERS:
        folder = os.path.join(data, name)
        if not os.path.isdir(folder):
            continue
        config: Dict[str, Any] = {"input_validator_flags": "", "output_validator_flags": ""}
        if name == "secret" and scoring:
            config.update(max_score=100, score_aggregation="sum", require_pass=[])
        settings_file = os.path.join(folder, "test_group.yaml")
        if os.path.isfile(settings_file):
            settings = yaml_settings(settings_file, root, GROUP_KEYS, problems)
            _apply_args(config, settings, "data/%s/test_group.yaml" % name, problems)
            _group_scoring(config, settings, name, scoring, "data/%s/test_group.yaml" % name, problems)
        if name == "secret":
            group = _read_secret(root, folder, config, scoring, problems)
        else:
            group = _read_folder(root, folder, name, config, "judged" if name == "sample" else name, problems)
        if name in VALIDATION_FOLDERS:
            validation_cases += list(group.tests())
        else:
            top.append(group)
    return Group("", {}, top), validation_cases


def _read_secret(root: str, folder: str, config: Dict[str, Any], scoring: bool, problems: List[str]) -> Group:
    entries = _entries(folder)
    groups = [e for e in entries if os.path.isfile(os.path.join(folder, e, "test_group.yaml"))]
    if not groups:
        secret = _read_folder(root, folder, "secret", config, "judged", problems)
        if not secret.items:
            problems.append("data/secret/ holds no test (NAME.in with NAME.ans)")
        return secret
    strays = [e for e in entries if e not in groups and (e.endswith(".in") or os.path.isdir(os.path.join(folder, e)))]
    for stray in strays:
        problems.append("data/secret/%s: data/secret/ holds test data groups, so everything in it must be one "
                        "(a folder with test_group.yaml)" % stray)
    items: List[Any] = []
    for entry in groups:
        name = "secret/" + entry
        where = "data/%s/test_group.yaml" % name
        own: Dict[str, Any] = {k: v for k, v in config.items() if k not in SCORING_KEYS}
        if scoring:
            own.update(max_score=None, score_aggregation="pass-fail", require_pass=[])
        own["test_group"] = True
        settings = yaml_settings(os.path.join(folder, entry, "test_group.yaml"), root, GROUP_KEYS, problems)
        _apply_args(own, settings, where, problems)
        _group_scoring(own, settings, name, scoring, where, problems)
        group = _read_folder(root, os.path.join(folder, entry), name, own, "judged", problems)
        if not group.items:
            problems.append("data/%s/ holds no test (NAME.in with NAME.ans)" % name)
        items.append(group)
    return Group("secret", config, items)


def _check_scoring(data: Group, problems: List[str]) -> None:
    """The rules between groups: bounds, pass-fail below pass-fail, require_pass on earlier
    pass-fail groups (or sample)."""
    secret = next((g for g in data.items if isinstance(g, Group) and g.name == "secret"), None)
    if secret is None:
        return
    groups = [g for g in secret.items if isinstance(g, Group) and g.config.get("test_group")]
    names = {g.name: g for g in groups}
    top_bounded = secret.config.get("max_score") is not None
    for group in [secret] + groups:
        where = "data/%s/test_group.yaml" % group.name
        aggregation = group.config.get("score_aggregation")
        bounded = group.config.get("max_score") is not None
        if aggregation == "pass-fail" and not bounded:
            problems.append("%s: a pass-fail group needs a max_score" % where)
        elif group is not secret and top_bounded and not bounded:
            problems.append("%s: max_score is unbounded, but secret's max_score is %s; every group needs one"
                            % (where, secret.config.get("max_score")))
        if group is not secret and secret.config.get("score_aggregation") == "pass-fail" and aggregation != "pass-fail":
            problems.append("%s: secret's aggregation is pass-fail, so must every group's be" % where)
        listed: List[str] = group.config.get("require_pass") or []  # type: ignore[assignment]
        for required in listed:
            if group is secret and required != "sample":
                problems.append("%s: secret may require only sample, not %s" % (where, required))
            elif required == "sample":
                continue
            elif required not in names:
                problems.append("%s: require_pass names %s, which is no test data group" % (where, required))
            elif not required < group.name:
                problems.append("%s: require_pass names %s, which does not come before %s" % (where, required,
                                                                                             group.name))
            elif names[required].config.get("score_aggregation") != "pass-fail":
                problems.append("%s: require_pass names %s, whose aggregation is not pass-fail" % (where, required))


def _test_maxima(data: Group) -> None:
    """Each test's maximum score, where its group bounds it and it has one: max_score / N in a sum
    group of N tests, max_score in a min group (a validator's score_multiplier.txt is a share of it)."""
    secret = next((g for g in data.items if isinstance(g, Group) and g.name == "secret"), None)
    if secret is None:
        return
    groups = [g for g in secret.items if isinstance(g, Group) and g.config.get("test_group")] or [secret]
    for group in groups:
        top, aggregation = group.config.get("max_score"), group.config.get("score_aggregation")
        tests = list(group.tests())
        if not isinstance(top, int) or aggregation not in ("sum", "min") or not tests:
            continue
        for test in tests:
            test.config["test_max_score"] = top / len(tests) if aggregation == "sum" else float(top)


# -- programs ------------------------------------------------------------------------------------

def _include_folders(root: str, problems: List[str]) -> None:
    folder = os.path.join(root, "include")
    for entry in _entries(folder):
        path = os.path.join(folder, entry)
        if not os.path.isdir(path):
            problems.append("include/%s: include/ holds one folder per language" % entry)
        elif entry != "default" and entry not in languages.BY_CODE:
            problems.append("include/%s/: no language of that code" % entry)
        elif not _entries(path):
            problems.append("include/%s/ is empty" % entry)


def _submissions(root: str, expectations: Expectations, languages_of: Dict[str, Any], found: Findings) -> List[Program]:
    folder = os.path.join(root, "submissions")
    if not os.path.isdir(folder):
        found.problems.append("submissions/ is missing")
        return []
    submissions: List[Program] = []
    for entry in _entries(folder):
        path = os.path.join(folder, entry)
        if not os.path.isdir(path):
            if entry != "submissions.yaml":
                found.warnings.append("submissions/%s: skipped: a submission is in a folder below submissions/" % entry)
            continue
        for program in _programs(root, "submission", path, found, prefix=entry + "/"):
            submissions.append(dataclasses.replace(program, folder=entry))
    for program in submissions:
        stated = [v for glob, v in languages_of.items() if compile_glob(glob).match(program.name)]
        if stated and stated[0] != program.language:
            found.problems.append("submissions/%s: submissions.yaml gives the language %s, but its files are %s; a "
                                  "language other than the files' is not judged here yet"
                                  % (program.name, SHOWN.repr(stated[0]), program.language))
        if not expectations.of(program.name):
            found.warnings.append("submissions/%s: no rule of submissions.yaml covers it" % program.name)
    if not any(s.folder == "accepted" for s in submissions):
        found.warnings.append("submissions/accepted/ holds no submission that the judge can run; the format asks "
                              "for one")

    def order(s: Program) -> Tuple[int, str]:
        folder_name: Optional[str] = s.folder
        return FOLDER_ORDER.index(folder_name if folder_name in FOLDER_ORDER else None), s.name
    submissions.sort(key=order)
    return submissions


def _output_validator(root: str, found: Findings) -> List[Program]:
    path = os.path.join(root, "output_validator")
    if os.path.isdir(os.path.join(root, "output_validators")):
        found.problems.append("output_validators/ is the legacy folder; in 2025-09 the output validator is the "
                              "program output_validator/")
    if not os.path.exists(path):
        return []
    program = _program(root, "output_validator", path, "output_validator", found)
    return [program] if program is not None else []


def read(root: str) -> Package:
    found = Findings()
    problems = found.problems
    root = os.path.abspath(root)
    try:
        config = load_yaml(os.path.join(root, "problem.yaml"))
    except ValueError as error:
        raise PackageError(["problem.yaml: %s" % error])
    _check_metadata(config, problems)
    types = _types(config.get("type"), problems)
    scoring = "scoring" in types
    limits, time_limit, resolution = _limits(config.get("limits"), "multi-pass" in types, found)
    _check_links(root, problems)
    data, validation_cases = _read_data(root, scoring, problems)
    if scoring:
        _check_scoring(data, problems)
        _test_maxima(data)
    input_validators = _programs(root, "input_validator", os.path.join(root, "input_validators"), found)
    if not input_validators:
        problems.append("input_validators/ holds no program")
    answer_validators = _programs(root, "answer_validator", os.path.join(root, "answer_validators"), found)
    output_validators = _output_validator(root, found)
    if os.path.exists(os.path.join(root, "static_validator")):
        problems.append("static_validator/: static validation is not judged here yet")
    for legacy in ("graders", "input_format_validators"):
        if os.path.isdir(os.path.join(root, legacy)):
            problems.append("%s/ is a folder of the legacy format, not of 2025-09" % legacy)
    _include_folders(root, problems)
    expectations, languages_of = read_expectations(root, scoring, problems)
    submissions = _submissions(root, expectations, languages_of, found)
    if os.path.isfile(os.path.join(root, ".timelimit")):
        found.warnings.append(".timelimit: a file of the legacy format; 2025-09 reads limits time_limit; skipped")
    interactive = "interactive" in types
    multi_pass = "multi-pass" in types
    if multi_pass and interactive:
        problems.append("problem.yaml: type interactive and multi-pass: interactive multi-pass problems are not "
                        "judged here yet")
    if multi_pass and not output_validators:
        problems.append("problem.yaml: a multi-pass problem needs its output validator in output_validator/, which "
                        "writes the next pass's input")
    if interactive and not output_validators:
        problems.append("problem.yaml: an interactive problem needs its interactor in output_validator/")
    if (interactive or multi_pass) and validation_cases and any(
            case.name.split("/")[0] in ("invalid_output", "valid_output") for case in validation_cases):
        problems.append("data/invalid_output and data/valid_output are for problems neither interactive nor "
                        "multi-pass")
    if problems:
        raise PackageError(problems)
    validation = ["custom", "score"] if scoring and output_validators else ["custom"] if output_validators \
        else ["default"]
    if interactive:
        validation.append("interactive")
    pkg = Package(root, os.path.basename(root), scoring, validation, [], "max", limits, time_limit, data,
                  input_validators, output_validators, None, submissions, found.warnings)
    return dataclasses.replace(pkg, format=VERSION, interactive=interactive, multi_pass=multi_pass,
                               expectations=expectations,
                               validation_cases=validation_cases,
                               answer_validators=answer_validators, time_resolution=resolution,
                               fixed_time_source="problem.yaml limits time_limit")

