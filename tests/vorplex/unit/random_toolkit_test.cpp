// The draws beyond next(int): pinned sequences (the same on every compiler, as the documented
// algorithms promise), the boundaries of each range, and chi-square tables over a fixed seed.
#include <vorplex>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// seed is stored as the generator's state directly, without registerGen. draw returns long long so
// that values, items and indexes share one table, and the length of expected sets how many draws
// are made.
struct WholeSequence {
    const char* label;
    std::uint64_t seed;
    std::function<long long(random_t&)> draw;
    std::vector<long long> expected;
};

// Kept apart from WholeSequence because its draws are compared as doubles, fraction included.
struct RealSequence {
    const char* label;
    std::uint64_t seed;
    std::function<double(random_t&)> draw;
    std::vector<double> expected;
};

TEST(random_toolkit, PinnedWholeSequences) {
    const std::vector<int> items{10, 20, 30, 40, 50};
    // The zero weight at index 1 must never be picked, so 1 is absent from the pinned indexes;
    // realWeights has its zero in the same place.
    const std::vector<int> wholeWeights{1, 0, 2, 7};
    const std::vector<double> realWeights{0.1, 0.0, 0.6, 0.3};
    // The weights add up to 2^42, more than the 31 bits of a single step can cover. The shares are
    // one quarter and three quarters.
    const std::vector<unsigned long long> wideWeights{1ULL << 40, 3ULL << 40};
    const WholeSequence cases[] = {
        {"next(long long), the full range",
         1,
         [](random_t& r) { return r.next(LLONG_MIN, LLONG_MAX); },
         {-9221719550490144485LL, -2295733061692743859LL, -3504556536476874880LL,
          465382294272407895LL, -2707689512271326906LL, -376698776524920664LL}},
        {"next(long long), width 2^31",
         2,
         [](random_t& r) { return r.next(0LL, 2147483647LL); },
         {1828977114LL, 1924208962LL, 1318520271LL, 1180092612LL, 1932520674LL, 1125507928LL}},
        {"next(long long), the int range",
         3,
         [](random_t& r) {
             // The casts select the long long draw. Plain int ends would call next(int, int), and
             // this range holds 2^32 values, a width that int cannot represent.
             return r.next(static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX));
         },
         {-481992034LL, -827124937LL, 958940181LL, -305096648LL, 1532725378LL, -1606197755LL}},
        {"next(long long), up to 10^18",
         4,
         [](random_t& r) { return r.next(1LL, 1000000000000000000LL); },
         {935111034502450469LL, 767488719351808609LL, 606566117614708649LL, 393981673252529187LL,
          126899025713092790LL, 962689025699070586LL}},
        {"next(long long), narrow",
         5,
         [](random_t& r) { return r.next(-5LL, 5LL); },
         {5, 5, 5, -2, 3, -2}},
        {"any", 9, [&](random_t& r) { return r.any(items); }, {10, 20, 40, 20, 30, 50}},
        {"weighted, whole weights",
         10,
         [&](random_t& r) { return static_cast<long long>(r.weighted(wholeWeights)); },
         {3, 3, 3, 2, 3, 3}},
        {"weighted, real weights",
         11,
         [&](random_t& r) { return static_cast<long long>(r.weighted(realWeights)); },
         {0, 2, 0, 2, 2, 3}},
        {"weighted, a total past 2^31",
         12,
         [&](random_t& r) { return static_cast<long long>(r.weighted(wideWeights)); },
         {1, 1, 1, 1, 1, 1}},
    };
    for (const WholeSequence& c : cases) {
        // Each case gets a fresh source, so cases can be added or reordered without changing the
        // other sequences.
        random_t source{c.seed};
        std::vector<long long> drawn;
        for (std::size_t i = 0; i < c.expected.size(); ++i) drawn.push_back(c.draw(source));
        EXPECT_EQ(drawn, c.expected) << c.label;
    }
}

