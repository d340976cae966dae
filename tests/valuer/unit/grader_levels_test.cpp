/*
 * Checks the scoring of one level of the test tree against the plan from buildOrvelsPlan(). Text
 * lines of verdict and score go through parseGraderInput, and gradeLevel turns them, with the
 * flags, into one verdict and score or an error. The flags choose the level: "group" with one
 * number grades that group's tests, "combine" with several numbers adds up groups. Separate tests
 * cover flags or result counts that do not fit the plan, and lines the parser must refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grader_levels.hpp"
#include "orvels_plan.hpp"

namespace {

// A parse failure is recorded without stopping the test, so whatever was read is still returned.
std::vector<GradedResult> parsed(const std::string& text) {
    std::vector<GradedResult> results;
    std::string error;
    EXPECT_TRUE(parseGraderInput(text, results, error)) << error;
    return results;
}

// One level to grade: flags and input go in, verdict and score are expected back.
struct LevelCase {
    const char* name;
    std::vector<std::string> flags;
    const char* input;
    const char* verdict;
    int score;
};

// The levels of the exported package: a group from its tests, the secret part from its groups.
const LevelCase levelCases[] = {
    {"samples all pass, worth nothing", {"group", "1"}, "AC 1\nAC 1\n", "AC", 0},
    {"a failed sample", {"group", "1"}, "AC 1\nWA 0\n", "WA", 0},
    {"all or nothing, whole", {"group", "2"}, "AC 1\nAC 1\nAC 1\nAC 1\nAC 1\n", "AC", 30},
    {"all or nothing, one time-out", {"group", "3"}, "AC 1\nTLE 0\nAC 1\nWA 0\nAC 1\n", "TLE", 0},
    {"even split, two passed", {"group", "4"}, "WA 0\nAC 1\nRTE 0\nAC 1\nWA 0\n", "AC", 16},
    {"even split, none passed", {"group", "4"}, "WA 0\nWA 0\nMLE 0\nWA 0\nWA 0\n", "WA", 0},
    {"dependent group counts once 2 and 3 are whole",
     {"combine", "2", "3", "4"},
     "AC 30\nAC 30.0\nAC 24\n",
     "AC",
     84},
    {"dependent group left out below the threshold",
     {"combine", "2", "3", "4"},
     "AC 30\nWA 0\nAC 40\n",
     "AC",
     30},
    {"no points: the first rejection's verdict",
     {"combine", "2", "3", "4"},
     "WA 0\nRTE 0\nAC 40\n",
     "WA",
     0},
    {"a rejected child's points are not counted",
     {"combine", "2", "3", "4"},
     "WA 30\nAC 30\nAC 40\n",
     "AC",
     30},
};

// Two passes of five in group 4 are worth 16, so 8 a test. Combining 30, 30 and 24 gives 84, but
// once group 3 is rejected, group 4's 40 is dropped as well and 30 remains.
TEST(GraderLevels, ScoresEachLevelByThePlan) {
    const ScoringPlan plan = buildOrvelsPlan();
    for (const LevelCase& c : levelCases) {
        SCOPED_TRACE(c.name);
        const LevelOutcome outcome = gradeLevel(plan, c.flags, parsed(c.input));
        // Ends the whole test at the first level left ungraded, since its result would mean
        // nothing.
        ASSERT_TRUE(outcome.graded) << outcome.error;
        EXPECT_EQ(outcome.result.verdict, c.verdict);
        EXPECT_EQ(outcome.result.score, c.score);
    }
}

// Every input here parses, so each refusal has to come from gradeLevel and must carry a message.
TEST(GraderLevels, RefusesFlagsAndResultsThatDoNotFitThePlan) {
    const ScoringPlan plan = buildOrvelsPlan();
    const struct {
        std::vector<std::string> flags;
        const char* input;
    } cases[] = {
        {{}, "AC 1\n"},
        {{"sum"}, "AC 1\n"},
        {{"group"}, "AC 1\n"},
        {{"group", "0"}, "AC 1\nAC 1\n"},
        {{"group", "5"}, "AC 1\nAC 1\n"},
        {{"group", "1", "2"}, "AC 1\nAC 1\n"},
        {{"group", "+1"}, "AC 1\nAC 1\n"},
        {{"group", "2"}, "AC 1\nAC 1\n"},  // five tests, two results
        {{"combine"}, ""},
        {{"combine", "2", "3"}, "AC 30\n"},  // two groups, one result
        {{"combine", "2", "x"}, "AC 30\nAC 30\n"},
    };
    for (const auto& c : cases) {
        const LevelOutcome outcome = gradeLevel(plan, c.flags, parsed(c.input));
        EXPECT_FALSE(outcome.graded) << testing::PrintToString(c.flags) << " on " << c.input;
        EXPECT_FALSE(outcome.error.empty());
    }
}

TEST(GraderLevels, ReadsOnlyVerdictAndWholeScoreLines) {
    // 0.5 is a number but not a whole one, and 1e20 is whole but does not fit the int score.
    for (const char* bad :
         {"OK 1\n", "AC\n", "AC 1 2\n", "AC 0.5\n", "AC nan\n", "AC 1e20\n", "ac 1\n", "AC 1x\n"}) {
        std::vector<GradedResult> results;
        std::string error;
        EXPECT_FALSE(parseGraderInput(bad, results, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
    // A whole score may be written as 1.0, may be negative, and may follow a tab.
    const std::vector<GradedResult> results = parsed("AC 1.0\nJE -0\nWA\t-3\n");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].score, 1);
    EXPECT_EQ(results[1].verdict, "JE");
    EXPECT_EQ(results[2].score, -3);
}

}  // namespace
