// Pattern compilation, matching and generation, and what ends the run: an Illegal pattern, a
// pattern that cannot generate, a line or token that does not match.
#include <vorplex>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace {

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }

// Every byte 0 to 254 except the given ones, in the class order: 128..254, then 0..127.
std::string negatedExcept(const std::string& excluded) {
    std::string members;
    for (int byte : {128, 0}) {
        for (int c = byte; c < (byte == 128 ? 255 : 128); ++c) {
            if (excluded.find(static_cast<char>(c)) == std::string::npos)
                members += static_cast<char>(c);
        }
    }
    return members;
}

struct ClassCase {
    std::string text;
    std::string members;  // allowedChars of the first node
    int minCount;
    int maxCount;
};

// Rows are printed and named by their texts, never by their raw bytes (which hold addresses).
void PrintTo(const ClassCase& c, std::ostream* out) {
    *out << '"' << test_support::nameOfBytes(c.text) << '"';
}

std::string nameOfClassRow(const ::testing::TestParamInfo<ClassCase>& row) {
    return test_support::nameOfBytes(row.param.text);
}

class PatternClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(PatternClass, FirstNodeHoldsTheClassAndCounts) {
    const ClassCase& c = GetParam();
    const pattern p(c.text);
    EXPECT_EQ(p.allowedChars, c.members);
    EXPECT_EQ(p.minCount, c.minCount);
    EXPECT_EQ(p.maxCount, c.maxCount);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, PatternClass,
    ::testing::Values(
        ClassCase{"[a-c]", "abc", 1, 1},
        ClassCase{"[a-]", "-a", 1, 1},  // a "-" second to last is a member
        ClassCase{"[-a]", "-a", 1, 1}, ClassCase{"[a-c-e]", "-abce", 1, 1},
        ClassCase{"[a\\-c]", "-ac", 1, 1},  // an escaped "-" is no range
        ClassCase{"[aab]", "aab", 1, 1},    // duplicates stay
        ClassCase{"[ca-cb]", "abbcc", 1, 1}, ClassCase{"[\\]x]", "]x", 1, 1},
        ClassCase{"\\[", "[", 1, 1},
        ClassCase{"[z\x80\xff"
                  "a]",
                  "\x80\xff"
                  "az",
                  1, 1},                                         // signed order: 128..255 first
        ClassCase{"[\xff-\x01]", bytes("\xff\0\x01", 3), 1, 1},  // a signed range through 0
        ClassCase{bytes("[\0a]", 4), "a", 1, 1},                 // a member 0 is dropped
        ClassCase{"[^a]", negatedExcept("a^"), 1, 1},            // "^" is a member, 255 never is
        ClassCase{"[^\x80-\x7f]", "", 1, 1},                     // everything negated away
        ClassCase{"a b", "a", 1, 1}, ClassCase{"\\ b", " ", 1, 1}, ClassCase{"a?", "a", 0, 1},
        ClassCase{"a*", "a", 0, INT_MAX}, ClassCase{"a+", "a", 1, INT_MAX},
        ClassCase{"a{3}", "a", 3, 3}, ClassCase{"a{3,}", "a", 3, 3}, ClassCase{"a{2,5}", "a", 2, 5},
        ClassCase{"a{-2,3}", "a", -2, 3},
        ClassCase{"a{\t+4x}", "a", 4, 4},  // read as "%d" reads: blanks, sign, digits, rest ignored
        ClassCase{"a{-2147483648,2147483647}", "a", INT_MIN, INT_MAX}),
    nameOfClassRow);

struct MatchCase {
    std::string text;
    std::string subject;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << '"' << test_support::nameOfBytes(c.text) << "\" on \""
         << test_support::nameOfBytes(c.subject) << '"';
}

std::string nameOfMatchRow(const ::testing::TestParamInfo<MatchCase>& row) {
    return test_support::nameOfBytes(row.param.text) + "__on__" +
           test_support::nameOfBytes(row.param.subject);
}

class PatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatch, FullyMatches) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(pattern(c.text).fullyMatches(c.subject), c.matches)
        << c.text << " on \"" << c.subject << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Classes, PatternMatch,
    ::testing::Values(MatchCase{"[a-c]", "a", true}, MatchCase{"[a-c]", "c", true},
                      MatchCase{"[a-c]", "d", false}, MatchCase{"[a-c]", "", false},
                      MatchCase{"[a-c]", "ab", false}, MatchCase{"[^a]", "b", true},
                      MatchCase{"[^a]", "a", false}, MatchCase{"[^a]", "^", false},
                      MatchCase{"[^a]", "\xfe", true}, MatchCase{"[^a]", "\xff", false},
                      MatchCase{"[\x80-\xff]", "\xff", true}, MatchCase{"[\x80-\xff]", "a", false},
                      MatchCase{"[\xff-\x01]", bytes("\0", 1), true}),
    nameOfMatchRow);