TEST(random_toolkit, PinnedRealSequences) {
    // The hexadecimal literals spell each double exactly, which lets the test compare with plain
    // equality. In the last case b - a overflows to infinity, so the draw cannot simply scale that
    // difference.
    const RealSequence cases[] = {
        {"[0, 1)",
         6,
         [](random_t& r) { return r.next(0.0, 1.0); },
         {0x1.19cc66304ccp-11, 0x1.8f30a3af5e9ep-6, 0x1.e2b9010ee9b2fp-1, 0x1.982f29f9e36fep-2,
          0x1.38d176af089bcp-2, 0x1.90f81a36e78d8p-3}},
        {"[-1e9, 1e9)",
         7,
         [](random_t& r) { return r.next(-1e9, 1e9); },
         {-0x1.dc3d382ad41fep+29, 0x1.526208383f1d8p+29, -0x1.e64be58ef656dp+27,
          0x1.bbcab879ae8dp+27, 0x1.9f1c88ceb0ddap+29, 0x1.5d3a13ad96b18p+25}},
        {"a span past the largest double",
         8,
         [](random_t& r) { return r.next(-DBL_MAX, DBL_MAX); },
         {-0x1.ff44226135ce5p+1023, 0x1.7b71e52c4942cp+1022, 0x1.3579e9ea30d93p+1023,
          0x1.5613209137f9dp+1023, 0x1.0a81e7a0aa568p+1021, 0x1.66634ae50d8a3p+1023}},
    };
    for (const RealSequence& c : cases) {
        random_t source{c.seed};
        std::vector<double> drawn;
        for (std::size_t i = 0; i < c.expected.size(); ++i) drawn.push_back(c.draw(source));
        EXPECT_EQ(drawn, c.expected) << c.label;
    }
}

TEST(random_toolkit, PinnedCollections) {
    // All calls below share this one source, so each expected result depends on the steps taken
    // before it. Adding, removing or reordering a call changes everything that follows.
    random_t source{13};
    EXPECT_EQ(source.perm(8), (std::vector<int>{2, 1, 7, 5, 4, 6, 3, 0}));
    // The values are expected in the order they were drawn, not sorted.
    EXPECT_EQ(source.distinct(6, -3, 100), (std::vector<long long>{87, 42, 30, 77, 71, 29}));
    EXPECT_EQ(source.distinct(4, LLONG_MIN, LLONG_MAX),
              (std::vector<long long>{-3568868549484295351LL, -2755538904063407041LL,
                                      4025211224127467504LL, 7258968787759171622LL}));
    std::string letters = "abcdef";
    source.shuffle(letters.begin(), letters.end());
    EXPECT_EQ(letters, "bcfaed");
    // The final state pins the total number of steps, which catches a change in consumption that
    // the results alone might not show.
    EXPECT_EQ(source.state, 0x75f61a7889a3ULL);
}

// Widening a generator's ints must keep its files: every range narrower than 2^31 draws, and
// moves the state, exactly as next(int, int).
TEST(random_toolkit, NarrowLongRangesDrawAsInt) {
    // The widest entries, 0..2147483646 and INT_MIN..-2, hold 2^31 - 1 values, the largest width
    // below 2^31. The range 7..7 holds a single value.
    const std::pair<int, int> ranges[] = {{1, 10},
                                          {-5, 5},
                                          {7, 7},
                                          {0, 1023},
                                          {0, 2147483646},
                                          {INT_MIN, -2},
                                          {-1000000000, 1000000000}};
    for (const auto& [a, b] : ranges) {
        random_t asInt{0xABCDEF};
        random_t asLong{0xABCDEF};
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(asLong.next(static_cast<long long>(a), static_cast<long long>(b)),
                      asInt.next(a, b))
                << a << " " << b;
        }
        // Equal values with unequal states would still shift every later draw of a generator, so
        // the state is compared too.
        EXPECT_EQ(asLong.state, asInt.state) << a << " " << b;
    }
    // Mixed integer types pick the width of the wider end.
    random_t mixed{99};
    // mixed and plain start alike and stay in step over all three pairs below, so a wrong step
    // count in one pair would usually show in the next.
    random_t plain{99};
    const std::size_t nine = 9;
    EXPECT_EQ(mixed.next(0, nine), plain.next(0, 9));
    EXPECT_EQ(mixed.next(std::int64_t{-3}, std::int64_t{3}), plain.next(-3, 3));
    EXPECT_EQ(mixed.next(0u, 9u), plain.next(0, 9));
}

