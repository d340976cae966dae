// Numbers as message text, and the two real comparisons of checkers.
#include <gtest/gtest.h>

#include <vorplex>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

TEST(TokensText, IntegersInPlainDecimal) {
    EXPECT_EQ(toText(INT_MIN), "-2147483648");
    EXPECT_EQ(toText(INT_MAX), "2147483647");
    EXPECT_EQ(toText(0), "0");
    EXPECT_EQ(toText(-7L), "-7");
    EXPECT_EQ(toText(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(toText(LLONG_MAX), "9223372036854775807");
}

TEST(TokensText, RealsWithSixSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},         {1234567, "1.23457e+06"}, {123456, "123456"},     {999999.5, "1e+06"},
        {0, "0"},             {-0.0, "-0"},             {0.0001, "0.0001"},     {0.00001, "1e-05"},
        {-1.5, "-1.5"},       {1e100, "1e+100"},        {-DBL_MAX, "-1.79769e+308"},
        {4.9e-324, "4.94066e-324"}, {inf, "inf"},       {-inf, "-inf"},         {nan, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(toText(c.value), c.text) << c.text;
}

// The default output stream writes a double as printf's %g does; the C library is the oracle.
TEST(TokensText, RealsAgreeWithPrintf) {
    std::mt19937_64 bits(20261221);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t pattern = bits();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (value != value) continue;  // the sign printf gives a NaN is its own affair
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        ASSERT_EQ(toText(value), expected) << "bits " << pattern;
    }
    // Values of ordinary size, where the rounding to six digits decides most of the text.
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-8, 8);
    for (int i = 0; i < 100000; ++i) {
        const double value = mantissa(bits) * std::pow(10.0, exponent(bits));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        ASSERT_EQ(toText(value), expected) << expected;
    }
}

TEST(TokensPrecision, WithinPrecision) {
    const struct {
        double expected, result, maxError;
        bool within;
    } cases[] = {
        {1000, 1000.0005, 1e-6, true},     // relative
        {1000, 1000.002, 1e-6, false},
        {-1000, -1000.0005, 1e-6, true},   // the relative bounds swap for a negative expected value
        {-1000, -999.998, 1e-6, false},
        {0, 1e-7, 1e-6, true},             // absolute
        {0, -1e-7, 1e-6, true},
        {0, 1e-6, 1e-6, false},            // both tests are strict
        {1, 1.5, 0.5, false},
        {nan, nan, 1e-6, true},
        {nan, 1, 1e-6, false},
        {1, nan, 1e-6, false},
        {1e101, 1e100 * 1.0000001, 1e-6, true},  // any result above 1e100
        {1e101, 1e100, 1e-6, false},
        {inf, 2e100, 1e-6, true},
        {-1e101, -5e100, 1e-6, true},
        {-1e101, 5e100, 1e-6, false},
        {5, 2e100, 1e-6, false},           // an infinite result against a finite expected value
        {5, -inf, 1e-6, false},
        {1e100, 1e100, 1e-6, true},        // 1e100 itself is still finite
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withinPrecision(c.expected, c.result, c.maxError), c.within)
            << c.expected << " " << c.result << " " << c.maxError;
    }
}

TEST(TokensPrecision, PrecisionErrorIsTheSmallerError) {
    EXPECT_DOUBLE_EQ(precisionError(1000, 1001), 0.001);   // relative is smaller
    EXPECT_DOUBLE_EQ(precisionError(0.5, 0.75), 0.25);     // absolute is smaller
    EXPECT_DOUBLE_EQ(precisionError(-200, -198), 0.01);
    EXPECT_DOUBLE_EQ(precisionError(1e-9, 1), 1 - 1e-9);   // absolute only up to 1e-9
    EXPECT_DOUBLE_EQ(precisionError(0, -3), 3);
    EXPECT_EQ(precisionError(2, 2), 0);
}

}  // namespace
