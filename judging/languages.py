"""The languages the judge builds programs in: a table of data, after the reference tool's list.

A program's language is told from its files' names, as the reference tool does: every language
counts the files that match its patterns (a Python file with a python2 first line counts for
Python 2 only), and the language with the most wins, the higher priority on a tie.

Commands are lists of words. In them {files} stands for every source (as several words), {path}
for the build folder, {binary} for the file a compiler makes, {mainfile} for the entry file (one
named main.* in any case, else the first source), {mainclass} for it without its extension and
{Mainclass} for that with a capital first letter. {memlim}, {heap} and {xss} (MiB) are worked out
when the program starts, from the memory it is allowed: virtual machines that reserve memory up
front (Java, Kotlin, Scala, Common Lisp) are told to stay within the judge's address-space limit.
"""

import dataclasses
import fnmatch
import functools
import os
import re
import shutil
import subprocess
from typing import Callable, List, Optional, Sequence, Tuple

# Flags that let a Java virtual machine start within an address-space limit: its default
# reservations for classes and compiled code alone take more than a gigabyte.
JVM_FLAGS = ("-XX:+UseSerialGC", "-XX:CICompilerCount=2", "-XX:TieredStopAtLevel=1",
             "-XX:CompressedClassSpaceSize=32m", "-XX:ReservedCodeCacheSize=32m", "-XX:MaxMetaspaceSize=64m")
JAVA_RUN = JVM_FLAGS + ("-Dfile.encoding=UTF-8", "-Xss{xss}m", "-Xmx{heap}m")
JAVAC_FLAGS = tuple("-J" + flag for flag in JVM_FLAGS) + ("-J-Xmx{heap}m", "-encoding", "UTF-8")
RUN_TIME_FIELDS = ("{memlim}", "{heap}", "{xss}")
# Submissions in these languages run with no address-space limit, their heap bounded by the
# memory limit instead, as the reference tool runs them (should_skip_memory_rlimit in
# problemtools' run/source.py: a virtual machine reserves far more address space than it uses).
WITHOUT_ADDRESS_SPACE_LIMIT = frozenset({"java", "kotlin", "scala", "lisp"})
MAIN_FILE = re.compile(r"main\.", re.IGNORECASE)
PROBE_SECONDS = 20.0  # a virtual machine's compiler may take seconds to say its version


@dataclasses.dataclass(frozen=True)
class Language:
    code: str  # the format's code for it, also the folder include/<code>/
    name: str
    priority: int
    files: Tuple[str, ...]  # patterns of its source file names
    compile: Optional[Tuple[str, ...]]  # None: nothing to build
    run: Tuple[str, ...]
    tool: str  # looked up on PATH: without it, no program in the language is built
    debian: Optional[str]  # the Debian package that brings the tool, if Debian has one
    shebang: Optional[str] = None  # .py files count for it only with a first line that matches
    probe: Tuple[str, ...] = ("--version",)  # arguments the tool answers with exit 0 where it works

    def sources(self, names: Sequence[str]) -> List[str]:
        return [n for n in names if any(fnmatch.fnmatchcase(os.path.basename(n), p) for p in self.files)]

    def evidence(self, names: Sequence[str], first_line: Callable[[str], str]) -> List[str]:
        found = self.sources(names)
        if self.shebang is None:
            return found
        return [n for n in found if not n.endswith(".py") or re.search(self.shebang, first_line(n))]

    def installed(self) -> bool:
        return _answers(self.tool, self.probe)

    def lack(self) -> str:
        """Why the language cannot be built here, as the end of a sentence naming the tool."""
        if shutil.which(self.tool) is None:
            return "which is not on PATH"
        return "whose `%s` on PATH fails" % " ".join((self.tool,) + self.probe)

    def how_to_install(self) -> str:
        if self.debian is None:
            return "%s, not packaged by Debian" % self.name
        return "%s, Debian package %s; scripts/ensure_packages --languages installs it" % (self.name, self.debian)


@functools.lru_cache(maxsize=None)
def _answers(tool, probe):
    """Whether the tool is on PATH and runs: a version manager's shim may be there and fail."""
    found = shutil.which(tool)
    if found is None:
        return False
    try:
        done = subprocess.run([found] + list(probe), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=PROBE_SECONDS)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return done.returncode == 0


def _lang(code, name, priority, files, compile_, run, tool, debian, shebang=None, probe=("--version",)):
    return Language(code, name, priority, tuple(files.split()), tuple(compile_) if compile_ else None,
                    tuple(run), tool, debian, shebang, tuple(probe))