TEST(random_toolkit, RangeBoundaries) {
    // The extreme ends check that a one-value range works where stepping past the end would
    // overflow.
    for (const long long end : {LLONG_MIN, -1LL, 0LL, LLONG_MAX}) {
        random_t source{42};
        random_t stepped{42};
        stepped.advance();
        EXPECT_EQ(source.next(end, end), end);
        EXPECT_EQ(source.state, stepped.state) << "a = b still takes one step";
    }
    {
        random_t source{42};
        // words is a twin started from the same state. It supplies the raw 64-bit word behind each
        // draw, and the two stay aligned only while a full-range draw uses exactly one word.
        random_t words{42};
        for (int i = 0; i < 50; ++i) {
            // LLONG_MIN + word: the word with its top bit flipped.
            EXPECT_EQ(source.next(LLONG_MIN, LLONG_MAX),
                      static_cast<long long>(words.nextBits64() ^ (1ULL << 63)));
        }
    }
    {
        // Unsigned ends: the full range is one 64-bit word, and values past 2^63 - 1 are drawn
        // and returned as they are, never through a signed end.
        random_t source{42};
        random_t words{42};
        for (int i = 0; i < 50; ++i) EXPECT_EQ(source.next(0ULL, ULLONG_MAX), words.nextBits64());
        for (int i = 0; i < 200; ++i) {
            EXPECT_GE(source.next(1ULL << 63, ULLONG_MAX), 1ULL << 63);
            EXPECT_LE(source.next(0u, 3000000000u), 3000000000LL) << "unsigned int past 2^31 - 1";
        }
    }
    random_t source{77};
    // The real range is half-open, yet equal ends are accepted and return that value.
    EXPECT_EQ(source.next(2.5, 2.5), 2.5);
    const double one = 1.0;
    // No double lies between these ends, so any rounding upwards in the draw would return the
    // excluded upper end.
    const double afterOne = std::nextafter(1.0, 2.0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(source.next(one, afterOne), one) << "[1, next double) holds only 1";
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is infinite in double arithmetic, so the check asks for a finite
        // result that still stays below the upper end.
        const double huge = source.next(-DBL_MAX, DBL_MAX);
        EXPECT_TRUE(std::isfinite(huge) && huge < DBL_MAX);
        const double small = source.next(-1e-300, 1e-300);
        EXPECT_TRUE(small >= -1e-300 && small < 1e-300);
    }
}

TEST(random_toolkit, CollectionBoundaries) {
    random_t source{5};
    EXPECT_TRUE(source.perm(0).empty());
    EXPECT_EQ(source.perm(1), std::vector<int>{0});
    EXPECT_TRUE(source.distinct(0, 5, 1).empty()) << "no values from an empty range is fine";
    // Asking for as many values as the range holds must return each of them once. The order is
    // random, so the result is sorted before the comparison.
    std::vector<long long> all = source.distinct(5, 7, 11);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<long long>{7, 8, 9, 10, 11}));
    // The range ends at LLONG_MAX, where computing one past the end would overflow.
    std::vector<long long> top = source.distinct(3, LLONG_MAX - 2, LLONG_MAX);
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<long long>{LLONG_MAX - 2, LLONG_MAX - 1, LLONG_MAX}));
    // The full range holds 2^64 values, a count that does not fit in 64 bits. The set drops
    // duplicates, so equal sizes mean that all 5000 values differ.
    const std::vector<long long> many = source.distinct(5000, LLONG_MIN, LLONG_MAX);
    EXPECT_EQ(std::set<long long>(many.begin(), many.end()).size(), many.size());
    // any is not tied to vectors: a string works as well and yields a char.
    const std::string word = "x";
    EXPECT_EQ(source.any(word), 'x');
}

