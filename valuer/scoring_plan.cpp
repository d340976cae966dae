#include "scoring_plan.hpp"

#include <algorithm>
#include <cstdio>
#include <new>

#include "check_results.hpp"
#include "decimal.hpp"

namespace {

using valuer_decimal::clampToInt32;
using valuer_decimal::int32Max;
using valuer_decimal::int32Min;

// atoi's reading of one token: leading white space, an optional sign, then decimal digits up to
// the first other byte; no digits gives 0.
std::int32_t atoiValue(const std::string& token) {
    std::size_t i = 0;
    while (i < token.size() && valuer_decimal::isCSpace(token[i])) ++i;
    valuer_decimal::SaturatingDecimal number;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        number.negative = token[i++] == '-';
    for (; i < token.size() && valuer_decimal::isDigit(token[i]); ++i) number.addDigit(token[i]);
    return number.value();
}

// Space-separated numbers; only the space separates, so a tab or a line break stays inside
// its token.
std::vector<std::int32_t> parseScoreList(const std::string& text) {
    std::vector<std::int32_t> scores;
    std::string token;
    for (char c : text) {
        if (c != ' ') {
            token += c;
        } else if (!token.empty()) {
            scores.push_back(atoiValue(token));
            token.clear();
        }
    }
    if (!token.empty()) scores.push_back(atoiValue(token));
    return scores;
}

}  // namespace

TestGroup::TestGroup(std::int32_t kind, std::uint32_t first, std::uint32_t last, std::int32_t score,
                     const std::string& perTestScores)
    : scoringKind(kind), firstTest(first), lastTest(last), maxScore(score) {
    if (scoringKind == PerTestList && firstTest < lastTest) {
        bool parsed = false;
        try {
            listedScores = parseScoreList(perTestScores);
            std::int64_t sum = 0;
            for (std::int32_t s : listedScores) sum += s;
            // A sum that no score can hold is as unusable as a list of the wrong length.
            parsed = listedScores.size() == size() && sum <= int32Max && sum >= int32Min;
            if (parsed && maxScore < sum) maxScore = static_cast<std::int32_t>(sum);
        } catch (const std::bad_alloc&) {
            parsed = false;
        }
        if (!parsed) {
            listedScores.clear();
            firstTest = 0;
            lastTest = 0;
        }
        return;
    }
    // The size is taken at its unsigned value, so a wrapped size can never divide INT32_MIN by
    // -1; for every size that fits 32-bit signed this is plain truncating division.
    std::int64_t groupSize = size();
    if (groupSize != 0) {
        pointsPerTest = static_cast<std::int32_t>(maxScore / groupSize);
        leftoverPoints = static_cast<std::int32_t>(maxScore - pointsPerTest * groupSize);
    }
}

std::int32_t TestGroup::testScore(std::uint32_t test) const {
    if (test < firstTest || test > lastTest) return 0;
    switch (scoringKind) {
        case EvenSplit:
            // The leftover goes to the group's last tests, one point each.
            return pointsPerTest +
                   (lastTest - test < static_cast<std::uint32_t>(leftoverPoints) ? 1 : 0);
        case PerTestList:
            return test - firstTest < listedScores.size() ? listedScores[test - firstTest] : 0;
        default:
            return 0;
    }
}

bool TestGroup::isValid() const {
    if (firstTest >= lastTest) return false;
    if (scoringKind != PerTestList) return true;
    if (listedScores.size() != size()) return false;
    for (std::int32_t s : listedScores) {
        if (s < 0) std::fputs("! warning: some of tests has negative score\n", stderr);
    }
    return true;
}

bool ScoringPlan::addGroup(const TestGroup& group, std::int32_t dependent) {
    if (!group.isValid()) {
        std::fputs("! tried to add an incorrect test group, ignored\n", stderr);
        return false;
    }
    groups.push_back(group);
    dependentFlags.push_back(dependent);
    testCount += group.size();
    return true;
}

bool ScoringPlan::isConsistent(std::int32_t expectedTotal) const {
    std::vector<std::uint32_t> covered((std::uint64_t{testCount} + 31) / 32, 0);
    std::uint64_t coveredCount = 0;
    std::int64_t sum = 0;
    for (const TestGroup& group : groups) {
        // 64-bit test numbers, so a group ending at the largest test number still ends the loop.
        for (std::uint64_t t = group.firstTest; t <= group.lastTest; ++t) {
            if (t == 0 || t > testCount) return false;
            std::uint32_t& word = covered[(t - 1) / 32];
            const std::uint32_t bit = std::uint32_t{1} << ((t - 1) % 32);
            if (word & bit) return false;
            word |= bit;
            ++coveredCount;
        }
        sum += group.maxScore;
    }
    if (coveredCount != testCount) return false;
    return expectedTotal < 0 || sum == expectedTotal;
}

std::int32_t groupScore(const TestGroup& group, const CheckResults& results) {
    // Only tests 1..resultCount can have passed, so the walk stops there.
    const std::uint64_t from = std::max<std::uint64_t>(group.firstTest, 1);
    const std::uint64_t to =
        std::min<std::uint64_t>(group.lastTest, std::max<std::int32_t>(results.resultCount, 0));
    std::uint64_t passedCount = 0;
    std::int64_t sum = 0;
    for (std::uint64_t t = from; t <= to; ++t) {
        if (!results.passed(t)) continue;
        ++passedCount;
        sum += group.testScore(static_cast<std::uint32_t>(t));
    }
    if (group.scoringKind == AllOrNothing) return passedCount == group.size() ? group.maxScore : 0;
    return clampToInt32(sum);
}

std::int32_t ScoringPlan::totalScore(const CheckResults& results) const {
    if (!isConsistent(-1)) {
        std::fputs("! unable to calculate the total score: tests set is broken\n", stderr);
        return -1;
    }
    std::int64_t total = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (dependentFlags[i] != 1) total += groupScore(groups[i], results);
    }
    if (dependentGroupsEnabled == 0 || total < dependencyThreshold || groups.empty()) {
        return clampToInt32(total);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (dependentFlags[i] != 0) total += groupScore(groups[i], results);
    }
    return clampToInt32(total);
}
