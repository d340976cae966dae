// Sections for lines checked against a pattern, as a validator reads them: 1,000,000 lines of
// 1 to 100 letters against [a-z]{1,100}, one line of 50,000,000 letters against [a-z]+, and
// 1,000,000 lines of yes, no or maybe with up to three digits against three alternatives. Each
// is read by vorplex's strict readLine with the pattern (and, for comparison, without one), by
// std::regex and, where the build found it, PCRE2 with its JIT over the mapped file, and by a
// loop written by hand for that one shape over the mapped file (the limit). std::regex is
// left out of the long line: its matcher recurses per byte and overflows the stack at about
// 26,000 bytes. Every reader stops the run (abort) on a line that does not fit.
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#if VORPLEX_BENCH_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

#include "bench.hpp"

#include <vorplex>

namespace {

constexpr int lineCount = 1000000;
constexpr const char* lettersPattern = "[a-z]{1,100}";
constexpr const char* longLinePattern = "[a-z]+";
constexpr const char* choicesPattern = "yes[0-9]{0,3}|no[0-9]{0,3}|maybe[0-9]{0,3}";

void writeLetterLines(std::FILE* file) { bench::writeLetterLines(file, 16); }

void writeLongLine(std::FILE* file) { bench::writeLongLetterLine(file, 17); }

void writeChoiceLines(std::FILE* file) {
    bench::Writer out(file);
    std::mt19937_64 engine(18);
    const char* const words[] = {"yes", "no", "maybe"};
    std::uniform_int_distribution<int> word(0, 2);
    std::uniform_int_distribution<int> digits(0, 3);
    std::uniform_int_distribution<int> digit('0', '9');
    std::string line;
    for (int i = 0; i < lineCount; ++i) {
        line = words[word(engine)];
        for (int k = digits(engine); k > 0; --k) line += static_cast<char>(digit(engine));
        line += '\n';
        out.put(line.data(), line.size());
    }
}

// Lines and their bytes, so that every reader must see the same lines.
std::uint64_t tally(std::uint64_t sum, const char* data, std::size_t size) {
    return sum + 1000000007ULL * size +
           (size > 0 ? static_cast<unsigned char>(data[size - 1]) : 0) + 1;
}

// ptrn null: the same strict reading without a pattern, to show what the matching itself adds.
std::uint64_t vorplexLines(const char* path, const char* ptrn) {
    inputStream.openFile(path, Input);
    inputStream.strictMode = true;
    std::uint64_t sum = 0;
    while (!inputStream.atFileEnd()) {
        const std::string line =
            ptrn != nullptr ? inputStream.readLine(ptrn) : inputStream.readLine();
        sum = tally(sum, line.data(), line.size());
    }
    return sum;
}

// Calls fits(begin, end) on every line of the mapped file; aborts when one does not fit.
template <typename Fits>
std::uint64_t mappedLines(const char* path, Fits fits) {
    const bench::MappedFile file(path);
    std::uint64_t sum = 0;
    bench::forEachMappedLine(file, [&](const char* p, const char* end, bool last) {
        if (last || !fits(p, end)) std::abort();
        sum = tally(sum, p, static_cast<std::size_t>(end - p));
    });
    return sum;
}

bool allLetters(const char* p, const char* end) {
    bool letters = true;
    for (; p != end; ++p) letters &= static_cast<unsigned char>(*p - 'a') < 26;
    return letters;
}

bool upToThreeDigits(const char* p, const char* end) {
    if (end - p > 3) return false;
    for (; p != end; ++p) {
        if (static_cast<unsigned char>(*p - '0') >= 10) return false;
    }
    return true;
}

bool isChoice(const char* p, const char* end) {
    for (const char* word : {"yes", "no", "maybe"}) {
        const std::size_t size = std::strlen(word);
        if (static_cast<std::size_t>(end - p) >= size && std::memcmp(p, word, size) == 0) {
            return upToThreeDigits(p + size, end);
        }
    }
    return false;
}

std::uint64_t vorplexLetters(const char* path) { return vorplexLines(path, lettersPattern); }
std::uint64_t vorplexLongLine(const char* path) { return vorplexLines(path, longLinePattern); }
std::uint64_t vorplexChoices(const char* path) { return vorplexLines(path, choicesPattern); }
std::uint64_t vorplexWithoutPattern(const char* path) { return vorplexLines(path, nullptr); }

std::uint64_t regexLines(const char* path, const char* ptrn) {
    const std::regex expression(ptrn);
    return mappedLines(
        path, [&](const char* p, const char* end) { return std::regex_match(p, end, expression); });
}

std::uint64_t regexLetters(const char* path) { return regexLines(path, lettersPattern); }
std::uint64_t regexChoices(const char* path) { return regexLines(path, choicesPattern); }

#if VORPLEX_BENCH_PCRE2
// The pattern anchored at both ends, as vorplex matches a whole line, compiled by the JIT; the
// JIT's own entry point skips the checks of the general one, as a tuned program would.
std::uint64_t pcreLines(const char* path, const char* ptrn) {
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* const code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(ptrn), PCRE2_ZERO_TERMINATED,
                      PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &errorOffset, nullptr);
    if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) std::abort();
    pcre2_match_data* const found = pcre2_match_data_create_from_pattern(code, nullptr);
    const std::uint64_t sum = mappedLines(path, [&](const char* p, const char* end) {
        const int result = pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(p),
                                           static_cast<PCRE2_SIZE>(end - p), 0, 0, found, nullptr);
        return result > 0;
    });
    pcre2_match_data_free(found);
    pcre2_code_free(code);
    return sum;
}