TEST(random_toolkit, UniformRandomBitGenerator) {
    static_assert(std::is_same_v<random_t::result_type, std::uint32_t>);
    // The limits match the 31 bits that advance returns; standard algorithms rely on them to scale
    // what operator() gives.
    static_assert(random_t::min() == 0 && random_t::max() == 0x7FFFFFFFu);
    random_t source{3};
    random_t steps{3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(source(), static_cast<std::uint32_t>(steps.advance()));
    std::vector<int> values(50);
    for (int i = 0; i < 50; ++i) values[static_cast<std::size_t>(i)] = i;
    std::vector<int> shuffled = values;
    // The standard does not fix how std::shuffle uses its generator, so the order may differ
    // between libraries. Only the set of values, and the fact that something moved, are checked.
    std::shuffle(shuffled.begin(), shuffled.end(), source);
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), values.begin()));
    EXPECT_NE(shuffled, values);
}

// One draw as the index of its bin, and the share of draws each bin should get.
struct Distribution {
    const char* label;
    // One entry per bin, adding up to 1. An exact zero marks a bin that must stay empty.
    std::vector<double> shares;
    // Must return an index below shares.size(); the test stops on a larger one before using it.
    std::function<std::size_t(random_t&)> bin;
};

// Gives every bin the same share, so uniform(16) holds sixteen times 0.0625.
std::vector<double> uniform(std::size_t bins) {
    return std::vector<double>(bins, 1.0 / static_cast<double>(bins));
}

// Works on its own copy and needs a total above zero. {1, 0, 2, 7, 5} adds up to 15 and becomes
// 1/15, 0, 2/15, 7/15 and 5/15, the zero staying exact.
std::vector<double> normalised(std::vector<double> weights) {
    double total = 0;
    for (const double w : weights) total += w;
    for (double& w : weights) w /= total;
    return weights;
}

// The index of an ordered tuple of distinct values of [0, n) among all such tuples' codes.
std::size_t tupleCode(const std::vector<long long>& values, long long n) {
    // Reads the values as digits in base n, the first being the most significant: {3, 7} with n =
    // 10 gives 37. Each value must lie in [0, n) for the codes to be unique.
    std::size_t code = 0;
    for (const long long v : values)
        code = code * static_cast<std::size_t>(n) + static_cast<std::size_t>(v);
    return code;
}

