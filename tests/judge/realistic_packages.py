"""Small problem packages in the legacy format, written the way contest archives write them:
several languages, stray files beside the submissions, folders the format does not know,
checktestdata, Python and C++ input validators, custom output validators, float tolerances, a
scoring problem with groups, deep recursion, output floods and the usual verdicts.

Each package is a table {relative path: text or Link}; verifyproblem_agrees_test.py writes them
out. Submissions sit in the folders their authors would choose; a few are misfiled, as in real
archives, and the reference tool warns of those.
"""


class Link:
    """A symbolic link inside a package, to `target` relative to the link's own folder."""

    def __init__(self, target):
        self.target = target


# The metadata block real packages carry; each package adds its own name and limits.
CREDITS = ("author: Åsa Lindqvist and Tomas Berg\n"
           "source: Nordic Autumn Cup 2024\n"
           "license: cc by-sa\n"
           "rights_owner: Nordic Autumn Cup jury\n")


def validator_py(pattern, check="True"):
    """A Python input validator: the whole input must match the regex, then `check` holds on the
    match's groups as integers (g[0], g[1], ...)."""
    return ("import re, sys\n"
            "data = sys.stdin.read()\n"
            "m = re.fullmatch(%r, data)\n"
            "if not m:\n"
            "    sys.exit(43)\n"
            "g = [int(x) for x in m.groups() if x is not None and x.lstrip('-').isdigit()]\n"
            "sys.exit(42 if (%s) else 43)\n" % (pattern, check))


TWO_INTS = r"(0|[1-9][0-9]{0,9}) (0|[1-9][0-9]{0,9})\n"

# Two sums: many languages, one stem in two languages, and files that are not programs.
TWOSUM = {
    "problem.yaml": ("name: Two Sums\n" + CREDITS + "uuid: 3f0c8a52-9d4e-4b7a-8f21-6c5d2e1b9a47\n"
                     "type: pass-fail\nkeywords: arithmetic, overflow\nvalidation: default\n"),
    "data/sample/1.in": "1 2\n", "data/sample/1.ans": "3\n",
    "data/secret/01-small.in": "17 25\n", "data/secret/01-small.ans": "42\n",
    "data/secret/01-small.desc": "Small numbers, nothing to carry beyond one digit.\n",
    "data/secret/02-large.in": "2000000000 1999999999\n", "data/secret/02-large.ans": "3999999999\n",
    "input_validators/validate.py": validator_py(TWO_INTS, "all(0 <= x <= 2 * 10**9 for x in g)"),
    "submissions/accepted/paul.cpp":
        "#include <iostream>\nint main() { long long a, b; std::cin >> a >> b; std::cout << a + b << '\\n'; }\n",
    "submissions/accepted/paul.py": "a, b = map(int, input().split())\nprint(a + b)\n",
    "submissions/accepted/sum.c":
        "#include <stdio.h>\nint main(void) { long long a, b; scanf(\"%lld %lld\", &a, &b);"
        " printf(\"%lld\\n\", a + b); return 0; }\n",
    "submissions/accepted/Sum.java":
        "import java.util.Scanner;\n\npublic class Sum {\n    public static void main(String[] args) {\n"
        "        Scanner in = new Scanner(System.in);\n        long a = in.nextLong(), b = in.nextLong();\n"
        "        System.out.println(a + b);\n    }\n}\n",
    "submissions/accepted/sum.rs":
        "use std::io::Read;\nfn main() {\n    let mut s = String::new();\n"
        "    std::io::stdin().read_to_string(&mut s).unwrap();\n"
        "    let v: Vec<i64> = s.split_whitespace().map(|x| x.parse().unwrap()).collect();\n"
        "    println!(\"{}\", v[0] + v[1]);\n}\n",
    # Run only where their compilers are installed.
    "submissions/accepted/Sum.kt":
        "fun main() {\n    val (a, b) = readLine()!!.trim().split(\" \").map { it.toLong() }\n    println(a + b)\n}\n",
    "submissions/accepted/sum.hs": "main :: IO ()\nmain = interact $ \\s -> show (sum (map read (words s) :: [Integer])) ++ \"\\n\"\n",
    "submissions/accepted/sum.go":
        "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tvar a, b int64\n\tfmt.Scan(&a, &b)\n\tfmt.Println(a + b)\n}\n",
    # A program of several files is a folder.
    "submissions/accepted/split/main.cpp":
        "#include <cstdio>\n#include \"add.h\"\nint main() { long long a, b; std::scanf(\"%lld %lld\", &a, &b);"
        " std::printf(\"%lld\\n\", add(a, b)); }\n",
    "submissions/accepted/split/add.h": "#pragma once\ninline long long add(long long a, long long b) { return a + b; }\n",
    "submissions/accepted/README.md": "Judge solutions. `paul.*` is the reference; the others were tested.\n",
    "submissions/accepted/solution.template": "// Fill in your solution here.\nint main() {}\n",
    "submissions/wrong_answer/int32.cpp":
        "#include <cstdio>\nint main() { int a, b; std::scanf(\"%d %d\", &a, &b); std::printf(\"%d\\n\", a + b); }\n",
    "submissions/wrong_answer/concat.py.disabled": "print(input().replace(' ', ''))\n",
    "submissions/wrong_answer/concat.py": "a, b = input().split()\nprint(a + b)\n",
}