INSTANTIATE_TEST_SUITE_P(
    Escapes, PatternMatch,
    ::testing::Values(MatchCase{"a b", "ab", true}, MatchCase{"a b", "a b", false},
                      MatchCase{"a\\ b", "a b", true}, MatchCase{"a\\ b", "ab", false},
                      MatchCase{"\\(a\\|b\\)", "(a|b)", true}, MatchCase{"a\\\\b", "a\\b", true},
                      // the subject's bytes are literal: its backslash escapes nothing
                      MatchCase{"[a-z]+", "a\\b", false}, MatchCase{"[a-z\\\\]+", "a\\b", true}),
    nameOfMatchRow);

INSTANTIATE_TEST_SUITE_P(
    Counts, PatternMatch,
    ::testing::Values(MatchCase{"[0-9]+", "007", true}, MatchCase{"[0-9]+", "", false},
                      MatchCase{"[0-9]*", "", true}, MatchCase{"a?b", "b", true},
                      MatchCase{"a?b", "aab", false}, MatchCase{"a{3,}", "aaa", true},
                      MatchCase{"a{3,}", "aaaa", false}, MatchCase{"a{2,4}", "a", false},
                      MatchCase{"a{2,4}", "aaaa", true}, MatchCase{"a{2,4}", "aaaaa", false},
                      MatchCase{"a{0}", "", true}, MatchCase{"a{0}", "a", false},
                      MatchCase{"a{-3}b", "b", true}, MatchCase{"a{-1,2}", "", true},
                      MatchCase{"a{-1,2}", "aa", true}),
    nameOfMatchRow);

INSTANTIATE_TEST_SUITE_P(
    Alternatives, PatternMatch,
    ::testing::Values(MatchCase{"ab|cd", "ab", true}, MatchCase{"ab|cd", "cd", true},
                      MatchCase{"ab|cd", "ad", false},
                      MatchCase{"xa|b", "b", true},  // "|" binds loosest
                      MatchCase{"xa|b", "xb", false}, MatchCase{"x(y|z)", "xy", true},
                      MatchCase{"x(y|z)", "xz", true}, MatchCase{"x(y|z)", "x", false},
                      MatchCase{"((a|b))", "b", true}, MatchCase{"x(y|z(1|22))", "xz22", true},
                      MatchCase{"x(y|z(1|22))", "xz2", false}, MatchCase{"x(a*b|c)", "xc", true},
                      MatchCase{"x(a*b|c)", "xb", true}, MatchCase{"x(a*b|c)", "x", false}),
    nameOfMatchRow);

// A run is taken whole and never given back, even when giving back would let the rest match.
INSTANTIATE_TEST_SUITE_P(Greedy, PatternMatch,
                         ::testing::Values(MatchCase{"[a-z]*[a-z]", "a", false},
                                           MatchCase{"[a-z]*[a-z]", "abc", false},
                                           MatchCase{"[0-9]{1,3}[0-9]", "1234", true},
                                           MatchCase{"[0-9]{1,3}[0-9]", "123", false},
                                           MatchCase{"a*(ab|b)", "aab", true},
                                           MatchCase{"a*(a|ab)", "a", false}),
                         nameOfMatchRow);

// Runs are tested a block of bytes at a time for classes of up to four ranges and byte by byte
// otherwise: every length around the block sizes, with one non-member at every position, and a
// count limit that ends a run inside a block.
TEST(PatternMatchRuns, AgreeWithTheClassAtEveryLengthAndPosition) {
    for (const char* cls : {"[a-z]", "[0-9A-Z]", "[0-9A-Za-z]", "[0-9A-Z_a-z]", "[0-9A-Z_a-z.]",
                            "[\x80-\xff]", "[^a]", "[\x01-\x7f]"}) {
        const std::string members = pattern(cls).allowedChars;
        char outsider = 0;
        while (members.find(outsider) != std::string::npos) ++outsider;
        const pattern unbounded(std::string(cls) + "*");
        const pattern limited(std::string(cls) + "{0,40}");
        for (std::size_t size = 0; size <= 100; ++size) {
            std::string s;
            for (std::size_t i = 0; i < size; ++i) s += members[(i * 7) % members.size()];
            ASSERT_TRUE(unbounded.fullyMatches(s)) << cls << " length " << size;
            ASSERT_EQ(limited.fullyMatches(s), size <= 40) << cls << " length " << size;
            for (std::size_t bad = 0; bad < size; ++bad) {
                std::string t = s;
                t[bad] = outsider;
                ASSERT_FALSE(unbounded.fullyMatches(t))
                    << cls << " length " << size << " outsider at " << bad;
            }
        }
    }
}