std::uint64_t pcreLetters(const char* path) { return pcreLines(path, lettersPattern); }
std::uint64_t pcreLongLine(const char* path) { return pcreLines(path, longLinePattern); }
std::uint64_t pcreChoices(const char* path) { return pcreLines(path, choicesPattern); }
#endif

std::uint64_t handLetters(const char* path) {
    return mappedLines(path, [](const char* p, const char* end) {
        return end - p >= 1 && end - p <= 100 && allLetters(p, end);
    });
}

std::uint64_t handLongLine(const char* path) {
    return mappedLines(
        path, [](const char* p, const char* end) { return end - p >= 1 && allLetters(p, end); });
}

std::uint64_t handChoices(const char* path) { return mappedLines(path, isChoice); }

using bench::Reader;
using bench::Role;

// The readers of a section, with PCRE2-JIT before the limit where the build has it.
std::vector<Reader> readersOf(std::vector<Reader> readers, [[maybe_unused]] Reader::Read pcre,
                              Reader limit) {
#if VORPLEX_BENCH_PCRE2
    readers.push_back({"PCRE2-JIT", Role::Other, pcre});
#endif
    readers.push_back(limit);
    return readers;
}

#if !VORPLEX_BENCH_PCRE2
constexpr Reader::Read pcreLetters = nullptr;
constexpr Reader::Read pcreLongLine = nullptr;
constexpr Reader::Read pcreChoices = nullptr;
#endif

const bench::Registration lettersSection(
    {60, "pattern_lines", writeLetterLines,
     readersOf({{"vorplex readLine", Role::Library, vorplexLetters},
                {"readLine, no pattern", Role::Other, vorplexWithoutPattern},
                {"std::regex", Role::Other, regexLetters}},
               pcreLetters, {"by hand (limit)", Role::Limit, handLetters})});

const bench::Registration longLineSection(
    {61, "pattern_long", writeLongLine,
     readersOf({{"vorplex readLine", Role::Library, vorplexLongLine},
                {"readLine, no pattern", Role::Other, vorplexWithoutPattern}},
               pcreLongLine, {"by hand (limit)", Role::Limit, handLongLine})});

const bench::Registration choicesSection(
    {62, "pattern_choices", writeChoiceLines,
     readersOf({{"vorplex readLine", Role::Library, vorplexChoices},
                {"readLine, no pattern", Role::Other, vorplexWithoutPattern},
                {"std::regex", Role::Other, regexChoices}},
               pcreChoices, {"by hand (limit)", Role::Limit, handChoices})});

}  // namespace