GRID_CTD = """\
INT(1, 50, r) SPACE INT(1, 50, c) NEWLINE
REP(r)
  REGEX("[.#]+", row) NEWLINE
  ASSERT(STRLEN(row) == c)
END
EOF
"""

COUNT_CPP = """\
#include <iostream>
#include <string>
int main() {
    int r, c;
    std::cin >> r >> c;
    long n = 0;
    for (int i = 0; i < r; ++i) {
        std::string row;
        std::cin >> row;
        for (char ch : row) n += ch == '#';
    }
    std::cout << n << '\\n';
}
"""

# Counting cells: a checktestdata validator, and the folders of other tools' conventions.
GRID = {
    "problem.yaml": "name: Dark Cells\n" + CREDITS + "limits:\n  time_multiplier: 4\n",
    "data/sample/1.in": "2 3\n.#.\n##.\n", "data/sample/1.ans": "3\n",
    "data/secret/1.in": "1 1\n.\n", "data/secret/1.ans": "0\n",
    "data/secret/2.in": "3 4\n####\n#..#\n####\n", "data/secret/2.ans": "10\n",
    "input_validators/grid.ctd": GRID_CTD,
    "submissions/accepted/count.cpp": COUNT_CPP,
    "submissions/accepted/count.py":
        "import sys\nprint(sys.stdin.read().split('\\n', 1)[1].count('#'))\n",
    # Written on another system: CR LF line ends.
    "submissions/accepted/count_crlf.cpp": COUNT_CPP.replace("\n", "\r\n"),
    "submissions/wrong_answer/rows.py":
        "import sys\nrows = sys.stdin.read().split()[2:]\nprint(sum('#' in r for r in rows))\n",
    "submissions/rejected/zero.py": "print(0)\n",
    "submissions/mixed/first_row.py": "input()\nprint(input().count('#'))\n",
    "submissions/slow_accepted/count_slow.py":
        "import sys, time\ntime.sleep(0.2)\nprint(sys.stdin.read().split('\\n', 1)[1].count('#'))\n",
}

MEAN_CPP = """\
#include <cstdio>
int main() {
    int n;
    std::scanf("%d", &n);
    double s = 0;
    for (int i = 0; i < n; ++i) { double x; std::scanf("%lf", &x); s += x; }
    std::printf("%.12e\\n", s / n);
}
"""