TEST(PatternMatchSize, LongSubjectAndLongPatternStayOffTheStack) {
    const std::string letters(20000000, 'q');
    EXPECT_TRUE(pattern("[a-z]+").fullyMatches(letters));
    EXPECT_FALSE(pattern("[a-z]+").fullyMatches(letters + "1"));

    // A 300,000-element sequence: compiled, matched and dropped without recursing per element.
    std::string text;
    for (int k = 0; k < 100000; ++k) text += "a\\(b";
    const std::string subject = [] {
        std::string s;
        for (int k = 0; k < 100000; ++k) s += "a(b";
        return s;
    }();
    const pattern deep(text);
    EXPECT_TRUE(deep.fullyMatches(subject));
    EXPECT_FALSE(deep.fullyMatches(subject + "b"));
}

TEST(PatternNext, FixedSeedGivesTheStringsOfTheDocumentedDrawOrder) {
    // Drawn independently, node by node: count, its characters, the choice of child, then inside
    // the child; a draw of next(1) is made for every single child.
    random_t source{12345};
    const pattern digits("[0-9]{3}");
    EXPECT_EQ(digits.next(source), "578");
    EXPECT_EQ(digits.next(source), "212");
    EXPECT_EQ(digits.next(source), "311");

    random_t other{2026};
    const pattern shaped("[a-c]{1,3}(x|yz[0-9])");
    for (const char* expected : {"aayz3", "abyz5", "cyz7", "aayz1", "babx", "ccyz8"}) {
        EXPECT_EQ(shaped.next(other), expected);
    }
}

TEST(PatternNext, GeneratedStringsMatchTheirPattern) {
    random_t source{7};
    for (const char* text : {"[a-z]{1,10}", "(yes|no|maybe)", "x(y|z(1|22))", "[^a]{0,5}",
                             "a{-3,2}b", "\\ \\[[0-9]"}) {
        const pattern p(text);
        for (int k = 0; k < 200; ++k) {
            const std::string s = p.next(source);
            ASSERT_TRUE(p.fullyMatches(s)) << text << " generated \"" << s << "\"";
        }
    }
}

TEST(PatternNext, DuplicatesInAClassWeighTheDraw) {
    random_t source{99};
    const pattern p("[aab]");
    int as = 0;
    constexpr int draws = 30000;
    for (int k = 0; k < draws; ++k) as += p.next(source) == "a";
    // Two thirds of the draws, within four standard deviations (about 82 draws each).
    EXPECT_NEAR(as, draws * 2 / 3, 330);
}

// Lines read against ten patterns in turn, more than are kept compiled at once: a line checked
// against the wrong compiled pattern would end this program with a failed report.
TEST(PatternReading, EachLineIsCheckedAgainstItsOwnPattern) {
    const std::string path = ::testing::TempDir() + "pattern_reading_lines.txt";
    std::string ptrns[10];
    std::string lines[10];
    for (int k = 0; k < 10; ++k) {
        ptrns[k] = std::string(1, static_cast<char>('a' + k)) + "{" + std::to_string(k + 1) + "}";
        lines[k] = std::string(static_cast<std::size_t>(k + 1), static_cast<char>('a' + k));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (int round = 0; round < 3; ++round) {
        for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
    }
    std::fclose(file);

    inputStream.openFile(path, Input);
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 10; ++k) {
            // Both forms of the pattern argument share the compiled patterns.
            const std::string line = k % 2 == 0 ? inputStream.readLine(ptrns[k], "line")
                                                : inputStream.readLine(ptrns[k].c_str());
            EXPECT_EQ(line, lines[k]);
        }
    }
    EXPECT_TRUE(inputStream.atFileEnd());
    inputStream.closeFile();
    std::remove(path.c_str());
}

