/*
 * Checks how a point total is reached, from a single group's split up to a whole plan's sum, by
 * comparing results with hand-computed numbers. Groups are built directly and handed to a plan
 * through addGroup, which takes or refuses them. Pass patterns become judge text, are read back as
 * CheckResults and are scored with totalScore or groupScore. Messages on standard error are part
 * of the expected behavior, so several tests capture that stream just before the call that should
 * print. Each capture has to be read back before the next one starts, because googletest allows
 * one at a time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "check_results.hpp"
#include "orvels_plan.hpp"
#include "scoring_plan.hpp"

namespace {

// Compared byte for byte with the captured stream, line feed included, so a change of wording in
// the library has to be made here too.
const char* const rejectedLine = "! tried to add an incorrect test group, ignored\n";
const char* const negativeLine = "! warning: some of tests has negative score\n";

// Both ends are inclusive: {3, 5} is three tests.
struct Range {
    std::uint32_t first;
    std::uint32_t last;
};

ScoringPlan planOf(const std::vector<Range>& ranges) {
    ScoringPlan plan(0, 0);
    // The result of addGroup is dropped, so a refused range just leaves the plan shorter; a test
    // that relies on every range has to check groups.size(). The flag 0 makes each group
    // independent.
    for (const Range& r : ranges) plan.addGroup(TestGroup(AllOrNothing, r.first, r.last, 1, ""), 0);
    return plan;
}

// Results as the judge would send them: test i + 1 passed when passed[i] is true.
CheckResults resultsOf(const std::vector<bool>& passed) {
    std::string text = std::to_string(passed.size()) + "\n";
    // For {true, false} the text is "2", "0 1 1" and "1 0 1", each on its own line. Even an empty
    // vector gives "0" and a line feed, so the buffer opened below is never empty.
    for (bool p : passed) text += p ? "0 1 1\n" : "1 0 1\n";
    // The stream reads directly from text, which must therefore stay alive and unchanged until
    // fclose. CheckResults has to take in all it needs in its constructor, since the stream is
    // gone before the results are used.
    std::FILE* input = fmemopen(text.data(), text.size(), "r");
    CheckResults results(input);
    std::fclose(input);
    return results;
}

// Dividing 7 points over 15..17 gives 2 a test and 1 left over. The edge rows guard the division
// itself: a size of 0 must not become a divisor, and a size of 2^32 - 1 must not be taken as the
// signed value -1, because INT32_MIN / -1 overflows. Divided by the true size, INT32_MIN leaves
// quotient 0 and itself as remainder.
TEST(ValuerTestGroup, ConstructorSplitsTheScoreWithoutTrapping) {
    struct Case {
        std::int32_t kind;
        std::uint32_t first, last;
        std::int32_t score;
        std::int32_t pointsPerTest, leftoverPoints;
    };
    const Case cases[] = {
        {EvenSplit, 13, 17, 40, 8, 0},
        {EvenSplit, 15, 17, 7, 2, 1},
        {EvenSplit, 1, 3, -7, -2, -1},               // truncation toward zero
        {AllOrNothing, 3, 7, 32, 6, 2},              // computed although never used
        {EvenSplit, 3, 3, 9, 9, 0},                  // size 1
        {EvenSplit, 3, 2, 9, 0, 0},                  // size wraps to 0
        {EvenSplit, 5, 3, INT32_MIN, 0, INT32_MIN},  // size wraps to 2^32 - 1
        {PerTestList, 4, 4, 9, 9, 0},                // one test: no list is read, the split applies
    };
    for (const Case& c : cases) {
        const TestGroup g(c.kind, c.first, c.last, c.score, "");
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " score " << c.score);
        EXPECT_EQ(g.pointsPerTest, c.pointsPerTest);
        EXPECT_EQ(g.leftoverPoints, c.leftoverPoints);
        EXPECT_EQ(g.maxScore, c.score);
    }
}

// A parsed list raises maxScore to its sum but never lowers it: "5 10  15 " sums to 30, which
// replaces a given 10 but not a given 50. In the row of huge numbers each value is clamped first,
// so the sum is -1 and the given 0 stays.
TEST(ValuerTestGroup, PerTestListParse) {
    struct Case {
        const char* text;
        std::uint32_t first, last;
        std::int32_t score;
        std::vector<std::int32_t> listed;  // empty: the parse failed
        std::int32_t maxScore;
    };
    const Case cases[] = {
        {"5 10  15 ", 3, 5, 10, {5, 10, 15}, 30},
        {"5 10  15 ", 3, 5, 50, {5, 10, 15}, 50},
        {"  1 2 ", 1, 2, 0, {1, 2}, 3},
        {"10\t20 1 2", 1, 3, 0, {10, 1, 2}, 13},    // only the space separates
        {"\n7 \v8 +9", 1, 3, 0, {7, 8, 9}, 24},     // atoi skips leading white space
        {"x 3x -0 +-1", 1, 4, 0, {0, 3, 0, 0}, 3},  // no digits gives 0
        {"99999999999 -99999999999 0", 1, 3, 0, {INT32_MAX, INT32_MIN, 0}, 0},
        {"5 10", 3, 5, 10, {}, 10},     // too few numbers
        {"1 2 3 4", 3, 5, 10, {}, 10},  // too many
        {"", 1, 2, 10, {}, 10},
        {"2147483647 1", 1, 2, 0, {}, 0},  // the sum fits no score
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TestGroup g(PerTestList, c.first, c.last, c.score, c.text);
        EXPECT_EQ(g.listedScores, c.listed);
        EXPECT_EQ(g.maxScore, c.maxScore);
        EXPECT_EQ(g.pointsPerTest, 0);
        EXPECT_EQ(g.leftoverPoints, 0);
        // A failed parse keeps the given score but resets the range to 0..0. That is a one-test
        // range, which addGroup refuses, so a bad list can't enter a plan.
        if (c.listed.empty()) {
            EXPECT_EQ(g.firstTest, 0u);
            EXPECT_EQ(g.lastTest, 0u);
        } else {
            EXPECT_EQ(g.firstTest, c.first);
            EXPECT_EQ(g.lastTest, c.last);
        }
    }
}

// Leftover points go one each to the last tests of the group: 13 points over 14..18 are 2 each
// with 3 left, hence 2, 2, 3, 3, 3. Tests outside the range score 0, as does every test of an
// all-or-nothing group or of an unknown kind such as 7, since those have no score per test.
TEST(ValuerTestGroup, TestScoreByKind) {
    struct Case {
        TestGroup group;
        std::vector<std::int32_t> scoresFrom13To19;
    };
    const Case cases[] = {
        {TestGroup(EvenSplit, 15, 17, 7, ""), {0, 0, 2, 2, 3, 0, 0}},
        {TestGroup(EvenSplit, 13, 17, 40, ""), {8, 8, 8, 8, 8, 0, 0}},
        {TestGroup(EvenSplit, 14, 18, 13, ""), {0, 2, 2, 3, 3, 3, 0}},
        {TestGroup(AllOrNothing, 13, 17, 40, ""), {0, 0, 0, 0, 0, 0, 0}},
        {TestGroup(PerTestList, 14, 16, 0, "4 -1 6"), {0, 4, -1, 6, 0, 0, 0}},
        {TestGroup(7, 13, 19, 70, ""), {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.group.scoringKind << " from " << c.group.firstTest);
        std::vector<std::int32_t> got;
        for (std::uint32_t t = 13; t <= 19; ++t) got.push_back(c.group.testScore(t));
        EXPECT_EQ(got, c.scoresFrom13To19);
    }
}

TEST(ValuerScoringPlan, InvalidGroupsAreRejectedAndLeaveThePlanAlone) {
    const TestGroup rejected[] = {
        TestGroup(AllOrNothing, 3, 3, 10, ""),     // one test
        TestGroup(EvenSplit, 5, 3, 10, ""),        // reversed
        TestGroup(PerTestList, 3, 5, 10, "5 10"),  // too few numbers
        TestGroup(PerTestList, 3, 3, 10, "10"),    // one test, list not even read
    };
    for (const TestGroup& g : rejected) {
        SCOPED_TRACE(testing::Message() << g.firstTest << ".." << g.lastTest);
        // Starting from a plan that already holds 1..2 makes a partial change visible: the count,
        // the groups and the parallel list of flags must all stay as they were.
        ScoringPlan plan = planOf({{1, 2}});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(plan.addGroup(g, 0));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), rejectedLine);
        EXPECT_EQ(plan.testCount, 2u);
        EXPECT_EQ(plan.groups.size(), 1u);
        EXPECT_EQ(plan.dependentFlags.size(), 1u);
    }
}

TEST(ValuerScoringPlan, NegativeListedScoresWarnOnceEachAndAreAdded) {
    ScoringPlan plan(0, 0);
    testing::internal::CaptureStderr();
    // Two of the four numbers are negative, so two warnings are due; the 0 brings none. The sum -1
    // + 5 - 2 + 0 is the 2 expected below.
    EXPECT_TRUE(plan.addGroup(TestGroup(PerTestList, 1, 4, 0, "-1 5 -2 0"), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(negativeLine) + negativeLine);
    EXPECT_EQ(plan.testCount, 4u);
    EXPECT_EQ(plan.groups[0].maxScore, 2);
}

TEST(ValuerScoringPlan, AddedGroupsAreCopiesWithTheirFlag) {
    ScoringPlan plan(1, 5);
    TestGroup g(PerTestList, 1, 2, 0, "3 4");
    EXPECT_TRUE(plan.addGroup(g, 1));
    // Changing the caller's group after the call must not reach the plan's own list.
    g.listedScores[0] = 99;
    EXPECT_EQ(plan.groups[0].listedScores, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(plan.dependentFlags, std::vector<std::int32_t>{1});
}

// The count is the sum of the group sizes modulo 2^32, so it can't prove coverage alone: {1, 2}
// and {4, 5} count 4 tests, yet 3 is absent and 5 lies beyond the count. The row ending at
// UINT32_MAX also catches a 32-bit loop up to an inclusive end, which would wrap and never finish.
TEST(ValuerScoringPlan, ConsistencyNeedsEveryTestExactlyOnce) {
    struct Case {
        const char* name;
        std::vector<Range> ranges;
        std::uint32_t testCount;
        bool consistent;
    };
    const Case cases[] = {
        {"split", {{1, 2}, {3, 5}}, 5, true},
        {"any order", {{4, 6}, {1, 3}}, 6, true},
        {"starts at test 0", {{0, 3}}, 4, false},
        {"gap", {{1, 2}, {4, 5}}, 4, false},
        {"overlap", {{1, 3}, {3, 5}}, 6, false},
        {"beyond the count", {{2, 3}}, 2, false},
        {"largest test numbers", {{UINT32_MAX - 1, UINT32_MAX}}, 2, false},
        {"size wraps to 0", {{0, UINT32_MAX}}, 0, false},
        {"empty plan", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScoringPlan plan = planOf(c.ranges);
        EXPECT_EQ(plan.groups.size(), c.ranges.size());
        EXPECT_EQ(plan.testCount, c.testCount);
        // A negative expected total leaves out the comparison of points, so only coverage decides.
        EXPECT_EQ(plan.isConsistent(-1), c.consistent);
    }
}

// The groups cover 1..6 without a gap, which leaves the total as the only possible reason for a
// false result.
TEST(ValuerScoringPlan, TotalIsComparedOnlyWhenNotNegative) {
    ScoringPlan plan(0, 0);
    plan.addGroup(TestGroup(AllOrNothing, 1, 2, INT32_MAX, ""), 0);
    plan.addGroup(TestGroup(AllOrNothing, 3, 4, INT32_MAX, ""), 0);
    plan.addGroup(TestGroup(AllOrNothing, 5, 6, 2, ""), 0);
    // 2 * INT32_MAX + 2 wraps to 0 in 32 bits; the sum must not.
    EXPECT_FALSE(plan.isConsistent(0));
    EXPECT_TRUE(plan.isConsistent(-1));
    EXPECT_TRUE(plan.isConsistent(INT32_MIN));
}

TEST(ValuerOrvelsPlan, CoversSeventeenTestsWithOneHundredPoints) {
    testing::internal::CaptureStderr();
    const ScoringPlan plan = buildOrvelsPlan();
    // Silence shows that no group was refused and no listed score was negative.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(plan.groups.size(), orvelsGroups.size());
    EXPECT_EQ(plan.testCount, 17u);
    EXPECT_TRUE(plan.isConsistent(100));
    EXPECT_FALSE(plan.isConsistent(90));
    EXPECT_TRUE(plan.isConsistent(-1));
}

// Every pass pattern over the 17 tests gives one of the plan's possible totals, and each of them
// is reached.
TEST(ValuerOrvelsPlan, EveryPassPatternGivesOneOfThePossibleTotals) {
    const ScoringPlan plan = buildOrvelsPlan();
    std::set<std::int32_t> totals;
    // Bit i stands for test i + 1, and the loop visits all 131072 patterns.
    for (std::uint32_t mask = 0; mask < (1u << 17); mask += 1) {
        std::vector<bool> passed(17);
        for (int i = 0; i < 17; ++i) passed[i] = (mask >> i) & 1;
        totals.insert(plan.totalScore(resultsOf(passed)));
    }
    // Neither 8 nor 38 is in the set: the steps of 8 points count only once 60 is reached.
    EXPECT_EQ(totals, (std::set<std::int32_t>{0, 30, 60, 68, 76, 84, 92, 100}));
}

// The threshold is met by equality: 10 independent points open a threshold of 10 but not one of
// 11. With enabled at 0 the dependent group adds nothing, even at threshold 0. A test without a
// result counts as failed, so the last row gives 10 + 3 = 13.
TEST(ValuerScoringPlan, DependentGroupsCountFromTheThresholdOn) {
    struct Case {
        std::int32_t enabled, threshold;
        std::vector<bool> passed;
        std::int32_t total;
    };
    // Independent 1..2 (10 points, all or nothing), dependent 3..5 (9 points, split).
    const Case cases[] = {
        {1, 10, {true, true, true, true, true}, 19},
        {1, 10, {true, true, false, true, true}, 16},
        {1, 11, {true, true, true, true, true}, 10},
        {0, 0, {true, true, true, true, true}, 10},
        {1, 0, {false, true, true, true, true}, 9},
        {1, 0, {true, true, true}, 13},  // tests 4 and 5 have no result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "threshold " << c.threshold << ", " << c.passed.size() << " results");
        ScoringPlan plan(c.enabled, c.threshold);
        plan.addGroup(TestGroup(AllOrNothing, 1, 2, 10, ""), 0);
        plan.addGroup(TestGroup(EvenSplit, 3, 5, 9, ""), 1);
        EXPECT_EQ(plan.totalScore(resultsOf(c.passed)), c.total);
    }
}

TEST(ValuerScoringPlan, BrokenPlanScoresMinusOneWithItsMessage) {
    const ScoringPlan plan = planOf({{1, 2}, {4, 5}});
    const CheckResults results = resultsOf({true, true, true, true, true});
    testing::internal::CaptureStderr();
    // All five tests pass, so -1 can come only from the gap at test 3.
    EXPECT_EQ(plan.totalScore(results), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "! unable to calculate the total score: tests set is broken\n");
}

TEST(ValuerScoringPlan, GroupScoreByKind) {
    const CheckResults results = resultsOf({true, false, true, true});
    EXPECT_EQ(groupScore(TestGroup(AllOrNothing, 3, 4, 10, ""), results), 10);
    EXPECT_EQ(groupScore(TestGroup(AllOrNothing, 1, 2, 10, ""), results), 0);
    EXPECT_EQ(groupScore(TestGroup(AllOrNothing, 3, 5, 10, ""), results), 0);  // 5 has no result
    EXPECT_EQ(groupScore(TestGroup(PerTestList, 1, 4, 0, "1 20 300 4000"), results), 4301);
    // The shares are 1, 2, 2, 2; test 2 failed, which leaves 1 + 2 + 2.
    EXPECT_EQ(groupScore(TestGroup(EvenSplit, 1, 4, 7, ""), results), 5);
    // Every 32-bit value is <= UINT32_MAX, so this call returns only if the scoring doesn't wait
    // for such a counter to pass the end.
    EXPECT_EQ(groupScore(TestGroup(EvenSplit, 1, UINT32_MAX, 0, ""), results), 0);
    // A list near the 32-bit bounds scores the clamped sum, never a wrapped one.
    const TestGroup nearTheBound(PerTestList, 1, 3, 0, "2147483647 1 -2");
    // The running sum passes 2^31 before the -2 brings it back into range. Clamping after each
    // step would give 2147483645, so the clamp belongs at the end.
    EXPECT_EQ(groupScore(nearTheBound, resultsOf({true, true, true})), 2147483646);
    // Without the -2 the sum stays at 2^31, one above the largest score, and is clamped.
    EXPECT_EQ(groupScore(nearTheBound, resultsOf({true, true, false})), INT32_MAX);
}

}  // namespace
