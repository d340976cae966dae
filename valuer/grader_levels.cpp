/*
 * Turns the judge's result lines into the one graded line of a level of the scoring tree. The text
 * is parsed first, and the results then go with the flags to gradeLevel, which picks the group or
 * the combine path by the first flag. Both paths check the flags and the number of results against
 * the plan before indexing anything, work out the points and let one shared function choose the
 * verdict. Bad input comes back as a reason in text, not as an exception.
 */
#include "grader_levels.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "check_results.hpp"
#include "decimal.hpp"

namespace {

const char* const knownVerdicts[] = {"AC", "WA", "RTE", "TLE", "MLE", "OLE", "JE"};

bool isKnownVerdict(const std::string& verdict) {
    for (const char* known : knownVerdicts) {
        if (verdict == known) return true;
    }
    return false;
}

// A plan group's number as the flags give it, 1 to the number of groups.
bool parseGroupNumber(const std::string& text, const ScoringPlan& plan, std::size_t& index) {
    // Digits only, since strtoul itself would accept blanks and a sign; at most nine of them, so
    // the value stays below a billion and cannot overflow.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
    if (number < 1 || number > plan.groups.size()) return false;
    // Flags count from 1 and the plan's vector from 0: "3" gives index 2. On failure index is left
    // untouched.
    index = number - 1;
    return true;
}

LevelOutcome failed(const std::string& error) {
    LevelOutcome outcome;
    outcome.error = error;
    return outcome;
}

LevelOutcome graded(const std::vector<GradedResult>& results, std::int64_t points) {
    LevelOutcome outcome;
    outcome.graded = true;
    outcome.result.score = valuer_decimal::clampToInt32(points);
    outcome.result.verdict = "AC";
    // Points outweigh rejections: WA and AC with 8 points give "AC 8", with 0 points "WA 0". If
    // every result is accepted, "AC" stands even with 0 points.
    if (points > 0) return outcome;
    for (const GradedResult& r : results) {
        if (r.verdict != "AC") {
            outcome.result = {r.verdict, 0};
            break;
        }
    }
    return outcome;
}

// The group's tests passed or not, handed to the valuer's own reader as the judge's records, so
// that the points are groupScore's by construction.
std::int32_t groupPoints(const ScoringPlan& plan, const TestGroup& group,
                         const std::vector<GradedResult>& results) {
    std::string records = std::to_string(plan.testCount) + "\n";
    for (std::uint32_t test = 1; test <= plan.testCount; ++test) {
        const bool inGroup = test >= group.firstTest && test <= group.lastTest;
        // The caller must have matched the number of results to the group, or this index would run
        // past the end. In a group starting at test 3, test 5 reads results[2]. Tests outside the
        // group are recorded as failed.
        records +=
            inGroup && results[test - group.firstTest].verdict == "AC" ? "0 0 0\n" : "1 0 0\n";
    }
    // The stream reads from the string's own buffer, so records must stay alive and unchanged
    // until the stream is closed. CheckResults reads everything in its constructor, which allows
    // closing before the scoring.
    std::FILE* input = fmemopen(records.data(), records.size(), "r");
    if (input == nullptr) return 0;
    const CheckResults passed(input);
    std::fclose(input);
    return groupScore(group, passed);
}

LevelOutcome gradeGroup(const ScoringPlan& plan, const std::vector<std::string>& flags,
                        const std::vector<GradedResult>& results) {
    std::size_t index = 0;
    if (flags.size() != 2 || !parseGroupNumber(flags[1], plan, index)) {
        return failed("\"group\" wants one group number of the plan, 1 to " +
                      std::to_string(plan.groups.size()));
    }
    const TestGroup& group = plan.groups[index];
    if (results.size() != group.size()) {
        return failed("group " + flags[1] + " has " + std::to_string(group.size()) +
                      " tests, got " + std::to_string(results.size()) + " results");
    }
    return graded(results, groupPoints(plan, group, results));
}

// The plan's total over the listed groups, as totalScore counts it: the independent groups
// first, the dependent ones only once those reach the threshold.
LevelOutcome combineGroups(const ScoringPlan& plan, const std::vector<std::string>& flags,
                           const std::vector<GradedResult>& results) {
    std::vector<std::size_t> listed;
    for (std::size_t i = 1; i < flags.size(); ++i) {
        std::size_t index = 0;
        if (!parseGroupNumber(flags[i], plan, index)) {
            return failed("\"combine\" wants group numbers of the plan, 1 to " +
                          std::to_string(plan.groups.size()) + ", not \"" + flags[i] + "\"");
        }
        // listed[i] and results[i] belong together by position, so the order of the flags must be
        // the order of the judge's lines.
        listed.push_back(index);
    }
    if (listed.empty() || results.size() != listed.size()) {
        return failed("\"combine\" names " + std::to_string(listed.size()) + " groups, got " +
                      std::to_string(results.size()) + " results");
    }
    auto points = [&](std::size_t i) {
        return results[i].verdict == "AC" ? std::int64_t{results[i].score} : 0;
    };
    std::int64_t total = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (plan.dependentFlags[listed[i]] != 1) total += points(i);
    }
    // The total holds only independent points here. With a threshold of 60, groups worth 30 and 30
    // let the dependent ones count, while 30 and 0 do not.
    if (plan.dependentGroupsEnabled != 0 && total >= plan.dependencyThreshold) {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (plan.dependentFlags[listed[i]] != 0) total += points(i);
        }
    }
    return graded(results, total);
}

}  // namespace

bool parseGraderInput(const std::string& text, std::vector<GradedResult>& results,
                      std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string verdict, score, extra;
        words >> verdict >> score;
        double value = 0;
        char* end = nullptr;
        if (!score.empty()) value = std::strtod(score.c_str(), &end);
        // The order matters: end is still null when the score is missing, so that test comes
        // before *end. "8.0" and "1e1" pass as 8 and 10; "7.5", "inf", 2147483648 and a third word
        // are refused, as is a blank line, which has no verdict.
        if (!isKnownVerdict(verdict) || score.empty() || *end != '\0' || (words >> extra) ||
            !std::isfinite(value) || value != std::floor(value) ||
            std::fabs(value) > valuer_decimal::int32Max) {
            error =
                "line " + std::to_string(number) + " is not \"<verdict> <whole score>\": " + line;
            return false;
        }
        // The checks above make this conversion exact. Lines accepted before a bad one stay in
        // results, so a caller must not use them after false.
        results.push_back({verdict, static_cast<std::int32_t>(value)});
    }
    return true;
}

LevelOutcome gradeLevel(const ScoringPlan& plan, const std::vector<std::string>& flags,
                        const std::vector<GradedResult>& results) {
    if (!flags.empty() && flags[0] == "group") return gradeGroup(plan, flags, results);
    if (!flags.empty() && flags[0] == "combine") return combineGroups(plan, flags, results);
    return failed("the flags must be \"group N\" or \"combine N M ...\"");
}
