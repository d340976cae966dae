// Fuzz target: the valuer's reading of the judge's records over arbitrary standard input, and
// the score of what it read under the problem's plan.
//
// The reading must never fail outwards and must agree with a reference built on the C
// library's own "%lld" conversion (clamped to 32 bits, as the reader documents): the same
// count and the same passed tests, or, after any reading problem, nothing at all. The score
// must be the one the plan's rule gives for those passes, and one of the eight possible totals.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "check_results.hpp"
#include "fuzz_support.hpp"
#include "orvels_plan.hpp"

using fuzz_support::require;

namespace {

// The next integer as fscanf reads it; false when none can be read.
bool referenceInteger(std::FILE* input, std::int32_t& value) {
    long long wide = 0;
    if (std::fscanf(input, "%lld", &wide) != 1) return false;
    value = static_cast<std::int32_t>(wide < INT32_MIN   ? INT32_MIN
                                      : wide > INT32_MAX ? INT32_MAX
                                                         : wide);
    return true;
}

// What a reader that follows the record format reads: the passes, or nothing after a problem.
std::vector<bool> referencePasses(std::FILE* input) {
    std::int32_t count = 0;
    if (!referenceInteger(input, count) || count <= 0) return {};
    std::vector<bool> passes;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t status = 0;
        std::int32_t score = 0;
        std::int32_t time = 0;
        if (!referenceInteger(input, status) || !referenceInteger(input, score) ||
            !referenceInteger(input, time)) {
            return {};
        }
        passes.push_back(status == 0);
    }
    return passes;
}

// Tests 3-7 and 8-12 are worth 30 each when all pass; only then do tests 13-17 add 8 each.
std::int32_t referenceScore(const std::vector<bool>& passes) {
    auto passed = [&](std::size_t test) { return test <= passes.size() && passes[test - 1]; };
    auto allPassed = [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t <= last; ++t) {
            if (!passed(t)) return false;
        }
        return true;
    };
    std::int32_t total = (allPassed(3, 7) ? 30 : 0) + (allPassed(8, 12) ? 30 : 0);
    if (total >= 60) {
        for (std::size_t t = 13; t <= 17; ++t) total += passed(t) ? 8 : 0;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* input = fuzz_support::fileWithBytes(data, size);
    const CheckResults results(input);
    std::fclose(input);

    input = fuzz_support::fileWithBytes(data, size);
    const std::vector<bool> expected = referencePasses(input);
    std::fclose(input);

    require(results.resultCount >= 0, "a negative count survived the reading");
    require(static_cast<std::size_t>(results.resultCount) == results.passedTests.size(),
            "count and passes differ");
    require(results.passedTests == expected, "passes differ from the reference reading");

    static const ScoringPlan plan = buildOrvelsPlan();
    const std::int32_t total = plan.totalScore(results);
    require(total == referenceScore(expected), "score differs from the plan's rule");
    return 0;
}
