// The valuer's total for every pass pattern of the 17 tests, one line per pattern in order of
// the pattern's value (bit i set: test i + 1 passed): the records go through the valuer's own
// reader and plan, as ejudge hands them to the program.
#include <cstdint>
#include <cstdio>
#include <string>

#include "check_results.hpp"
#include "orvels_plan.hpp"

int main() {
    const ScoringPlan plan = buildOrvelsPlan();
    const std::uint32_t tests = plan.testCount;
    for (std::uint32_t pattern = 0; pattern < (std::uint32_t{1} << tests); ++pattern) {
        std::string records = std::to_string(tests) + "\n";
        for (std::uint32_t i = 0; i < tests; ++i)
            records += (pattern >> i & 1) ? "0 0 0\n" : "5 0 0\n";
        std::FILE* input = fmemopen(records.data(), records.size(), "r");
        if (input == nullptr) return 1;
        const CheckResults results(input);
        std::fclose(input);
        std::printf("%d\n", plan.totalScore(results));
    }
    return 0;
}
