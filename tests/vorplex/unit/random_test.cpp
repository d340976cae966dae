// The random source against fixed values and two independent oracles: glibc's nrand48, which
// steps the same 48-bit generator, and a plain reference of the bounded draw written here with
// 64-bit signed arithmetic only.
#include <vorplex>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdlib.h>  // nrand48
#include <string>
#include <vector>

namespace {

// Seeds rnd from the given arguments, with argv[0] as the program name.
std::uint64_t seedFrom(std::vector<std::string> args, std::string program = "gen") {
    // The pointers refer to the string buffers of args and program, both taken by value, so they
    // stay valid and writable until registerGen returns. The closing null follows the argv
    // convention and is not counted in argc.
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    registerGen(static_cast<int>(args.size()) + 1, argv.data());
    return rnd.state;
}

// A stream of test inputs that does not come from the generator under test (splitmix64).
struct SplitMix {
    std::uint64_t x;
    // The additions and multiplications wrap modulo 2^64, which unsigned arithmetic defines. Only
    // x carries over between calls; z is a mixed copy.
    std::uint64_t next() {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

// The bounded draw as defined, without the unsigned tricks of the library.
struct ReferenceDraw {
    std::int64_t state;  // always in [0, 2^48)
    int rejections = 0;

    // The product may wrap modulo 2^64, yet the remainder stays exact because 2^48 divides 2^64.
    // Dividing by 2^17 keeps the top 31 bits: state 5 becomes 126074519596 and returns 961872.
    std::int64_t advance() {
        const std::uint64_t product = static_cast<std::uint64_t>(state) * 25214903917ULL + 11ULL;
        state = static_cast<std::int64_t>(product % (1ULL << 48));
        return state / (1LL << 17);
    }

    // Needs n >= 1, since zero would reach the remainder below. A power of two scales one step and
    // never rejects; other bounds take a remainder and may use several steps.
    int next(int n) {
        bool powerOfTwo = false;
        // p is 64 bits wide so that for n = INT_MAX it can double to 2^31 and end the loop without
        // overflow.
        for (std::int64_t p = 1; p <= n; p *= 2) powerOfTwo = powerOfTwo || p == n;
        if (powerOfTwo)
            return static_cast<int>((static_cast<std::int64_t>(n) * advance()) / (1LL << 31));
        for (;;) {
            const std::int64_t r = advance();
            const std::int64_t v = r % n;
            // r - v starts the block of n values that holds r, and a block running past 2^31 - 1
            // is refused because it would favour small results. For n = 1000 the last block starts
            // at 2147483000, so the top 648 values of r are drawn again.
            if (r - v + (n - 1) <= INT32_MAX) return static_cast<int>(v);
            ++rejections;
        }
    }
};

// args leaves out the program name, which seedFrom puts in front; state is the whole expected
// rnd.state, not a drawn value.
struct SeedCase {
    const char* label;
    std::vector<std::string> args;
    std::uint64_t state;
};

TEST(random_seed, StateAfterRegisterGen) {
    const SeedCase cases[] = {
        {"no arguments", {}, 0x96344BF00A53ULL},
        {"1 1 0", {"1", "1", "0"}, 0xF3772075BE73ULL},
        {"an ignored extra argument still seeds", {"1", "1", "0", "x"}, 0xE3CCEF4A600BULL},
        {"order matters", {"0", "1", "1"}, 0xCAD81BA89585ULL},
        {"an empty argument still adds", {""}, 0x9634D491368BULL},
        {"0x7F is its own value", {"\x7F"}, 0xDEE48B1DE06CULL},
        {"0x80 widens as a signed char", {"\x80"}, 0xCA19092580C3ULL},
        {"0xE9 widens as a signed char", {"\xE9"}, 0xED364DB8F372ULL},
        {"high bytes over two arguments", {"\xFF\x80", "a"}, 0xAD60EB287F6AULL},
    };
    for (const SeedCase& c : cases) {
        EXPECT_EQ(seedFrom(c.args), c.state) << c.label;
    }
}

// seedFrom returns the state by value, so the second call reseeding the shared rnd does not
// disturb the first result.
TEST(random_seed, ProgramNameTakesNoPart) {
    EXPECT_EQ(seedFrom({"1", "1", "0"}, "gen"), seedFrom({"1", "1", "0"}, "another/name"));
}

TEST(random_seed, SecondCallReplacesTheState) {
    seedFrom({"5"});
    // Moves the state away from its seed, so that a registerGen that mixed into the old state
    // instead of replacing it would miss the expected value.
    rnd.advance();
    EXPECT_EQ(seedFrom({"1", "1", "0"}), 0xF3772075BE73ULL);
}

TEST(random_draw, ValuesFromKnownStates) {
    random_t unseeded{0x96344BF00A53ULL};
    EXPECT_EQ(unseeded.advance(), 657276543);
    EXPECT_EQ(unseeded.advance(), 1772661396);
    EXPECT_EQ(unseeded.advance(), 705084821);

    random_t fromCommandLine{0xF3772075BE73ULL};
    const int elevens[] = {fromCommandLine.next(11), fromCommandLine.next(11),
                           fromCommandLine.next(11)};
    EXPECT_EQ(std::vector<int>(elevens, elevens + 3), (std::vector<int>{1, 1, 2}));

    random_t five{0x5};
    std::vector<int> eights;
    for (int i = 0; i < 6; ++i) eights.push_back(five.next(8));
    EXPECT_EQ(eights, (std::vector<int>{0, 5, 1, 1, 4, 3}));

    // A bound of 1 can only give 0 but still costs a step. The final state shifted right by 17 is
    // 1772661396, the second value drawn from this same start above.
    random_t one{0x96344BF00A53ULL};
    EXPECT_EQ(one.next(1), 0);
    EXPECT_EQ(one.next(1), 0);
    EXPECT_EQ(one.state, 0xD351552960C5ULL);
}

// The two starts differ only above bit 47. Comparing the states as well shows that one step
// already drops the extra bits.
TEST(random_draw, UpperSixteenBitsOfTheStateNeverShow) {
    random_t full{0x363296344BF00A53ULL};
    random_t masked{0x96344BF00A53ULL};
    EXPECT_EQ(full.advance(), masked.advance());
    EXPECT_EQ(full.state, masked.state);
}

TEST(random_oracle, AdvanceMatchesNrand48) {
    SplitMix inputs{48};
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t start = inputs.next() & 0xFFFFFFFFFFFFULL;
        // nrand48 takes the state as three 16-bit words, lowest first, and steps them in place, so
        // xsubi carries the run along with generator.
        unsigned short xsubi[3] = {static_cast<unsigned short>(start),
                                   static_cast<unsigned short>(start >> 16),
                                   static_cast<unsigned short>(start >> 32)};
        random_t generator{start};
        // A short run from each state, so that states the sweep reaches by stepping count too.
        for (int step = 0; step < 8; ++step) {
            const long expected = nrand48(xsubi);
            ASSERT_EQ(generator.advance(), expected) << "from state " << start << ", step " << step;
            // The return value hides the low 17 bits, so the whole state is rebuilt and compared.
            // Each word is widened before its shift because a shift by 32 would not fit in int.
            const std::uint64_t expectedState = static_cast<std::uint64_t>(xsubi[0]) |
                                                static_cast<std::uint64_t>(xsubi[1]) << 16 |
                                                static_cast<std::uint64_t>(xsubi[2]) << 32;
            ASSERT_EQ(generator.state, expectedState)
                << "from state " << start << ", step " << step;
        }
    }
}

TEST(random_oracle, BoundedDrawsMatchTheReference) {
    std::vector<int> bounds = {1, 2, 3, 10, 11, 1000, 1001, INT_MAX - 1, INT_MAX};
    // k stops at 30 because 1 << 31 does not fit in int. Repeated bounds, such as 1 and 3, do no
    // harm as each entry gets its own start state.
    for (int k = 1; k <= 30; ++k) {
        bounds.push_back(1 << k);
        bounds.push_back((1 << k) - 1);
        bounds.push_back((1 << k) + 1);
    }
    SplitMix inputs{2026};
    // The remainder lies in 0..INT_MAX - 1, so adding 1 gives a valid bound from 1 to INT_MAX.
    for (int i = 0; i < 300; ++i) bounds.push_back(static_cast<int>(inputs.next() % INT_MAX) + 1);

    int rejections = 0;
    for (const int n : bounds) {
        const std::uint64_t start = inputs.next() & 0xFFFFFFFFFFFFULL;
        random_t generator{start};
        ReferenceDraw reference{static_cast<std::int64_t>(start)};
        for (int draw = 0; draw < 200; ++draw) {
            const int value = generator.next(n);
            ASSERT_EQ(value, reference.next(n)) << "n = " << n << ", draw " << draw;
            // Equal states prove that both sides took the same number of steps, so a missed or
            // extra rejection shows even when the values agree.
            ASSERT_EQ(generator.state, static_cast<std::uint64_t>(reference.state)) << "n = " << n;
            ASSERT_TRUE(value >= 0 && value < n) << "n = " << n;
        }
        rejections += reference.rejections;
    }
    // Bounds just above a power of two reject about half their draws: the sweep must reach that path.
    EXPECT_GT(rejections, 1000);
}

TEST(random_oracle, RangeDrawIsOneBoundedDraw) {
    struct Range {
        int a;
        int b;
    };
    const Range ranges[] = {
        {0, 10},       {0, 1000},    {1000, 1000}, {-5, 5}, {-1000000000, 1000000000},
        {INT_MIN, -2}, {1, INT_MAX}, {-7, -7}};
    SplitMix inputs{7};
    for (const Range& range : ranges) {
        const std::uint64_t start = inputs.next() & 0xFFFFFFFFFFFFULL;
        random_t generator{start};
        ReferenceDraw reference{static_cast<std::int64_t>(start)};
        // The width is worked out in 64 bits because b - a can overflow int. INT_MIN..-2 and
        // 1..INT_MAX both give 2147483647, the largest width an int holds.
        const int width = static_cast<int>(static_cast<std::int64_t>(range.b) - range.a + 1);
        for (int draw = 0; draw < 50; ++draw) {
            const int value = generator.next(range.a, range.b);
            ASSERT_EQ(static_cast<std::int64_t>(value),
                      static_cast<std::int64_t>(range.a) + reference.next(width))
                << range.a << ".." << range.b;
            ASSERT_TRUE(value >= range.a && value <= range.b);
        }
    }
}

TEST(random_draw, LargestBoundSpreadsOverItsWholeRange) {
    random_t generator{0x96344BF00A53ULL};
    int low = 0;
    int high = 0;
    for (int i = 0; i < 1000; ++i) {
        const int value = generator.next(INT_MAX);
        ASSERT_TRUE(value >= 0 && value <= INT_MAX - 1);
        (value < INT_MAX / 2 ? low : high) += 1;
    }
    // Each half expects about 500 of the 1000 draws with a standard deviation near 16, so 400 lies
    // more than six deviations below.
    EXPECT_GT(low, 400);
    EXPECT_GT(high, 400);
}

}  // namespace