// Each Illegal pattern is quoted by the part being built when the problem is found, with the
// unescaped spaces already removed.
TEST(PatternIllegal, EndsWithFailQuotingThePart) {
    const struct {
        std::string text;
        const char* part;
    } cases[] = {
        {"ok|[abc", "[abc"},                 // a class left open, inside an alternative
        {"a)", "a)"},                        // a close without an open
        {"a{2147483648}", "a{2147483648}"},  // a count beyond 32 bits
        {"a{}", "a{}"},
        {"a{,5}", "a{,5}"},  // a count range without its minimum
        {"a{x}", "a{x}"},
        {"xa{2,1}", "a{2,1}"},  // reversed counts: the part is the node with them
        {"a{1,2,3}", "a{1,2,3}"},
        {"a{2", "a{2"},      // counts left open
        {"[a-]x", "[a-]x"},  // a "-" before "]" that is not the text's second-to-last byte
        {"a|", ""},          // an empty alternative
        {"()", ""},          // an empty group
        {"", ""},
        {"(y|z)x", "y|z)x"},  // a group may only end a sequence
        {"(ab)c", "ab)c"},
        {"(ab){2}", "ab){2}"},  // and takes no count
        {"[z - a]", "[z-a]"},   // a reversed range, spaces removed
        {"ab\\", "\\"},         // a trailing single backslash
    };
    for (const auto& c : cases) {
        test_support::freshGlobals();
        const test_support::Ending ending =
            test_support::runCapturingReport([&] { const pattern p(c.text); });
        EXPECT_EQ(ending.console,
                  "FAIL pattern: Illegal pattern (or part) \"" + std::string(c.part) + "\"\n")
            << c.text;
        EXPECT_EQ(ending.exitCode, 3) << c.text;
    }
}

TEST(PatternNext, WhatCannotBeGeneratedEndsWithFail) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        // The class negated to nothing, and one with no member written, each with a count of one:
        // the draw of a member from none is refused.
        {"[^\x80-\x7f]", "FAIL random_t::next(int n): n must be positive\n"},
        {"x[]", "FAIL random_t::next(int n): n must be positive\n"},
        {"x[0-9]+",
         "FAIL pattern::next(random_t& rnd): can't process character '*' for generation\n"},
        {"x[0-9]*",
         "FAIL pattern::next(random_t& rnd): can't process character '*' for generation\n"},
        // The same bound written as a number is the same node as "*".
        {"a{2147483647}",
         "FAIL pattern::next(random_t& rnd): can't process character '*' for generation\n"},
        // A range of counts wider than 32 bits hold is a width that wraps to no positive n.
        {"a{-2,2147483646}", "FAIL random_t::next(int n): n must be positive\n"},
    };
    for (const auto& c : cases) {
        test_support::freshGlobals();
        random_t source{1};
        const pattern p(c.text);
        const test_support::Ending ending =
            test_support::runCapturingReport([&] { p.next(source); });
        EXPECT_EQ(ending.console, c.message) << c.text;
        EXPECT_EQ(ending.exitCode, 3) << c.text;
    }
}

// A validator's reading against a pattern: every line up to the end, or one token followed by
// the line end and the end of the file; the input is read strictly from a file named as standard
// input is named in messages.
TEST(PatternReading, RefusalsQuoteTheValueAndThePatternAsGiven) {
    const struct {
        bool lines;
        const char* ptrn;
        const char* name;
        const char* input;
        const char* shown;
        int exitCode;
    } cases[] = {
        {false, "[abc", "", "",  // the pattern is compiled before anything is read
         "FAIL pattern: Illegal pattern (or part) \"[abc\"\n", 3},
        {true, "[a-z] {1,3}", "s", "abc\n12\n",
         "FAIL Line [name=s] equals to \"12\", doesn't correspond to pattern \"[a-z] {1,3}\" (stdin)\n",
         3},
        {true, "[0-9]+", "",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijkl\n",
         "FAIL Line \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd...HIJKLMNOPQRSTUVWXYZabcdefghijkl\" doesn't correspond to "
         "pattern \"[0-9]+\" (stdin)\n",
         3},
        {true, "[0-9]+", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789AB\n",
         "FAIL Line \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789AB\" doesn't correspond to "
         "pattern \"[0-9]+\" (stdin)\n",
         3},
        {true, "[a-z]{1,3}", "", "abcd\n",
         "FAIL Line \"abcd\" doesn't correspond to pattern \"[a-z]{1,3}\" (stdin)\n", 3},
        {true, "[a-z]{1,3}", "", "abc\nxy\n", "", 0},
        {false, "[0-9]{1,2}", "n", "42\n", "", 0},
        {false, "[0-9]{1,2}", "n", "123\n",
         "FAIL Token parameter [name=n] equals to \"123\", doesn't correspond to pattern \"[0-9]{1,2}\" (stdin)\n",
         3},
        {false, "[0-9]{1,2}", "", "x1\n",
         "FAIL Token \"x1\" doesn't correspond to pattern \"[0-9]{1,2}\" (stdin)\n", 3},
    };
    const test_support::ScratchFolder scratch;
    for (const auto& c : cases) {
        test_support::freshGlobals();
        std::ofstream("stdin", std::ios::binary | std::ios::trunc) << c.input;
        const test_support::Ending ending = test_support::runCapturingReport([&] {
            inputStream.openFile("stdin", Input);
            inputStream.strictMode = true;
            // Tokens take the pattern as a string, lines as the C string a validator writes.
            if (c.lines) {
                while (!inputStream.atFileEnd()) inputStream.readLine(c.ptrn, c.name);
            } else {
                inputStream.scanToken(std::string(c.ptrn), c.name);
                inputStream.expectLineEnd();
            }
            inputStream.expectFileEnd();
            inputStream.closeFile();
            throw vorplex_internal::ProcessEnd{0};
        });
        EXPECT_EQ(ending.console, c.shown) << c.ptrn << " on " << c.input;
        EXPECT_EQ(ending.exitCode, c.exitCode) << c.ptrn << " on " << c.input;
    }
    test_support::freshGlobals();
}

