// The flat form a compiled pattern is matched by, against the matching rule applied to the tree
// itself, and the compiled patterns kept for reading, against pattern texts that change in place.
#include <vorplex>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pattern_program.hpp"

namespace {

// The matching rule, word for word, on the tree: a greedy run of class members, then the end or
// any child.
bool ruleMatches(const pattern& node, const std::string& s, std::size_t p) {
    if (node.maxCount > 0) {
        std::size_t run = 0;
        while (p + run < s.size() && node.allowedChars.find(s[p + run]) != std::string::npos) ++run;
        if (static_cast<long long>(run) < node.minCount) return false;
        p += std::min(run, static_cast<std::size_t>(node.maxCount));
    }
    if (node.subpatterns.empty()) return p == s.size();
    for (const pattern& child : node.subpatterns) {
        if (ruleMatches(child, s, p)) return true;
    }
    return false;
}

// A compiled pattern, and the same tree without its flat form, matched as a tree built by hand is.
struct BothForms {
    explicit BothForms(const std::string& source) : text(source), compiled(source), bare(compiled) {
        vorplex_internal::PatternAccess::program(bare).reset();
    }

    void expectAgreement(const std::string& s) const {
        const bool expected = ruleMatches(compiled, s, 0);
        ASSERT_EQ(compiled.fullyMatches(s), expected) << text << " on \"" << s << "\"";
        ASSERT_EQ(bare.fullyMatches(s), expected) << text << " on \"" << s << "\" (tree)";
    }

    std::string text;
    pattern compiled;
    pattern bare;
};

// Every byte, negated: a class with no member at all.
const char* const emptyClass = "[^\x80-\x7f]";

// Legal pattern texts over a few bytes: runs that may be empty, single bytes, classes, escapes,
// alternatives of every width, groups at the end of a sequence or standing alone.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : engine(seed) {}

    std::string alternatives(int depth) {
        const int count = pick(8) == 0 ? 70 : 1 + pick(4);  // 70: wider than a start table holds
        std::string text;
        for (int k = 0; k < count; ++k) text += (k > 0 ? "|" : "") + sequence(depth);
        return text;
    }

private:
    std::mt19937 engine;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }

    std::string sequence(int depth) {
        std::string text;
        const bool groupOnly = depth > 0 && pick(6) == 0;
        if (!groupOnly) {
            for (int k = 1 + pick(3); k > 0; --k) text += element();
        }
        if (groupOnly || (depth > 0 && pick(3) == 0)) text += "(" + alternatives(depth - 1) + ")";
        return text;
    }

    std::string element() {
        static const char* const atoms[] = {"a",    "b",   "c",   "[ab]",    "[a-c]",
                                            "[^a]", "\\|", "\\(", "[bc\\(]", emptyClass};
        static const char* const counts[] = {"",    "",    "",      "?",      "*",     "+",
                                             "{0}", "{2}", "{1,3}", "{-1,2}", "{0,9}", "{3,}"};
        return std::string(atoms[pick(10)]) + counts[pick(12)];
    }
};

// Subjects near the pattern: drawn from it when it can draw, and short strings of its bytes.
std::vector<std::string> subjectsFor(const pattern& p, bool drawable, std::mt19937& engine) {
    static const char alphabet[] = "abc|(^";
    std::vector<std::string> subjects;
    random_t source{static_cast<std::uint64_t>(engine() % 100000)};
    for (int k = 0; k < 12 && drawable; ++k) {
        std::string s = p.next(source);
        subjects.push_back(s);
        if (!s.empty()) {
            s[engine() % s.size()] = alphabet[engine() % 6];
            subjects.push_back(s);
            subjects.push_back(s.substr(0, s.size() - 1));
        }
        subjects.push_back(s + "a");
    }
    for (int k = 0; k < 20; ++k) {
        std::string s;
        for (std::size_t n = engine() % 9; n > 0; --n) s += alphabet[engine() % 6];
        subjects.push_back(s);
    }
    return subjects;
}

TEST(PatternProgram, AgreesWithTheRuleOnRandomPatternsAndSubjects) {
    TextMaker maker(2026);
    std::mt19937 engine(7);
    for (int round = 0; round < 800; ++round) {
        const std::string text = maker.alternatives(2);
        const BothForms p(text);
        const bool drawable = text.find_first_of("*+") == std::string::npos &&
                              text.find(emptyClass) == std::string::npos;
        for (const std::string& s : subjectsFor(p.compiled, drawable, engine)) p.expectAgreement(s);
    }
}

// A literal of every length compared a word at a time: a differing byte at every position, and
// subjects a byte short or long.
TEST(PatternProgram, LiteralsOfEveryLengthDifferAtEveryPosition) {
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string literal;
        for (std::size_t i = 0; i < length; ++i) literal += static_cast<char>('a' + i % 26);
        for (const std::string& text :
             {literal, literal + "[0-9]{0,2}", "x|" + literal, literal + "|" + literal + "z"}) {
            const BothForms p(text);
            for (const std::string& s : {literal, literal + "1", literal.substr(1), literal + "z",
                                         literal.substr(0, length - 1)}) {
                p.expectAgreement(s);
            }
            for (std::size_t bad = 0; bad < length; ++bad) {
                std::string s = literal;
                s[bad] = '#';
                p.expectAgreement(s);
            }
        }
    }
}