TEST(random_toolkit, ChiSquare) {
    // 3 * 2^62 values: a plain word % width would draw the first third twice as often.
    const long long thirdsEnd = (1LL << 62) - 1;
    const std::vector<int> seven{1, 2, 3, 4, 5, 6, 7};
    const std::vector<long long> wholeWeights{1, 0, 2, 7, 5};
    const std::vector<double> realWeights{0.1, 0.0, 0.6, 0.3};
    // Laid out to match tupleCode, with the pair (a, b) at a * 10 + b. The ten pairs with a == b
    // can never come from distinct, which leaves 90 equally likely ones.
    std::vector<double> pairShares(100, 0.0);
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b)
            pairShares[static_cast<std::size_t>(a * 10 + b)] = a == b ? 0.0 : 1.0 / 90;
    }
    std::map<std::vector<int>, std::size_t> permutationIndex;
    // Must start sorted, because next_permutation returns false after the last order in
    // lexicographic sequence. The do-while records the starting order too, which gives the 24
    // permutations the indexes 0 to 23.
    std::vector<int> order{0, 1, 2, 3};
    do {
        permutationIndex.emplace(order, permutationIndex.size());
    } while (std::next_permutation(order.begin(), order.end()));

    const Distribution cases[] = {
        {"next(long long) over 3 * 2^62 values", uniform(12),
         [&](random_t& r) {
             // Flipping the top bit maps LLONG_MIN to 0 and the whole range to [0, 3 * 2^62). The
             // shift by 60 then leaves bins 0 to 11, each holding 2^60 values.
             return static_cast<std::size_t>(
                 (static_cast<std::uint64_t>(r.next(LLONG_MIN, thirdsEnd)) ^ (1ULL << 63)) >> 60);
         }},
        {"next(long long), the full range", uniform(16),
         [](random_t& r) {
             // No flip is needed when all 2^64 patterns can occur: negative values simply land in
             // bins 8 to 15.
             return static_cast<std::size_t>(
                 static_cast<std::uint64_t>(r.next(LLONG_MIN, LLONG_MAX)) >> 60);
         }},
        {"next(long long), the int range", uniform(16),
         [](random_t& r) {
             // Subtracting INT_MIN in long long moves the range to [0, 2^32), and the shift by 28
             // cuts it into 16 equal bins.
             return static_cast<std::size_t>(
                 (r.next(static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)) -
                  INT_MIN) >>
                 28);
         }},
        {"next(double) in [-1, 3)", uniform(16),
         [](random_t& r) {
             // Maps [-1, 3) onto [0, 16) in steps of a quarter, so 0.0 falls in bin 4. A draw
             // equal to the excluded end 3 would give bin 16 and stop the test.
             return static_cast<std::size_t>(std::floor((r.next(-1.0, 3.0) + 1) * 4));
         }},
        {"any of seven", uniform(7),
         [&](random_t& r) { return static_cast<std::size_t>(r.any(seven) - 1); }},
        {"weighted, whole weights", normalised({1, 0, 2, 7, 5}),
         [&](random_t& r) { return r.weighted(wholeWeights); }},
        {"weighted, real weights", normalised({0.1, 0.0, 0.6, 0.3}),
         [&](random_t& r) { return r.weighted(realWeights); }},
        {"distinct(2, 0, 9) as ordered pairs", pairShares,
         [](random_t& r) { return tupleCode(r.distinct(2, 0, 9), 10); }},
        {"perm(4)", uniform(24), [&](random_t& r) { return permutationIndex.at(r.perm(4)); }},
    };
    // The smallest nonzero share, 1/90, still expects about 1333 draws, enough for the chi-square
    // approximation to hold.
    constexpr int draws = 120000;
    for (const Distribution& c : cases) {
        random_t source{0x123456789ABCULL};
        std::vector<long long> observed(c.shares.size(), 0);
        for (int i = 0; i < draws; ++i) {
            const std::size_t bin = c.bin(source);
            ASSERT_LT(bin, observed.size()) << c.label;
            ++observed[bin];
        }
        double chiSquare = 0;
        // Starts at -1 because the counts must add up to draws, which takes away one degree of
        // freedom. Sixteen nonzero bins end at 15, making the limit below 15 + 6 * sqrt(30), about
        // 47.9.
        int freedom = -1;
        for (std::size_t b = 0; b < observed.size(); ++b) {
            const double expected = c.shares[b] * draws;
            // An empty bin is checked on its own and skipped, since it would divide by zero below
            // and must not count as a degree of freedom.
            if (expected == 0) {
                EXPECT_EQ(observed[b], 0) << c.label << ": bin " << b << " must never be drawn";
                continue;
            }
            const double d = static_cast<double>(observed[b]) - expected;
            chiSquare += d * d / expected;
            ++freedom;
        }
        // Far in the tail (about six standard deviations of the statistic), so a fixed seed never
        // sits near the edge; a biased draw lands in the hundreds or thousands.
        EXPECT_LT(chiSquare, freedom + 6 * std::sqrt(2.0 * freedom)) << c.label;
    }
}

}  // namespace
