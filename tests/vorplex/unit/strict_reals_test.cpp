// The plain decimal form of the strict real readers against an oracle written here as a regular
// expression: the spellings the "%lf" readers let through, and every string of a small alphabet.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "strict_reals.hpp"

namespace {

// -?(0|[1-9][0-9]*) and a point with minAfterPoint to maxAfterPoint digits (optional when the
// least is 0, absent when the most is 0); a negative zero is refused.
std::regex oracle(int minAfterPoint, int maxAfterPoint) {
    std::string fraction;
    if (maxAfterPoint > 0) {
        const int least = minAfterPoint > 0 ? minAfterPoint : 1;
        fraction =
            "(\\.[0-9]{" + std::to_string(least) + "," + std::to_string(maxAfterPoint) + "})";
        if (minAfterPoint == 0) fraction += "?";
    }
    return std::regex("(?!-0(\\.0+)?$)-?(0|[1-9][0-9]*)" + fraction);
}

bool accepted(const std::string& text, int minAfterPoint, int maxAfterPoint) {
    return vorplex_strict::isStrictDecimal(text.data(), text.size(), minAfterPoint, maxAfterPoint);
}

const std::pair<int, int> pointDigits[] = {{0, 0}, {0, 2}, {1, 3}, {2, 2}};

TEST(strict_reals_form, SpellingsThePlatformReaderTakes) {
    const struct {
        const char* text;
        bool accepted;  // with 0 to 2 digits after the point
    } cases[] = {
        {"0", true},       {"-1.5", true},  {"10.25", true}, {"-0.01", true}, {"1e-1", false},
        {"0x1p-1", false}, {"+0.1", false}, {".5", false},   {"5.", false},   {"01.5", false},
        {"inf", false},    {"nan", false},  {"-0", false},   {"-0.0", false}, {"1.250", false},
        {"", false},       {"-", false},    {".", false},    {"1 ", false},   {"1,5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accepted(c.text, 0, 2), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(std::regex_match(c.text, oracle(0, 2)), c.accepted)
            << "oracle, \"" << c.text << '"';
    }
    const std::string withZero("1\0", 2);
    EXPECT_FALSE(accepted(withZero, 0, 2)) << "a zero byte is part of the token";
}

TEST(strict_reals_form, EveryShortStringAgreesWithTheOracle) {
    const std::string alphabet = "015.-e";
    std::vector<std::string> strings{""};
    for (std::size_t begin = 0, length = 1; length <= 6; ++length) {
        const std::size_t end = strings.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet) strings.push_back(strings[i] + c);
        }
        begin = end;
    }
    for (const auto& [least, most] : pointDigits) {
        const std::regex form = oracle(least, most);
        for (const std::string& s : strings) {
            ASSERT_EQ(accepted(s, least, most), std::regex_match(s, form))
                << '"' << s << "\" with " << least << " to " << most << " digits after the point";
        }
    }
}

}  // namespace
