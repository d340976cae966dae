// valuer: the total score of one submission for the ejudge judging system.
//
// Reads standard input: the number of tests N, then N records "status score time" of decimal
// integers separated by any white space; status 0 is a passed test, anything else a failed one,
// and the other two numbers are read but not used. Nothing after the N-th record is read.
// Writes the total score under the built-in plan as one line "%d\n" on standard output, and its
// diagnostics on standard error. Arguments (ejudge may pass file names) are ignored.
//
// Exit status 0 once the score is printed, even after unreadable input: missing results count as
// failed tests. Exit status 43, with nothing read and nothing written, when the built-in plan does
// not cover tests 1 to 17 exactly once with 100 points in all. Exit status 1, with a line on
// standard error, when the score line cannot be written: a lost score must not look like a
// valuation that succeeded.
//
// Never opens a file, never asks for more than the three standard streams.
#include <cstdio>

#include "check_results.hpp"
#include "orvels_plan.hpp"

int main() {
    const ScoringPlan plan = buildOrvelsPlan();
    if (!plan.isConsistent(orvelsMaxTotal)) return 43;
    const CheckResults results(stdin);
    std::printf("%d\n", plan.totalScore(results));
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("! the total score could not be written\n", stderr);
        return 1;
    }
    return 0;
}
