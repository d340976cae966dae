// The in-buffer fast routes of readLong, readInt and readDouble against independent oracles.
//
// Reals: the C library's sscanf("%lf%s") decides what a token is, with the accepted value's
// bits; integers: the canonical form checked on the text and the value in 128-bit arithmetic.
// Over a large generated token set the fast route may only vouch for a token the oracle accepts,
// with the same value; the whole reader (fast route, literal route, buffer refills, the last token
// of the file) must read every accepted token to the same bits, and end the process with a
// presentation error on a sample of the refused ones. VORPLEX_LONG_SWEEP=1 runs fifty times more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vorplex>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "numbers.hpp"
#include "test_support.hpp"

namespace {

int sweepScale() { return std::getenv("VORPLEX_LONG_SWEEP") != nullptr ? 50 : 1; }

struct Generator {
    std::mt19937_64 engine{20261221};

    std::size_t below(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine);
    }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }
    char pick(const char* alphabet) { return alphabet[below(std::strlen(alphabet))]; }
    std::string digits(std::size_t count, const char* alphabet = "0123456789") {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += pick(alphabet);
        return text;
    }
    std::string sign() { return chance(30) ? "-" : chance(10) ? "+" : ""; }

    std::string plainDecimal() {
        std::string text = sign() + digits(below(chance(80) ? 8 : 25));
        if (chance(70)) text += "." + digits(below(chance(80) ? 10 : 26));
        return text;
    }
    std::string withExponent() {
        std::string text = plainDecimal() + pick("eE");
        if (chance(50)) text += pick("+-");
        return text + digits(below(5));  // no digits at all: a partial exponent
    }
    std::string hexadecimal() {
        std::string text = sign() + "0" + pick("xX") + digits(below(12), "0123456789abcdefABCDEF");
        if (chance(50)) text += "." + digits(below(8), "0123456789abcdef");
        if (chance(60)) text += std::string(1, pick("pP")) + sign() + digits(below(4));
        return text;
    }
    std::string namedValue() {
        static const char* const words[] = {"inf",      "INF",  "Infinity", "infinit", "nan", "NaN",
                                            "nan(123)", "nan(", "nanx",     "in",      "infx"};
        return sign() + words[below(sizeof words / sizeof words[0])];
    }
    std::string longMantissa() {
        std::string text = sign() + digits(1 + below(400));
        if (chance(50)) text += "." + digits(below(400));
        return text;
    }
    std::string denormalOrOverflow() {
        const bool tiny = chance(50);
        return sign() + digits(1, "123456789") + "." + digits(below(20)) + "e" +
               (tiny ? "-3" : "30") + digits(1 + below(2), tiny ? "012" : "6789");
    }
    std::string nearFastLimits() {
        // About 2^53 with a fraction, 19 and 20 digits in all, 22 and 23 after the point.
        const std::string integer = std::to_string((std::uint64_t{1} << 53) - 3 + below(6));
        switch (below(4)) {
            case 0:
                return sign() + integer;
            case 1:
                return sign() + integer.substr(0, below(integer.size())) + "." + digits(below(4));
            case 2:
                return sign() + digits(1, "123456789") + digits(18 + below(2) - 1) + "." +
                       digits(1);
            default:
                return sign() + "0." + digits(21 + below(3));
        }
    }
    std::string junk() { return digits(1 + below(8), "0123456789.+-eExXpPinfatyINFATY,/_"); }

    std::string real() {
        std::string text;
        switch (below(8)) {
            case 0:
            case 1:
                text = plainDecimal();
                break;
            case 2:
                text = withExponent();
                break;
            case 3:
                text = hexadecimal();
                break;
            case 4:
                text = namedValue();
                break;
            case 5:
                text = chance(50) ? longMantissa() : denormalOrOverflow();
                break;
            case 6:
                text = nearFastLimits();
                break;
            default:
                text = junk();
                break;
        }
        if (chance(10)) text += pick("x.e+-,a");  // text after a number
        return text.empty() ? "0" : text;
    }

    std::string integer() {
        switch (below(4)) {
            case 0: {  // about the ends of the 64-bit range
                static const char* const ends[] = {"922337203685477580", "-922337203685477580",
                                                   "1844674407370955161"};
                return std::string(ends[below(3)]) + digits(below(3));
            }
            case 1:
                return sign() + digits(1 + below(21));
            case 2:
                return std::to_string(static_cast<long long>(engine()) >> below(64));
            default:
                return digits(1 + below(6), "-+009a");
        }
    }
};

struct RealOracle {
    bool accepted;
    double value;
};

RealOracle scanLikeTheCLibrary(const std::string& token) {
    double value = 0;
    std::vector<char> rest(token.size() + 1);
    return {std::sscanf(token.c_str(), "%lf%s", &value, rest.data()) == 1, value};
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Canonical: "0", or an optional minus and digits without a leading zero; the range is decided on
// the text, by comparison with the digits of the two ends, and the value comes from strtoll.
bool integerOracle(const std::string& token, long long& value) {
    const bool negative = !token.empty() && token[0] == '-';
    const std::string digits = token.substr(negative ? 1 : 0);
    if (digits.empty()) return false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    if (digits[0] == '0' && (digits.size() > 1 || negative)) return false;
    const std::string end = negative ? "9223372036854775808" : "9223372036854775807";
    if (digits.size() > end.size() || (digits.size() == end.size() && digits > end)) return false;
    value = std::strtoll(token.c_str(), nullptr, 10);
    return true;
}

// The fast route as the reader calls it: the token followed by a blank, and then either the end of
// the buffer or more digits (a route that reads words at a time takes the one or the other way).
const unsigned char* vouch(const std::string& token, std::string& withBlank, bool atBufferEnd) {
    withBlank = token + (atBufferEnd ? "\n" : "\n12345678901234567890123456789");
    return reinterpret_cast<const unsigned char*>(withBlank.data()) + token.size();
}

// Tokens separated by runs of blanks, so that tokens fall across the buffer's refills and the last
// one ends at the end of the file.
std::string joined(const std::vector<std::string>& tokens, Generator& generator) {
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += generator.digits(1 + generator.below(3), " \t\r\n");
        text += tokens[i];
    }
    return text;
}

