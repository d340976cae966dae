// bignum against hand-computed limbs: construction, text, arithmetic across limb boundaries,
// comparison, and the operations that must throw at the 100-limb capacity.
#include "bignum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Limbs = std::vector<std::uint32_t>;

// Takes limbs lowest first, as they are stored: {5, 7} is 7000005. len becomes the count with no
// trimming, so a list ending in 0 breaks the top-limb invariant, and one longer than lenmax would
// write past the array.
bignum fromLimbs(const Limbs& limbs) {
    bignum x;
    for (std::uint32_t limb : limbs) {
        x.limbs[x.len++] = limb;
    }
    return x;
}

// With limb 0 the result still has len = count, so the caller must set a nonzero top limb before
// using it as a number.
bignum filled(std::uint32_t count, std::uint32_t limb) { return fromLimbs(Limbs(count, limb)); }

// The value's limbs, and the invariants every other operation relies on.
void expectLimbs(const bignum& x, const Limbs& expected) {
    EXPECT_EQ(x.base, 1000000u);
    // A wrong length ends this helper alone; the calling test goes on to its next statement.
    ASSERT_EQ(x.len, expected.size());
    // Runs to the capacity rather than to len, because += and compare read the right-hand
    // operand's limbs through limb(i) and count on zeros above its length.
    for (std::uint32_t i = 0; i < bignum::lenmax; ++i) {
        const std::uint32_t want = i < expected.size() ? expected[i] : 0;
        EXPECT_EQ(x.limbs[i], want) << "limb " << i;
    }
}

struct ValueCase {
    std::uint32_t value;
    Limbs limbs;
    const char* text;
};

