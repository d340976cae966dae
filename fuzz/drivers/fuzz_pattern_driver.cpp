// Fuzz driver: pattern construction, matching and generation over arbitrary pattern texts and
// subjects, and lines read against a pattern, checked against references that work on the
// compiled tree alone.
//
// Usage: fuzz_pattern_driver <input-file> (AFL++ passes its test case as the file). Byte 0 of
// the file seeds the random source and chooses a parameter name (bit 0); bytes 1-2 give the
// length L of the pattern text (little endian, at most 4096), which follows them; the rest is
// read as the output file of a checker, line by line.
//
// An illegal text must end the run with "FAIL pattern: Illegal pattern (or part) ..."; a legal
// one must compile into a tree with sorted classes and a membership set that agrees with them.
// Matching must agree with the tree walked as the matching rule says (greedy, no backtracking),
// generation with the draws the generation rule makes, string and random state alike, or with
// the failure it predicts; a generated string must match its own pattern wherever no greedy
// run can swallow the bytes after it. Each line must be returned when it matches and reported
// with the reference's message when it does not. A broken property aborts (a crash for the
// fuzzer). Standard output is captured to compare the report; nothing else is written.
#include <vorplex>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "byte_model.hpp"
#include "fuzz_support.hpp"
#include "pattern_program.hpp"

using fuzz_support::ModelStream;
using fuzz_support::require;

namespace {

constexpr int unbounded = 2147483647;
constexpr std::size_t generationLimit = 1 << 16;  // longer draws are skipped, not judged
// Compiling a text costs time quadratic in how deeply it nests (each level scans its whole
// slice), so texts are kept to the size at which that stays well inside the time limit.
constexpr std::size_t textLimit = 4096;

using fuzz_support::expectReport;

bool inClass(const pattern& node, unsigned char c) {
    return node.allowedChars.find(static_cast<char>(c)) != std::string::npos;
}

// The class as the tree stores it: sorted by signed byte value.
void checkNode(const pattern& node) {
    for (std::size_t i = 1; i < node.allowedChars.size(); ++i) {
        require(static_cast<signed char>(node.allowedChars[i - 1]) <=
                    static_cast<signed char>(node.allowedChars[i]),
                "class not in signed order");
    }
}

void checkTree(const pattern& root) {
    const pattern* node = &root;
    for (;;) {
        checkNode(*node);
        if (node->subpatterns.size() != 1) break;
        node = &node->subpatterns.front();
    }
    for (const pattern& child : node->subpatterns) checkTree(child);
}

// match(node, s, p) of the matching rule; sequences are walked in a loop.
bool referenceMatch(const pattern* node, const std::string& s, std::size_t p) {
    for (;;) {
        if (node->maxCount > 0) {
            std::size_t run = 0;
            while (p + run < s.size() && inClass(*node, static_cast<unsigned char>(s[p + run])))
                ++run;
            if (run < static_cast<std::size_t>(node->minCount < 0 ? 0 : node->minCount))
                return false;
            p += run < static_cast<std::size_t>(node->maxCount)
                     ? run
                     : static_cast<std::size_t>(node->maxCount);
        }
        if (node->subpatterns.empty()) return p == s.size();
        if (node->subpatterns.size() == 1) {
            node = &node->subpatterns.front();
            continue;
        }
        for (const pattern& child : node->subpatterns) {
            if (referenceMatch(&child, s, p)) return true;
        }
        return false;
    }
}

// What generation must give: the string, or the report it must end with; and whether the
// greedy matcher is sure to take the string apart the way it was drawn.
struct Generation {
    std::string text;
    std::string failure;
    bool tooLong = false;
    bool unambiguous = true;
};

Generation referenceGeneration(const pattern& root, random_t& source) {
    Generation g;
    const pattern* node = &root;
    // Runs drawn shorter than their maximum (empty ones too) since the last byte drawn: the
    // greedy matcher keeps them short only if the next byte is outside their class.
    std::vector<const pattern*> pendingRuns;
    auto followRuns = [&](unsigned char next) {
        for (const pattern* run : pendingRuns) {
            if (inClass(*run, next)) g.unambiguous = false;
        }
        pendingRuns.clear();
    };
    for (;;) {
        if (node->maxCount == unbounded) {
            g.failure = "pattern::next(random_t& rnd): can't process character '*' for generation";
            return g;
        }
        if (node->maxCount > 0) {
            const int width = static_cast<int>(static_cast<std::uint32_t>(node->maxCount) -
                                               static_cast<std::uint32_t>(node->minCount) + 1u);
            if (width <= 0) {
                g.failure = "random_t::next(int n): n must be positive";
                return g;
            }
            const int count = node->minCount + source.next(width);
            if (count > 0 && g.text.size() + static_cast<std::size_t>(count) > generationLimit) {
                g.tooLong = true;
                return g;
            }
            for (int k = 0; k < count; ++k) {
                if (node->allowedChars.empty()) {
                    g.failure = "random_t::next(int n): n must be positive";
                    return g;
                }
                const char c = node->allowedChars[static_cast<std::size_t>(
                    source.next(static_cast<int>(node->allowedChars.size())))];
                followRuns(static_cast<unsigned char>(c));
                g.text.push_back(c);
            }
            if (count < node->maxCount) pendingRuns.push_back(node);
        }
        if (node->subpatterns.empty()) return g;
        node = &node->subpatterns[static_cast<std::size_t>(
            source.next(static_cast<int>(node->subpatterns.size())))];
    }
}

std::string abbreviated(const std::string& text) {
    if (text.size() <= 64) return text;
    return text.substr(0, 30) + "..." + text.substr(text.size() - 31);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_pattern_driver <input-file>\n");
        return 2;
    }
    const std::string input = fuzz_support::readWholeFile(argv[1]);
    if (input.size() < 3) return 0;
    const unsigned char flags = static_cast<unsigned char>(input[0]);
    const std::size_t length =
        static_cast<unsigned char>(input[1]) |
        (static_cast<std::size_t>(static_cast<unsigned char>(input[2])) << 8);
    if (input.size() < 3 + length || length > textLimit) return 0;
    const std::string text = input.substr(3, length);
    const std::string data = input.substr(3 + length);
    const std::string name = (flags & 1) != 0 ? "p" : "";

