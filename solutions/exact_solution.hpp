// The reference solution's arithmetic: the two results in exact big numbers. Shared by the
// program and its fuzz target, so that the target checks the very code the program runs.
#pragma once

#include <cstdint>

#include "bignum.hpp"

struct ExactResults {
    bignum lo;
    bignum hi;
};

// With sum = 2W and pw = 2^k: hi = sum + pw - 1, and lo = sum - pw + 1 unless that is negative.
inline ExactResults solveExactly(const int* a, int k) {
    bignum pw(1);
    bignum sum(0);
    for (int i = k - 1; i >= 0; --i) {
        sum += bignum(static_cast<std::uint32_t>(a[i]));
        sum *= 2;
        pw *= 2;
    }
    ExactResults results;
    results.hi = (sum + pw) - bignum(1);
    if (sum < pw) {
        results.lo = bignum(0);
    } else {
        results.lo = (sum - pw) + bignum(1);
    }
    return results;
}
