// grader: the scoring plan of the problem orvels as the custom grader of the ICPC problem
// package format, run by the judge once for every test data group of the exported package.
//
// Arguments: the group's grader_flags. "group N": standard input holds the results of the tests
// of the plan's group N, in order; "combine N M ...": the results of the plan's groups N, M, ...,
// each graded by this program. Standard input: one line "<verdict> <score>" per result.
// Standard output: one such line for the whole level, its points by the plan (the valuer's
// points, so a whole package totals 0, 30, 60, 68, 76, 84, 92 or 100); accepted when every
// result is or when the level earns points, else the first rejection's verdict with 0 points.
//
// Exit status 0 once the line is written; 1, with the reason on standard error and nothing on
// standard output, for flags or results that do not fit the plan, which the judge reports as a
// judging error. Reads no file and writes none.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "grader_levels.hpp"
#include "orvels_plan.hpp"

int main(int argc, char* argv[]) {
    const ScoringPlan plan = buildOrvelsPlan();
    if (!plan.isConsistent(orvelsMaxTotal)) {
        std::fputs("grader: the built-in scoring plan is broken\n", stderr);
        return 1;
    }
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    std::vector<GradedResult> results;
    std::string error;
    if (!parseGraderInput(input, results, error)) {
        std::fprintf(stderr, "grader: %s\n", error.c_str());
        return 1;
    }
    const LevelOutcome outcome =
        gradeLevel(plan, std::vector<std::string>(argv + 1, argv + argc), results);
    if (!outcome.graded) {
        std::fprintf(stderr, "grader: %s\n", outcome.error.c_str());
        return 1;
    }
    std::printf("%s %d\n", outcome.result.verdict.c_str(), outcome.result.score);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("grader: the result could not be written\n", stderr);
        return 1;
    }
    return 0;
}
