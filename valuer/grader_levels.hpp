// One level of the ICPC package's grading tree, scored by the problem's plan. The package puts
// the tests of each plan group in a test data group of their own ("group N": its results are
// those tests, in order) and the groups side by side in one parent ("combine N M ...": its
// results are those groups', each graded as "group"). The points are the valuer's: a group earns
// what groupScore gives for its passed tests; a parent adds its independent groups and, once
// they reach the plan's threshold, its dependent ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scoring_plan.hpp"

// One line the judge hands a grader, and the line a grader hands back.
struct GradedResult {
    std::string verdict;  // AC, WA, RTE, TLE, MLE, OLE or JE
    std::int32_t score = 0;
};

struct LevelOutcome {
    bool graded = false;
    GradedResult result;
    std::string error;  // why the level could not be graded, when graded is false
};

// Reads "<verdict> <score>" lines; false with a reason for a line that is not one.
bool parseGraderInput(const std::string& text, std::vector<GradedResult>& results,
                      std::string& error);

// The level's verdict and points. Accepted when every result is, or when the level earns points;
// otherwise the verdict of the first result that is not accepted, with 0 points, so that a
// rejected level never brings points to its parent (the format ignores them) and a parent counts
// only accepted children.
LevelOutcome gradeLevel(const ScoringPlan& plan, const std::vector<std::string>& flags,
                        const std::vector<GradedResult>& results);