# Means: the default comparison with a float tolerance, answers in other notations.
TOLERANCE = {
    "problem.yaml": ("# Any answer within 1e-6 (absolute or relative) is right.\n"
                     "name: 'Average Speed'\n" + CREDITS + "validator_flags: float_tolerance 1e-6\n"),
    "data/sample/1.in": "3\n1 2 4\n", "data/sample/1.ans": "2.333333333\n",
    "data/secret/1.in": "2\n1000000 1\n", "data/secret/1.ans": "500000.5\n",
    "data/secret/2.in": "3\n0.1 0.2 0.0001\n", "data/secret/2.ans": "0.1000333333\n",
    "input_validators/validate.py": validator_py(r"([1-9][0-9]?)\n(?:[0-9]+(?:\.[0-9]+)?(?: |\n))+",
                                                 "len(data.split()) == g[0] + 1 and data.endswith('\\n')"),
    "submissions/accepted/mean.py":
        "n, *xs = map(float, open(0).read().split())\nprint('%.10f' % (sum(xs) / n))\n",
    "submissions/accepted/mean_sci.cpp": MEAN_CPP,
    # Off by less than the tolerance on every test.
    "submissions/accepted/mean_rough.py":
        "n, *xs = map(float, open(0).read().split())\nprint(repr(sum(xs) / n * (1 + 4e-7)))\n",
    "submissions/wrong_answer/two_digits.py":
        "n, *xs = map(float, open(0).read().split())\nprint('%.2f' % (sum(xs) / n))\n",
    "submissions/wrong_answer/int_div.c":
        "#include <stdio.h>\nint main(void) { int n; long s = 0; double x; scanf(\"%d\", &n);"
        " for (int i = 0; i < n; ++i) { scanf(\"%lf\", &x); s += (long)x; } printf(\"%ld\\n\", s / n); return 0; }\n",
}

NO_NEIGHBOURS_VALIDATOR = """\
import sys

# Any permutation of 1..n with no two neighbours differing by 1 is right; "impossible" only when
# the jury found none.
def main():
    n = int(open(sys.argv[1]).read())
    jury = open(sys.argv[2]).read().split()
    team = sys.stdin.read().split()
    if jury == ["impossible"]:
        ok = team == ["impossible"]
    else:
        try:
            p = [int(t) for t in team]
        except ValueError:
            p = []
        ok = sorted(p) == list(range(1, n + 1)) and all(abs(a - b) != 1 for a, b in zip(p, p[1:]))
    if not ok:
        with open(sys.argv[3] + "/judgemessage.txt", "w") as f:
            f.write("not a valid arrangement\\n")
    sys.exit(42 if ok else 43)

main()
"""

EVENS_THEN_ODDS = {
    "py": "n = int(input())\nif n in (2, 3):\n    print('impossible')\nelse:\n"
          "    print(*(list(range(2, n + 1, 2)) + list(range(1, n + 1, 2))))\n",
    "cpp": "#include <cstdio>\nint main() { int n; std::scanf(\"%d\", &n);\n"
           "  if (n == 2 || n == 3) { std::puts(\"impossible\"); return 0; }\n"
           "  for (int i = 2; i <= n; i += 2) std::printf(\"%d \", i);\n"
           "  for (int i = 1; i <= n; i += 2) std::printf(\"%d \", i);\n  std::puts(\"\"); }\n",
}

# Seating: many right answers, told apart by a custom output validator (exit 42 or 43).
SEATING = {
    "problem.yaml": "name: No Neighbours\n" + CREDITS + "validation: custom\n",
    "data/sample/1.in": "4\n", "data/sample/1.ans": "3 1 4 2\n",
    "data/sample/2.in": "3\n", "data/sample/2.ans": "impossible\n",
    "data/secret/1.in": "1\n", "data/secret/1.ans": "1\n",
    "data/secret/2.in": "7\n", "data/secret/2.ans": "7 5 3 1 6 4 2\n",
    "data/secret/3.in": "2\n", "data/secret/3.ans": "impossible\n",
    "input_validators/validate.py": validator_py(r"([1-9][0-9]{0,4})\n", "g[0] <= 10000"),
    "output_validators/seating/validate.py": NO_NEIGHBOURS_VALIDATOR,
    "submissions/accepted/evens.py": EVENS_THEN_ODDS["py"],
    "submissions/accepted/evens.cpp": EVENS_THEN_ODDS["cpp"],
    "submissions/wrong_answer/in_order.py": "print(*range(1, int(input()) + 1))\n",
    "submissions/wrong_answer/gives_up.py":
        "n = int(input())\nprint(1 if n == 1 else 'impossible')\n",
}