// A line read against a pattern is judged as fullyMatches judges it, wherever it lies: whole in
// the stream's buffer (matched where it lies), across a refill, or as the file's last line.
TEST(PatternReading, AgreesWithFullyMatchesWhereverTheLineLies) {
    constexpr std::size_t fileSize = 3 * 65536 + 1000;  // several refills of the stream's buffer
    random_t source{99};
    for (const char* text : {"(yes|no|maybe)", "[a-z]{1,10}", "[0-9]{1,5} [0-9]{0,30}",
                             "x[a-c]{0,40}y", "(abc|abd|b)", "[A-Za-z0-9]{20,70}"}) {
        const pattern p(text);
        std::vector<std::string> lines;
        std::string file;
        while (file.size() < fileSize) {
            const std::string s = p.next(source);
            if (!p.fullyMatches(s)) continue;
            lines.push_back(s);
            file += s + "\n";
        }
        // A refused line: one byte of a matching line changed, or one byte added.
        const auto refusedLine = [&] {
            for (;;) {
                std::string s =
                    lines[static_cast<std::size_t>(source.next(static_cast<int>(lines.size())))];
                if (!s.empty() && source.next(2) == 0) {
                    s[static_cast<std::size_t>(source.next(static_cast<int>(s.size())))] = '#';
                } else {
                    s += static_cast<char>("az9 #"[source.next(5)]);
                }
                if (!p.fullyMatches(s)) return s;
            }
        };
        const test_support::ScratchFolder scratch;
        const auto readAll = [&](const std::string& content) {
            test_support::freshGlobals();
            std::ofstream("lines", std::ios::binary | std::ios::trunc) << content;
            std::vector<std::string> got;
            const test_support::Ending ending = test_support::runCapturingReport([&] {
                inputStream.openFile("lines", Input);
                while (!inputStream.atFileEnd()) got.push_back(inputStream.readLine(text));
                inputStream.closeFile();
            });
            return std::make_pair(ending, got);
        };

        const auto [accepted, got] = readAll(file);
        EXPECT_EQ(accepted.exitCode, -1) << text << ": " << accepted.console;
        EXPECT_EQ(got, lines) << text;

        for (int round = 0; round < 24; ++round) {
            // Every few rounds the refused line is the last one, without a line end.
            const std::size_t k =
                static_cast<std::size_t>(source.next(static_cast<int>(lines.size())));
            const bool last = round % 4 == 0;
            std::string content;
            for (std::size_t i = 0; i < (last ? lines.size() : k); ++i) content += lines[i] + "\n";
            const std::string bad = refusedLine();
            content += last ? bad : bad + "\n" + file;
            const auto [refused, read] = readAll(content);
            EXPECT_EQ(refused.exitCode, 3)
                << text << ": \"" << bad << "\" after " << read.size() << " lines";
            EXPECT_NE(refused.console.find("doesn't correspond to pattern"), std::string::npos)
                << refused.console;
            EXPECT_EQ(read.size(), last ? lines.size() : k) << text;
        }
    }
    test_support::freshGlobals();
}

}  // namespace