    fuzz_support::captureReport("the library ended the run where the reference goes on");

    // An Illegal report quotes a part of the text that the reference cannot name.
    expectReport("FAIL pattern: Illegal pattern (or part) \"", true);
    const pattern compiled(text);
    fuzz_support::expectNoReport();
    checkTree(compiled);

    // Generation: the same draws from two copies of one seeded source.
    random_t source{random_t::multiplier * (flags + 1u)};
    random_t referenceSource = source;
    const Generation expected = referenceGeneration(compiled, referenceSource);
    if (expected.failure.empty() && !expected.tooLong) {
        const std::string generated = compiled.next(source);
        require(generated == expected.text, "generated string differs from the generation rule");
        require(source.state == referenceSource.state, "generation made other draws than the rule");
        const bool matches = compiled.fullyMatches(generated);
        require(matches == referenceMatch(&compiled, generated, 0),
                "fullyMatches on a generated string");
        require(matches || !expected.unambiguous,
                "a generated string does not match its own pattern");
    }

    // Lines of the checker's output file against the pattern, one after another.
    registerCheckerFiles(3, argv[1], argv[1], argv[1]);
    for (std::size_t i = 0; i < 3 + length; ++i) outputStream.skipOneChar();
    ModelStream model;
    model.file = &data;
    while (model.position < data.size() || !model.putBack.empty()) {
        const bool atEnd = model.atFileEnd();
        require(outputStream.atFileEnd() == atEnd, "atFileEnd between lines");
        if (atEnd) continue;
        const std::string line = model.readLine();
        const bool matches = referenceMatch(&compiled, line, 0);
        require(compiled.fullyMatches(line) == matches, "fullyMatches on a line");
        if (matches) {
            require(outputStream.readLine(text, name) == line, "readLine with a pattern");
            continue;
        }
        const std::string shown = "\"" + abbreviated(line) + "\"";
        expectReport("wrong output format " +
                     (name.empty()
                          ? "Line " + shown + " doesn't correspond to pattern \"" + text + "\"\n"
                          : "Line [name=" + name + "] equals to " + shown +
                                ", doesn't correspond to pattern \"" + text + "\"\n"));
        outputStream.readLine(text, name);
        fuzz_support::propertyFailed("readLine returned a line that does not match");
    }
    if (!expected.failure.empty()) {
        expectReport("FAIL " + expected.failure + "\n");
        compiled.next(source);
        fuzz_support::propertyFailed("generation returned where the rule fails");
    }
    expectReport("ok done\n");
    quit(Ok, "done");
}