TRIANGLE_32 = """\
// @EXPECTED_SCORE@: 30
#include <cstdio>
int main() { int n; std::scanf("%d", &n); int s = n * (n + 1) / 2; std::printf("%d\\n", s); }
"""

# Triangle numbers, scored: a group of small cases and one that needs 64 bits.
SCORING = {
    "problem.yaml": "name: Triangle Numbers\n" + CREDITS + "type: scoring\n",
    # Groups inherit these; each group's own flags then drop accept_if_any_accepted again.
    "data/testdata.yaml": "on_reject: continue\nrange: 0 100\ngrader_flags: accept_if_any_accepted\n",
    "data/sample/testdata.yaml": "accept_score: 0\n",
    "data/sample/1.in": "3\n", "data/sample/1.ans": "6\n",
    "data/secret/small/testdata.yaml": ("accept_score: 15\nrange: 0 30\ngrader_flags: sum\n"
                                        "input_validator_flags: small\n"),
    "data/secret/small/1.in": "10\n", "data/secret/small/1.ans": "55\n",
    "data/secret/small/2.in": "1000\n", "data/secret/small/2.ans": "500500\n",
    "data/secret/large/testdata.yaml": "accept_score: 35\nrange: 0 70\ngrader_flags: sum\n",
    "data/secret/large/1.in": "1000000\n", "data/secret/large/1.ans": "500000500000\n",
    "data/secret/large/2.in": "1000000000\n", "data/secret/large/2.ans": "500000000500000000\n",
    "input_validators/validate.py": validator_py(r"([1-9][0-9]{0,9})\n",
                                                 "g[0] <= (1000 if 'small' in sys.argv[1:] else 10**9)"),
    "submissions/accepted/formula.py": "# @EXPECTED_SCORE@: 100\nn = int(input())\nprint(n * (n + 1) // 2)\n",
    "submissions/partially_accepted/int32.cpp": TRIANGLE_32,
    # Misfiled by their authors: one left a debug line in for small inputs, which only the sample
    # has; the other trusted Java's int and scores 30.
    "submissions/accepted/debug_small.cpp":
        "#include <cstdio>\nint main() { long long n; std::scanf(\"%lld\", &n);\n"
        "  if (n < 5) std::printf(\"n = %lld\\n\", n);\n  std::printf(\"%lld\\n\", n * (n + 1) / 2); }\n",
    "submissions/accepted/Triangle.java":
        "import java.util.Scanner;\n\npublic class Triangle {\n    public static void main(String[] args) {\n"
        "        int n = new Scanner(System.in).nextInt();\n        System.out.println(n * (n + 1) / 2);\n    }\n}\n",
    "submissions/wrong_answer/off_by_one.py": "# @EXPECTED_SCORE@: 0\nn = int(input())\nprint(n * (n - 1) // 2)\n",
}

DEEP_DFS = """\
#include <cstdio>
#include <vector>
// The tree is a path: depth-first search goes n levels down. Each level keeps a scratch buffer
// on the stack, so a million levels want about 100 MiB of it.
static std::vector<std::vector<int>> children;
static long deepest(int v, int depth) {
    volatile char scratch[64];
    scratch[0] = static_cast<char>(depth);
    long best = depth;
    for (int c : children[v]) {
        long d = deepest(c, depth + 1);
        if (d > best) best = d;
    }
    return best + scratch[0] * 0;
}
int main() {
    int n;
    if (std::scanf("%d", &n) != 1) return 1;
    children.resize(n);
    for (int v = 1; v < n; ++v) children[v - 1].push_back(v);
    std::printf("%ld\\n", deepest(0, 0));
}
"""

