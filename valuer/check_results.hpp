// The judge's per-test check results of one submission.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct CheckResults {
    std::int32_t resultCount = 0;
    std::vector<bool> passedTests;  // bit i: test i + 1 passed

    // Reads the number of tests, then one "status score time" record per test; status 0 is a
    // pass. Never fails outwards: on any reading problem the diagnostics go to standard error
    // and the results are left empty, so no test counts as passed.
    explicit CheckResults(std::FILE* input);

    // Test numbers start at 1; a test without a result did not pass.
    bool passed(std::uint64_t test) const {
        return test >= 1 && test <= passedTests.size() && passedTests[test - 1];
    }
};
