// The option lookups and conversions behind opt<T>, as pure tables: which argument is an option,
// which value a name or a position finds, and which spellings each type takes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "options.hpp"

namespace {

using vorplex_options::Found;
using vorplex_options::Lookup;

// One row gives the arguments, what to look up and the full expected result. Both result fields
// are compared in every row, so a failed lookup must also leave its value empty.
struct LookupCase {
    const char* label;
    std::vector<std::string> arguments;
    std::string name;  // empty: look up the position instead
    // Positions count from 1: with "-5" and "x", index 1 finds "-5". Rows that look up a name put
    // 0 here, and it is not used.
    int index;
    Found found;
    // Empty for Missing, NoValue and Repeated, but also for an empty argument that was found, so
    // only the found field tells these apart.
    std::string value;
};

// An option takes the argument after it, whatever that looks like. In "-n 5 a -m 6 b" the two
// pairs are used up, leaving a as position 1 and b as position 2. In "-x -y 3" the "-y" is the
// value of x, so looking up y gives Missing.
TEST(options_parser, NamedAndPositionalLookups) {
    const LookupCase cases[] = {
        {"a pair", {"-n", "5"}, "n", 0, Found::Value, "5"},
        {"two dashes name the same option", {"--n", "5"}, "n", 0, Found::Value, "5"},
        {"the value may look like an option", {"-x", "-y"}, "x", 0, Found::Value, "-y"},
        {"a value is never taken for a name", {"-x", "-y", "3"}, "y", 0, Found::Missing, ""},
        {"absent", {"1", "2"}, "n", 0, Found::Missing, ""},
        {"no value after the name", {"1", "-n"}, "n", 0, Found::NoValue, ""},
        {"given twice", {"-n", "1", "-n", "1"}, "n", 0, Found::Repeated, ""},
        {"given twice, the second without a value", {"-n", "1", "-n"}, "n", 0, Found::Repeated, ""},
        {"names are case-sensitive", {"-N", "1"}, "n", 0, Found::Missing, ""},
        {"pairs do not count as positions",
         {"-n", "5", "a", "-m", "6", "b"},
         "",
         2,
         Found::Value,
         "b"},
        {"a negative number is a position", {"-5", "x"}, "", 1, Found::Value, "-5"},
        {"a lone dash is a position", {"-", "x"}, "", 1, Found::Value, "-"},
        {"a dash and a digit after two dashes is a position", {"--5"}, "", 1, Found::Value, "--5"},
        {"past the last position", {"a", "-n", "1"}, "", 2, Found::Missing, ""},
        {"an empty argument is a position", {"", "x"}, "", 1, Found::Value, ""},
    };
    for (const LookupCase& c : cases) {
        const Lookup lookup = c.name.empty() ? vorplex_options::findPositional(c.arguments, c.index)
                                             : vorplex_options::findNamed(c.arguments, c.name);
        EXPECT_EQ(lookup.found, c.found) << c.label;
        EXPECT_EQ(lookup.value, c.value) << c.label;
    }
}

// Only the plain decimal spelling is accepted, and it must fill the whole text: a plus sign, a
// leading zero, "-0", blanks or trailing characters give nullopt rather than a partial number.
TEST(options_parser, Integers) {
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"2147483647", 2147483647LL},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"5x", std::nullopt},
        {"+5", std::nullopt},
        {"007", std::nullopt},
        {"00", std::nullopt},
        {"-0", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
    };
    // The bounds here are the full 64-bit range, so a nullopt comes from the spelling or from
    // overflow, as with 9223372036854775808, one above the maximum.
    for (const auto& c : cases) {
        EXPECT_EQ(vorplex_options::parseInteger(c.text, INT64_MIN, INT64_MAX), c.value)
            << '"' << c.text << '"';
    }
    // 2147483648 fits in 64 bits, so it is the caller's upper bound that refuses it; the next
    // check shows that the lower bound itself is allowed.
    EXPECT_EQ(vorplex_options::parseInteger("2147483648", INT32_MIN, INT32_MAX), std::nullopt);
    EXPECT_EQ(vorplex_options::parseInteger("-2147483648", INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(options_parser, RealsAndBooleans) {
    const struct {
        const char* text;
        std::optional<double> value;
    } reals[] = {
        {"0.25", 0.25},          {"-3", -3.0},
        {"1e-3", 1e-3},          {"1E3", 1e3},
        {"", std::nullopt},      {"inf", std::nullopt},
        {"nan", std::nullopt},   {"1e999", std::nullopt},
        {"0x1p3", std::nullopt}, {"+1", std::nullopt},
        {"1,5", std::nullopt},   {"1.5 ", std::nullopt},
        {"abc", std::nullopt},
    };
    // The comparison is exact, with no tolerance, so "1e-3" must parse to the same double as the
    // literal.
    for (const auto& c : reals)
        EXPECT_EQ(vorplex_options::parseReal(c.text), c.value) << '"' << c.text << '"';

    const struct {
        const char* text;
        // nullopt means a refused spelling and differs from a parsed false, so "01" must not come
        // back as either truth value.
        std::optional<bool> value;
    } booleans[] = {
        {"true", true},     {"1", true},           {"false", false},
        {"0", false},       {"yes", std::nullopt}, {"TRUE", std::nullopt},
        {"", std::nullopt}, {"01", std::nullopt},
    };
    for (const auto& c : booleans)
        EXPECT_EQ(vorplex_options::parseBool(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