# Depth of a path: an accepted solution that recurses a million levels deep. The memory limit
# is well above what it needs, and low enough that the recursion without an end reaches it in a
# fraction of the time limit (zeroing 1 GiB of stack takes about a CPU second, as long as the
# limit computed from the accepted runs: the verdict would turn on the machine's load).
DEEP = {
    "problem.yaml": "name: Long Path\n" + CREDITS + "limits:\n  memory: 384\n",
    "data/sample/1.in": "5\n", "data/sample/1.ans": "4\n",
    "data/secret/1.in": "1\n", "data/secret/1.ans": "0\n",
    "data/secret/2.in": "1000000\n", "data/secret/2.ans": "999999\n",
    "input_validators/validate.py": validator_py(r"([1-9][0-9]{0,6})\n", "g[0] <= 10**6"),
    "submissions/accepted/dfs.cpp": DEEP_DFS,
    "submissions/accepted/formula.py": "print(int(input()) - 1)\n",
    "submissions/run_time_error/no_base_case.cpp":
        "#include <cstdio>\nstatic long down(long d) { volatile char pad[256]; pad[0] = 1; return down(d + 1) + pad[0]; }\n"
        "int main() { std::printf(\"%ld\\n\", down(0)); }\n",
}

# Queries: the usual failures, an output flood, a memory hog, and YAML in its less common forms.
FAILURES = {
    "problem.yaml": ("name: >\n  Repeated\n  Queries\n" + CREDITS +
                     "limits: {memory: 512, time_multiplier: 3}\n"),
    "data/sample/1.in": "3\n", "data/sample/1.ans": "1\n2\n3\n",
    "data/secret/1.in": "1\n", "data/secret/1.ans": "1\n",
    "data/secret/2.in": "100\n", "data/secret/2.ans": "".join("%d\n" % i for i in range(1, 101)),
    "input_validators/validate.py": validator_py(r"([1-9][0-9]{0,2})\n", "g[0] <= 100"),
    "submissions/accepted/count.py": "for i in range(1, int(input()) + 1):\n    print(i)\n",
    # 300 MiB of 512: within the limit.
    "submissions/accepted/table.cpp":
        "#include <cstdio>\n#include <vector>\nint main() { int n; std::scanf(\"%d\", &n);\n"
        "  std::vector<int> t(75 << 20); for (size_t i = 0; i < t.size(); ++i) t[i] = int(i % 1000);\n"
        "  for (int i = 1; i <= n; ++i) std::printf(\"%d\\n\", t[i] + 1 - int(i % 1000) + i - 1); }\n",
    # A loop that never ends, printing as it goes, flushing each line: its author filed it as slow.
    "submissions/time_limit_exceeded/flood.cpp":
        "#include <iostream>\nint main() { int n; std::cin >> n; for (long i = 1;; ++i) std::cout << i << std::endl; }\n",
    "submissions/time_limit_exceeded/spin.py": "n = int(input())\nwhile n > 0:\n    n = n + 1\n",
    "submissions/run_time_error/hog.cpp":
        "#include <cstdio>\n#include <cstring>\n#include <vector>\nint main() { std::vector<char> v(size_t(2) << 30);"
        " std::memset(v.data(), 1, v.size()); std::printf(\"%d\\n\", v[5]); }\n",
    "submissions/run_time_error/segfault.cpp":
        "#include <cstdio>\nint main() { int n; std::scanf(\"%d\", &n); int *p = nullptr; if (n > 0) p[n] = 1;"
        " std::printf(\"%d\\n\", n); }\n",
    "submissions/run_time_error/index.py": "n = int(input())\nxs = []\nprint(xs[n])\n",
    "submissions/run_time_error/exit3.c": "#include <stdlib.h>\nint main(void) { exit(3); }\n",
    "submissions/run_time_error/Throws.java":
        "public class Throws {\n    public static void main(String[] args) {\n"
        "        throw new IllegalStateException(\"not written yet\");\n    }\n}\n",
    "submissions/wrong_answer/from_zero.py": "for i in range(int(input())):\n    print(i)\n",
    # Wrong on the sample, which comes first; it would crash on the largest test.
    "submissions/wrong_answer/crashes_later.py":
        "n = int(input())\nassert n < 50, 'table too small'\nfor i in range(n):\n    print(i)\n",
}