LANGUAGES = [
    _lang("c", "C", 950, "*.c", ["gcc", "-O2", "-std=gnu17", "-o", "{binary}", "{files}", "-lm"], ["{binary}"],
          "gcc", "gcc"),
    _lang("cpp", "C++", 1000, "*.cc *.C *.cpp *.cxx *.c++", ["g++", "-O2", "-std=gnu++17", "-o", "{binary}", "{files}"],
          ["{binary}"], "g++", "g++"),
    _lang("csharp", "C#", 700, "*.cs", ["mcs", "-out:{binary}.exe", "-optimize+", "-r:System.Numerics", "{files}"],
          ["mono", "{binary}.exe"], "mcs", "mono-mcs"),
    _lang("go", "Go", 400, "*.go", ["go", "build", "-o", "{binary}", "{files}"], ["{binary}"], "go", "golang-go",
          probe=("version",)),
    _lang("haskell", "Haskell", 600, "*.hs *.c",
          ["ghc", "-O2", "-ferror-spans", "-threaded", "-rtsopts", "-tmpdir", "{path}", "-o", "{binary}", "{files}"],
          ["{binary}", "+RTS", "-M{memlim}m", "-K8m", "-RTS"], "ghc", "ghc"),
    _lang("java", "Java", 800, "*.java", ["javac"] + list(JAVAC_FLAGS) + ["-sourcepath", "{path}", "-d", "{path}",
                                                                         "{files}"],
          ["java"] + list(JAVA_RUN) + ["-cp", "{path}", "{mainclass}"], "javac", "default-jdk-headless"),
    _lang("javascript", "JavaScript", 500, "*.js", ["node", "--check", "{mainfile}"], ["node", "{mainfile}"],
          "node", "nodejs"),
    _lang("kotlin", "Kotlin", 250, "*.kt", ["kotlinc"] + list(JAVAC_FLAGS[:-2]) + ["-d", "{path}", "--", "{files}"],
          ["kotlin"] + ["-J" + flag for flag in JAVA_RUN] + ["-cp", "{path}", "{Mainclass}Kt"], "kotlinc", "kotlin",
          probe=("-version",)),
    _lang("lisp", "Common Lisp", 200, "*.lisp *.cl",
          ["sbcl", "--dynamic-space-size", "{heap}MB", "--noinform", "--noprint", "--non-interactive", "--eval",
           '(if (equal (compile-file "{mainfile}") NIL) (sb-ext:exit :code 43) ())'],
          ["sbcl", "--dynamic-space-size", "{heap}MB", "--noinform", "--non-interactive", "--load", "{mainfile}"],
          "sbcl", "sbcl"),
    _lang("ocaml", "OCaml", 375, "*.ml", ["ocamlopt", "-o", "{binary}", "unix.cmxa", "str.cmxa", "{files}"],
          ["{binary}"], "ocamlopt", "ocaml-nox", probe=("-version",)),
    _lang("pascal", "Pascal", 350, "*.pas", ["fpc", "-o{binary}", "-O2", "-XS", "-Xt", "{mainfile}"], ["{binary}"],
          "fpc", "fp-compiler", probe=("-iV",)),
    _lang("php", "PHP", 450, "*.php", ["php", "-n", "-d", "display_errors=stderr", "-d", "html_errors=0", "-l",
                                       "{mainfile}"],
          ["php", "-n", "-d", "display_errors=stderr", "-d", "html_errors=0", "-d", "memory_limit={memlim}M", "-f",
           "{mainfile}"], "php", "php-cli"),
    _lang("prolog", "Prolog", 100, "*.pl", ["swipl", "-O", "-q", "-g", "main", "-t", "halt", "-o", "{binary}", "-c",
                                            "{files}"], ["{binary}"], "swipl", "swi-prolog-nox"),
    # Debian 12 has no Python 2; the entry keeps python2 files from being run as Python 3.
    _lang("python2", "Python 2", 860, "*.py *.py2", ["python2", "-m", "py_compile", "{files}"],
          ["python2", "{mainfile}"], "python2", None, shebang=r"^#!.*python2\b"),
    _lang("python3", "Python 3", 850, "*.py *.py3", ["python3", "-m", "py_compile", "{files}"],
          ["python3", "{mainfile}"], "python3", "python3"),
    _lang("ruby", "Ruby", 650, "*.rb", ["ruby", "-c", "{mainfile}"], ["ruby", "{mainfile}"], "ruby", "ruby"),
    _lang("rust", "Rust", 575, "*.rs", ["rustc", "-C", "opt-level=3", "--crate-type", "bin", "--edition", "2021",
                                       "{mainfile}", "-o", "{binary}"], ["{binary}"], "rustc", "rustc"),
    _lang("scala", "Scala", 550, "*.sc *.scala", ["scalac"] + list(JAVAC_FLAGS[:-2]) + ["-encoding", "UTF-8",
                                                                                     "-sourcepath", "{path}", "-d",
                                                                                     "{path}", "{files}"],
          ["scala"] + ["-J" + flag for flag in JAVA_RUN] + ["-classpath", "{path}", "{mainclass}"], "scalac", "scala",
          probe=("-version",)),
]
BY_CODE = {language.code: language for language in LANGUAGES}


def detect(names: Sequence[str], first_line: Callable[[str], str]) -> Optional[Language]:
    """The language of a program made of these files, or None when no file is a source."""
    best, best_key = None, (0, 0)
    for language in LANGUAGES:
        key = (len(language.evidence(names, first_line)), language.priority)
        if key[0] and key > best_key:
            best, best_key = language, key
    return best


def main_file(sources: Sequence[str]) -> str:
    named = [s for s in sources if MAIN_FILE.match(os.path.basename(s))]
    return (named or sorted(sources))[0]


def needs_run_time_fields(words: Sequence[str]) -> bool:
    return any(field in word for word in words for field in RUN_TIME_FIELDS)
