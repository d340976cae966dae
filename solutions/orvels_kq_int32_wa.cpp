// orvels_kq_int32_wa: a deliberately wrong solution of the problem orvels, in signed 32-bit
// integers that wrap on overflow and with a lower end that is never raised to 0.
//
// Reads orvels.in and writes orvels.out as the reference solution does (k, then k values in
// any line layout; two lines, lo then hi), computes as orvels_kq_int32 does, but writes
// lo = sum - pw + 1 in every case: negative wherever the reference writes 0. Values are written
// in decimal, with a minus sign when negative. Takes no arguments and writes nothing else.
//
// Exit status: 0 once both lines are written; 1 if orvels.out could not be written. Input
// outside 1 <= k <= 1000 and 0 <= a[i] <= 1000 -- or that cannot be read at all -- fails an
// assertion: the report goes to standard error naming orvels_kq_int32_wa.cpp, line 25 (k) or 28
// (a[i]), the process aborts and orvels.out is left empty. The assertions stay active in every
// build type.

// The checks are part of the program's contract, so a release build must not drop them.
#undef NDEBUG
#include <cassert>

#include <cstdint>

#include "fixed_width.hpp"
#include "solution_io.hpp"

int main() {
    openProblemFiles();
    int a[kmax] = {};
    const int k = readValue();
    // The reports name this source and these lines whatever the layout above.
#line 25 "orvels_kq_int32_wa.cpp"
    assert(k >= 1 && k <= kmax);
    for (int i = 0; i < k; ++i) {
        a[i] = readValue();
        assert(a[i] >= 0 && a[i] <= amax);
    }
    const auto results = solveFixedWidth<std::int32_t>(a, k, LowerEnd::AsComputed);
    writeLine(results.lo);
    writeLine(results.hi);
    return finish();
}