SLOW_SORT_PY = """\
n = int(input())
xs = list(map(int, input().split()))
# Selection sort: fine for the samples, far too slow for the large test.
for i in range(n):
    j = min(range(i, n), key=xs.__getitem__)
    xs[i], xs[j] = xs[j], xs[i]
print(*xs)
"""

# Sorting: a fixed time limit in .timelimit, and a quadratic solution that only the large test stops.
LIMITS = {
    "problem.yaml": "name: Sort It\n" + CREDITS + "limits:\n  time_multiplier: 2\n  time_safety_margin: 3\n",
    ".timelimit": "2\n",
    "data/sample/1.in": "3\n3 1 2\n", "data/sample/1.ans": "1 2 3\n",
    "data/secret/1.in": "1\n7\n", "data/secret/1.ans": "7\n",
    # The sample is judged again among the secret tests, as a link rather than a copy.
    "data/secret/0-sample.in": Link("../sample/1.in"), "data/secret/0-sample.ans": Link("../sample/1.ans"),
    "data/secret/2.in": "30000\n" + " ".join(str((i * 7919) % 30011) for i in range(30000)) + "\n",
    "data/secret/2.ans": " ".join(str(x) for x in sorted((i * 7919) % 30011 for i in range(30000))) + "\n",
    "input_validators/validate.py": validator_py(r"([1-9][0-9]{0,4})\n((?:0|[1-9][0-9]{0,5})(?: (?:0|[1-9][0-9]{0,5}))*)\n",
                                                 "len(m.group(2).split()) == g[0]"),
    "submissions/accepted/builtin.py": "input()\nprint(*sorted(map(int, input().split())))\n",
    "submissions/accepted/sort.cpp":
        "#include <algorithm>\n#include <cstdio>\n#include <vector>\nint main() { int n; std::scanf(\"%d\", &n);"
        " std::vector<int> v(n); for (int &x : v) std::scanf(\"%d\", &x); std::sort(v.begin(), v.end());"
        " for (int i = 0; i < n; ++i) std::printf(i ? \" %d\" : \"%d\", v[i]); std::puts(\"\"); }\n",
    "submissions/time_limit_exceeded/selection.py": SLOW_SORT_PY,
    "submissions/wrong_answer/reversed.py": "input()\nprint(*sorted(map(int, input().split()), reverse=True))\n",
}


# Leap years: the answer's case and spacing matter (flags of the default comparison).
LEAP = {
    "problem.yaml": "name: Leap Day\n" + CREDITS + "validator_flags: case_sensitive space_change_sensitive\n",
    "data/sample/1.in": "2024\n", "data/sample/1.ans": "Yes\n",
    "data/sample/2.in": "1900\n", "data/sample/2.ans": "No\n",
    "data/secret/1.in": "2000\n", "data/secret/1.ans": "Yes\n",
    "data/secret/2.in": "2023\n", "data/secret/2.ans": "No\n",
    "input_validators/validate.py": validator_py(r"([1-9][0-9]{3})\n"),
    "submissions/accepted/leap.py":
        "y = int(input())\nprint('Yes' if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0) else 'No')\n",
    "submissions/accepted/leap.c":
        "#include <stdio.h>\nint main(void) { int y; scanf(\"%d\", &y);"
        " puts((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? \"Yes\" : \"No\"); return 0; }\n",
    "submissions/wrong_answer/shouts.py":
        "y = int(input())\nprint('YES' if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0) else 'NO')\n",
    "submissions/wrong_answer/trailing_space.py":
        "y = int(input())\nprint('Yes ' if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0) else 'No ')\n",
    "submissions/wrong_answer/every_fourth.py": "print('Yes' if int(input()) % 4 == 0 else 'No')\n",
}

FACTOR_VALIDATE_CPP = """\
#include <iostream>
#include <iterator>
#include <string>
// One integer from 2 to 10^12 without leading zeros, then a line end: exit 42, else 43.
int main() {
    std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (all.size() < 2 || all.size() > 14 || all.back() != '\\n' || all[0] == '0') return 43;
    all.pop_back();
    for (char c : all)
        if (c < '0' || c > '9') return 43;
    long long n = std::stoll(all);
    return n >= 2 && n <= 1000000000000LL ? 42 : 43;
}
"""

