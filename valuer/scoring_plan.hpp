// Test groups and the scoring plan: how per-test results become one submission's score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CheckResults;

// How the passed tests of a group earn its score. Stored as a plain 32-bit integer, so a group
// may carry a kind outside this list; such a group scores nothing.
enum GroupKind : std::int32_t {
    AllOrNothing = 0,  // maxScore when every test of the group passed, else 0
    EvenSplit = 1,     // maxScore spread over the tests; the last leftoverPoints earn one more
    PerTestList = 2,   // every test earns its own listed score
};

// A run of consecutive tests, firstTest to lastTest inclusive, numbered from 1.
struct TestGroup {
    std::int32_t scoringKind;
    std::uint32_t firstTest;
    std::uint32_t lastTest;
    std::int32_t maxScore;
    std::int32_t pointsPerTest = 0;
    std::int32_t leftoverPoints = 0;
    std::vector<std::int32_t> listedScores;

    // perTestScores is read only for PerTestList: space-separated numbers, one per test. A text
    // that does not fit the group leaves firstTest = lastTest = 0, which isValid rejects.
    TestGroup(std::int32_t kind, std::uint32_t first, std::uint32_t last, std::int32_t score,
              const std::string& perTestScores);

    // lastTest + 1 - firstTest, wrapping as 32-bit unsigned arithmetic does.
    std::uint32_t size() const { return lastTest + 1u - firstTest; }

    // The points this test earns if it passed; 0 outside the group.
    std::int32_t testScore(std::uint32_t test) const;

    // Spans at least two tests and, for PerTestList, lists one score per test. Writes one warning
    // line to standard error for every negative listed score.
    bool isValid() const;
};

struct ScoringPlan {
    std::int32_t dependentGroupsEnabled;
    std::int32_t dependencyThreshold;
    std::uint32_t testCount = 0;
    std::vector<TestGroup> groups;
    std::vector<std::int32_t> dependentFlags;  // parallel to groups: 0 independent, 1 dependent

    ScoringPlan(std::int32_t enabled, std::int32_t threshold)
        : dependentGroupsEnabled(enabled), dependencyThreshold(threshold) {}

    // Appends a copy of a valid group; an invalid one is reported on standard error and ignored.
    bool addGroup(const TestGroup& group, std::int32_t dependent);

    // The groups split tests 1..testCount with no gap and no overlap, and their scores add up
    // to expectedTotal (not compared when it is negative). Writes nothing.
    bool isConsistent(std::int32_t expectedTotal) const;

    // Independent groups first; dependent groups count only once the independent total reaches
    // the threshold. -1, with a line on standard error, when the plan is not consistent.
    std::int32_t totalScore(const CheckResults& results) const;
};

// The points one group earns from the results: for AllOrNothing all or none, else the sum of
// testScore over the passed tests.
std::int32_t groupScore(const TestGroup& group, const CheckResults& results);
