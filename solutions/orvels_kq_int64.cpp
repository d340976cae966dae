// orvels_kq_int64: the problem orvels solved in signed 64-bit integers that wrap on overflow.
//
// Reads orvels.in and writes orvels.out as the reference solution does (k, then k values in
// any line layout; two lines, lo then hi), but computes sum = 2W and pw = 2^k in 64-bit two's
// complement, wrapping silently, and writes the wrapped values in decimal, with a minus sign
// when negative; lo is 0 where pw is above sum. The results are the reference ones while every
// value fits (always for k <= 52). Takes no arguments and writes nothing else.
//
// Exit status: 0 once both lines are written; 1 if orvels.out could not be written. Input
// outside 1 <= k <= 1000 and 0 <= a[i] <= 1000 -- or that cannot be read at all -- fails an
// assertion: the report goes to standard error naming orvels_kq_int64.cpp, line 25 (k) or 28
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
#line 25 "orvels_kq_int64.cpp"
    assert(k >= 1 && k <= kmax);
    for (int i = 0; i < k; ++i) {
        a[i] = readValue();
        assert(a[i] >= 0 && a[i] <= amax);
    }
    const auto results = solveFixedWidth<std::int64_t>(a, k, LowerEnd::RaisedToZero);
    writeLine(results.lo);
    writeLine(results.hi);
    return finish();
}