FACTOR_CHECK_CPP = """\
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
// Any a <= b with a * b = n is right, or "prime" when the jury says so. Exit 42 or 43.
static int reject(const char *feedback, const std::string &why) {
    std::ofstream(std::string(feedback) + "/judgemessage.txt") << why << '\\n';
    return 43;
}
static bool number(const std::string &text, long long &value) {
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}
int main(int argc, char **argv) {
    if (argc < 4) return 1;
    long long n = 0;
    std::string jury;
    std::ifstream(argv[1]) >> n;
    std::ifstream(argv[2]) >> jury;
    std::vector<std::string> team;
    for (std::string token; std::cin >> token;) team.push_back(token);
    if (jury == "prime")
        return team == std::vector<std::string>{"prime"} ? 42 : reject(argv[3], "n is prime");
    long long a, b;
    if (team.size() != 2 || !number(team[0], a) || !number(team[1], b)) return reject(argv[3], "want two integers");
    if (a < 2 || a > b || n % a != 0 || n / a != b) return reject(argv[3], "not a factorisation with a <= b");
    return 42;
}
"""

LARGEST_PY = """\
from math import isqrt
n = int(input())
# The factor nearest the square root: a different pair from the jury's, as right as theirs.
a = next((d for d in range(isqrt(n), 1, -1) if n % d == 0), None)
print('prime' if a is None else '%d %d' % (a, n // a))
"""

TRIAL_CPP = """\
#include <cstdio>
int main() {
    long long n;
    std::scanf("%lld", &n);
    for (long long d = 2; d * d <= n; ++d)
        if (n % d == 0) { std::printf("%lld %lld\\n", d, n / d); return 0; }
    std::puts("prime");
}
"""

# Factoring: validators in C++, as most published packages write them.
FACTOR = {
    "problem.yaml": "name: Split the Number\n" + CREDITS + "validation: custom\n",
    "data/sample/1.in": "12\n", "data/sample/1.ans": "2 6\n",
    "data/sample/2.in": "13\n", "data/sample/2.ans": "prime\n",
    "data/secret/1.in": "999999999989\n", "data/secret/1.ans": "prime\n",
    "data/secret/2.in": "999966000289\n", "data/secret/2.ans": "999983 999983\n",
    "data/secret/3.in": "600851475143\n", "data/secret/3.ans": "71 8462696833\n",
    "input_validators/validate.cpp": FACTOR_VALIDATE_CPP,
    "output_validators/check/check.cpp": FACTOR_CHECK_CPP,
    "submissions/accepted/trial.cpp": TRIAL_CPP,
    "submissions/accepted/largest.py": LARGEST_PY,
    "submissions/wrong_answer/swapped.py":
        "n = int(input())\nd = next((d for d in range(2, 10**6 + 1) if n % d == 0 and d * d <= n), None)\n"
        "print('prime' if d is None else '%d %d' % (n // d, d))\n",
    "submissions/time_limit_exceeded/every_divisor.py":
        "n = int(input())\nd = next(d for d in range(2, n + 1) if n % d == 0)\n"
        "print('prime' if d == n else '%d %d' % (d, n // d))\n",
}


def with_statement(files, title):
    """Real packages carry a statement; the reference tool refuses a name without one."""
    statement = "\\problemname{%s}\n\n%s is told in full at the contest.\n" % (title, title)
    return dict(files, **{"problem_statement/problem.en.tex": statement})


PACKAGES = {name: with_statement(files, title) for name, files, title in (
    ("twosum", TWOSUM, "Two Sums"), ("grid", GRID, "Dark Cells"), ("tolerance", TOLERANCE, "Average Speed"),
    ("seating", SEATING, "No Neighbours"), ("scoring", SCORING, "Triangle Numbers"), ("deep", DEEP, "Long Path"),
    ("failures", FAILURES, "Repeated Queries"), ("limits", LIMITS, "Sort It"), ("leap", LEAP, "Leap Day"),
    ("factor", FACTOR, "Split the Number"))}