// Choices nested deeper than there are start tables; where the next byte is an "a", both
// alternatives of every choice are open.
TEST(PatternProgram, DeeplyNestedChoicesBeyondTheTables) {
    std::string text = "z";
    for (int k = 0; k < 300; ++k) text = "b*(" + text + "|ab)";
    const BothForms p(text);
    for (const std::string& s :
         {std::string("ab"), std::string("bab"), std::string("abz"), std::string("z"),
          std::string(299, 'b') + "z", std::string(300, 'b') + "ab", std::string(301, 'b') + "z",
          std::string(""), std::string("a")}) {
        p.expectAgreement(s);
    }
}

pattern node(const std::string& members, int minCount, int maxCount) {
    pattern p;
    p.allowedChars = members;
    p.minCount = minCount;
    p.maxCount = maxCount;
    return p;
}

// A tree built or changed through the public fields is matched as next() draws from it: what it
// generates matches, and every subject is judged by the rule on the tree as it stands now.
TEST(PatternProgram, TreesBuiltOrChangedByHandMatchWhatTheyGenerate) {
    const struct {
        const char* label;
        std::function<pattern()> build;
        std::vector<std::pair<std::string, bool>> subjects;
    } cases[] = {
        {"a then b, by hand",
         [] {
             pattern p = node("a", 1, 1);
             p.subpatterns.push_back(node("b", 1, 1));
             return p;
         },
         {{"ab", true}, {"a", false}, {"abb", false}}},
        {"a class replaced after compiling",
         [] {
             pattern p("[a-c]");
             p.allowedChars = "xyz";
             return p;
         },
         {{"x", true}, {"a", false}}},
        {"counts changed after compiling",
         [] {
             pattern p("a{2}");
             p.minCount = p.maxCount = 3;
             return p;
         },
         {{"aaa", true}, {"aa", false}}},
        {"a child changed in a copy",
         [] {
             const pattern original("x[0-9]");
             pattern copy = original;
             copy.subpatterns.front().allowedChars = "9";
             return copy;
         },
         {{"x9", true}, {"x5", false}}},
        {"compiled trees as alternatives of one built by hand",
         [] {
             pattern p;
             p.subpatterns = {pattern("yes"), pattern("no")};
             return p;
         },
         {{"yes", true}, {"no", true}, {"n", false}}},
        {"an unsorted class with duplicates",
         [] { return node("zaz", 2, 3); },
         {{"az", true}, {"zzaz", false}, {"b", false}}},
    };
    for (const auto& c : cases) {
        const pattern p = c.build();
        random_t source{17};
        for (int k = 0; k < 30; ++k) {
            const std::string drawn = p.next(source);
            EXPECT_TRUE(p.fullyMatches(drawn)) << c.label << ": generated \"" << drawn << "\"";
        }
        for (const auto& [subject, matches] : c.subjects) {
            EXPECT_EQ(p.fullyMatches(subject), matches) << c.label << " on \"" << subject << "\"";
            EXPECT_EQ(ruleMatches(p, subject, 0), matches) << c.label << " (the rule)";
        }
    }
    // The compiled tree a copy was changed from keeps its own class.
    const pattern original("x[0-9]");
    pattern copy = original;
    copy.subpatterns.front().allowedChars = "9";
    EXPECT_TRUE(original.fullyMatches("x5"));
    EXPECT_FALSE(copy.fullyMatches("x5"));
}

// A pattern text kept in a buffer that the validator rewrites between lines names a different
// pattern each time, though at the same address; a line checked against a stale one would end
// this program with a failed report.
TEST(PatternProgram, TextRewrittenInPlaceIsCompiledAfresh) {
    const std::string path = ::testing::TempDir() + "pattern_program_lines.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("abc\n12\nabc\nxy\n12\n", file);
    std::fclose(file);

    char buffer[32];
    inputStream.openFile(path, Input);
    std::snprintf(buffer, sizeof buffer, "[a-c]{%d}", 3);
    EXPECT_EQ(inputStream.readLine(buffer), "abc");
    std::snprintf(buffer, sizeof buffer, "[0-9]{%d}", 2);
    EXPECT_EQ(inputStream.readLine(buffer), "12");
    EXPECT_EQ(inputStream.readLine("[a-c]{3}"), "abc");
    std::snprintf(buffer, sizeof buffer, "xy|[0-9]+");
    EXPECT_EQ(inputStream.readLine(buffer, "buffer"), "xy");
    EXPECT_EQ(inputStream.readLine(buffer), "12");
    EXPECT_TRUE(inputStream.atFileEnd());
    inputStream.closeFile();
    std::remove(path.c_str());
}

}  // namespace