template <typename Read>
void readAllBack(const std::string& text, bool strict, Read read) {
    const test_support::TempFile file(text);
    InStream stream;
    stream.openFile(file.path, Output);
    stream.strictMode = strict;
    read(stream);
    stream.closeFile();
}

// The exit code of the reader's report on each token followed by a line feed, read from the
// output stream (-1 where it returned without one).
std::vector<int> exitStatusesOn(const std::vector<std::string>& tokens,
                                const std::string& operation) {
    std::vector<int> statuses;
    for (const std::string& token : tokens) {
        const test_support::TempFile file(token + "\n");
        test_support::freshGlobals();
        statuses.push_back(test_support::runCapturingReport([&] {
                               outputStream.openFile(file.path, Output);
                               if (operation == "long") outputStream.readLong();
                               if (operation == "int") outputStream.readInt();
                               if (operation == "double") outputStream.readDouble();
                           }).exitCode);
    }
    test_support::freshGlobals();
    return statuses;
}

// An even sample of the refused tokens: each must end the run with a presentation error.
void expectRefused(const std::vector<std::string>& refused, const std::string& operation) {
    const std::size_t size =
        std::min<std::size_t>(refused.size(), 200 * static_cast<std::size_t>(sweepScale()));
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < size; ++i) sample.push_back(refused[i * (refused.size() / size)]);
    const std::vector<int> statuses = exitStatusesOn(sample, operation);
    for (std::size_t i = 0; i < sample.size(); ++i) EXPECT_EQ(statuses[i], 2) << sample[i];
}

TEST(TokensFastRoutes, RealsMatchTheCLibrary) {
    Generator generator;
    const int count = 200000 * sweepScale();
    std::vector<std::string> accepted;
    std::vector<double> acceptedValues;
    std::vector<std::string> refused;
    int vouched = 0;
    for (int i = 0; i < count; ++i) {
        const std::string token = generator.real();
        const RealOracle oracle = scanLikeTheCLibrary(token);
        std::string withBlank;
        const unsigned char* const end = vouch(token, withBlank, i % 2 == 0);
        double value = 0;
        const unsigned char* const begin = reinterpret_cast<const unsigned char*>(withBlank.data());
        if (vorplex_numbers::scanPlainDecimal(begin, begin + withBlank.size(), value) == end) {
            ++vouched;
            ASSERT_TRUE(oracle.accepted) << token;
            ASSERT_TRUE(sameBits(value, oracle.value)) << token << " read as " << value;
        }
        if (oracle.accepted) {
            accepted.push_back(token);
            acceptedValues.push_back(oracle.value);
        } else {
            refused.push_back(token);
        }
    }
    // The route is meant for ordinary decimals; a generator that never reaches it tests nothing.
    EXPECT_GT(vouched, count / 10);

    Generator blanks;
    for (const bool strict : {false, true}) {
        // Strict reading takes exactly one blank between the tokens, with expectSpace.
        const std::string text = strict ? [&] {
            std::string t;
            for (const std::string& token : accepted) t += token + " ";
            return t;
        }()
                                        : joined(accepted, blanks);
        readAllBack(text, strict, [&](InStream& stream) {
            for (std::size_t i = 0; i < accepted.size(); ++i) {
                const double value = stream.readDouble();
                ASSERT_TRUE(sameBits(value, acceptedValues[i]))
                    << accepted[i] << " read as " << value;
                if (strict) stream.expectSpace();
            }
        });
    }

    expectRefused(refused, "double");
}

TEST(TokensFastRoutes, IntegersMatchTheCanonicalForm) {
    Generator generator;
    const int count = 200000 * sweepScale();
    std::vector<std::string> accepted;
    std::vector<long long> acceptedValues;
    std::vector<std::string> refused;
    for (int i = 0; i < count; ++i) {
        const std::string token = generator.integer();
        long long expected = 0;
        const bool canonical = integerOracle(token, expected);
        std::string withBlank;
        const unsigned char* const end = vouch(token, withBlank, i % 2 == 0);
        long long value = 0;
        const unsigned char* const begin = reinterpret_cast<const unsigned char*>(withBlank.data());
        const bool vouched =
            vorplex_numbers::scanCanonicalInteger(begin, begin + withBlank.size(), value) == end;
        if (vouched) {
            ASSERT_TRUE(canonical) << token;
            ASSERT_EQ(value, expected) << token;
        }
        // Every canonical token of up to 19 digits stays on the fast route.
        const std::size_t digitCount = token.size() - (token[0] == '-' ? 1 : 0);
        if (canonical && digitCount <= 19) {
            ASSERT_TRUE(vouched) << token;
        }
        if (canonical) {
            accepted.push_back(token);
            acceptedValues.push_back(expected);
        } else {
            refused.push_back(token);
        }
    }

    Generator blanks;
    readAllBack(joined(accepted, blanks), false, [&](InStream& stream) {
        for (std::size_t i = 0; i < accepted.size(); ++i)
            ASSERT_EQ(stream.readLong(), acceptedValues[i]) << accepted[i];
    });

    expectRefused(refused, "long");
}

}  // namespace