// The largest 32-bit value splits as 4294 * 1000000 + 967295, so its low limb comes first in the
// list. Zero must have no limbs at all.
TEST(solutions_bignum, ConstructsFromValueAcrossLimbBoundaries) {
    const ValueCase cases[] = {
        {0, {}, "0"},
        {7, {7}, "7"},
        {999999, {999999}, "999999"},
        {1000000, {0, 1}, "1000000"},
        {1000001, {1, 1}, "1000001"},
        {4294967295u, {967295, 4294}, "4294967295"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        const bignum x(c.value);
        expectLimbs(x, c.limbs);
        EXPECT_EQ(big2str(x), c.text);
    }
    expectLimbs(bignum(), {});
}

// Only the top limb prints unpadded: {5, 7} gives "7" and then "000005". Without the padding it
// would read 75, and {1, 0, 1} would lose its middle digits.
TEST(solutions_bignum, LowerLimbsPrintWithSixDigits) {
    const struct {
        Limbs limbs;
        const char* text;
    } cases[] = {
        {{1, 0, 1}, "1000000000001"}, {{0, 0, 12}, "12000000000000"},
        {{5, 7}, "7000005"},          {{123, 1}, "1000123"},
        {{100000, 3}, "3100000"},     {{999999, 999999}, "999999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(big2str(fromLimbs(c.limbs)), c.text);
    }
    EXPECT_EQ(num2str(0), "0");
    // Ten digits and the terminator fill num2str's 11-character buffer exactly.
    EXPECT_EQ(num2str(4294967295u), "4294967295");
}

TEST(solutions_bignum, StreamOutputHonoursWidthAndFillAndChains) {
    std::ostringstream out;
    // The width covers the next insertion only, and the number goes in as one string: seven digits
    // get two stars, while '|' and 0 stay bare.
    out << std::setw(9) << std::setfill('*') << fromLimbs({5, 7}) << '|' << bignum(0);
    EXPECT_EQ(out.str(), "**7000005|0");
}

// A carry has to outlive both operands: 999999 + 1 leaves 0 and carries 1 into a new limb. A
// longer right-hand side must also lengthen the left one.
TEST(solutions_bignum, AdditionCarriesAcrossLimbs) {
    const struct {
        Limbs x, y, sum;
    } cases[] = {
        {{999999}, {1}, {0, 1}},
        {{}, {}, {}},
        {{}, {5, 2}, {5, 2}},
        {{1, 2}, {3}, {4, 2}},
        {{999999, 999999, 999999}, {1}, {0, 0, 0, 1}},
        {{1}, {999999, 999999}, {0, 0, 1}},
        {{500000, 4}, {500000, 5}, {0, 10}},
    };
    for (const auto& c : cases) {
        bignum x = fromLimbs(c.x);
        x += fromLimbs(c.y);
        expectLimbs(x, c.sum);
        expectLimbs(fromLimbs(c.x) + fromLimbs(c.y), c.sum);
    }
}

// In {0, 0, 1} - {1} the two low limbs each borrow and become 999999, the top limb drops to 0, and
// trim() then shortens the result to two limbs.
TEST(solutions_bignum, SubtractionBorrowsAndNormalises) {
    const struct {
        Limbs x, y, difference;
    } cases[] = {
        {{0, 1}, {1}, {999999}},
        {{5}, {5}, {}},
        {{0, 0, 1}, {1}, {999999, 999999}},
        {{4, 2}, {3}, {1, 2}},
        {{7, 3, 9}, {7, 3, 9}, {}},
        {{2, 0, 1}, {1, 0, 1}, {1}},
    };
    for (const auto& c : cases) {
        bignum x = fromLimbs(c.x);
        x -= fromLimbs(c.y);
        expectLimbs(x, c.difference);
    }
    // The subtrahend may be the number itself.
    bignum x = fromLimbs({1, 2, 3});
    const bignum& same = x;
    // Works because each limb of the subtrahend is read before it is overwritten, and len changes
    // only in trim(), after the loop.
    x -= same;
    expectLimbs(x, {});
}

// 999999 * 4294967295 = 4294963000032705: limb 0 keeps 32705 and the carry 4294963000 spreads over
// two new limbs, 963000 and 4294.
TEST(solutions_bignum, MultiplicationCarriesAndGrows) {
    const struct {
        Limbs x;
        std::uint32_t m;
        Limbs product;
    } cases[] = {
        {{500000}, 2, {0, 1}},
        {{499999}, 2, {999998}},
        {{999999, 999999}, 2, {999998, 999999, 1}},
        {{}, 2, {}},
        {{3}, 1, {3}},
        // A factor too large for 32-bit products still gives the exact product.
        {{999999}, 4294967295u, {32705, 963000, 4294}},
        // Multiplying by 0 gives a proper zero, not one with zero limbs still counted.
        {{4, 5}, 0, {}},
    };
    for (const auto& c : cases) {
        bignum x = fromLimbs(c.x);
        x *= c.m;
        expectLimbs(x, c.product);
    }
}

TEST(solutions_bignum, ComparesByLengthThenFromTheTopLimb) {
    const struct {
        Limbs x, y;
        int sign;
    } cases[] = {
        {{5}, {3}, 1},
        {{3}, {5}, -1},
        {{}, {}, 0},
        {{}, {1}, -1},
        {{0, 1}, {999999}, 1},  // longer wins although its low limb is smaller
        {{999999, 1}, {0, 0, 1}, -1},
        {{1, 7}, {2, 7}, -1},  // equal top limbs: the lowest limb decides
        {{9, 6}, {0, 7}, -1},
        {{4, 0, 1}, {4, 0, 1}, 0},
    };
    for (const auto& c : cases) {
        const bignum x = fromLimbs(c.x);
        const bignum y = fromLimbs(c.y);
        const int result = compare(x, y);
        // compare returns a difference, such as 2 for 5 against 3, so it is reduced to -1, 0 or 1
        // before the check.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << big2str(x) << " vs " << big2str(y);
        EXPECT_EQ(x < y, c.sign < 0);
    }
}

TEST(solutions_bignum, ReportsCapacityOverflowWithStdException) {
    const bignum full = filled(bignum::lenmax, 999999);
    EXPECT_EQ(full.limb(bignum::lenmax - 1), 999999u);
    EXPECT_THROW(full.limb(bignum::lenmax), std::exception);
    EXPECT_THROW(full.limb(4294967295u), std::exception);

    bignum sum = full;
    // Every limb turns to 0 and the carry reaches index 100, where limb() throws. The sum is
    // ruined by then, so the next check starts from full again.
    EXPECT_THROW(sum += bignum(1), std::exception);
    EXPECT_THROW(full + bignum(1), std::exception);

    bignum doubled = fromLimbs(Limbs(bignum::lenmax - 1, 0));
    // Set by hand because the doubling must overflow at the very top: 500000 * 2 = 1000000 carries
    // out of limb 99.
    doubled.limbs[bignum::lenmax - 1] = 500000;
    doubled.len = bignum::lenmax;
    EXPECT_THROW(doubled *= 2, std::exception);

    // Just below the boundary, 100 limbs still hold the product.
    bignum fits = filled(bignum::lenmax, 0);
    // Gives the value a nonzero top limb again; 499999 * 2 = 999998 is below base, so nothing
    // carries out.
    fits.limbs[bignum::lenmax - 1] = 499999;
    fits *= 2;
    EXPECT_EQ(fits.len, bignum::lenmax);
    EXPECT_EQ(fits.limbs[bignum::lenmax - 1], 999998u);
}

TEST(solutions_bignum, SubtractingALargerNumberThrowsAndSparesTheOperandsOfMinus) {
    bignum three(3);
    // Limb 0 becomes 3 + 1000000 - 5 = 999998, and the borrow then runs up through the zero limbs
    // until limb(100) throws.
    EXPECT_THROW(three -= bignum(5), std::exception);

    const bignum x = fromLimbs({1, 2});
    const bignum y = fromLimbs({0, 0, 1});
    // operator- subtracts from a copy, so the throw spoils the copy and leaves x and y as they
    // were.
    EXPECT_THROW(x - y, std::exception);
    expectLimbs(x, {1, 2});
    expectLimbs(y, {0, 0, 1});
}

}  // namespace
