// orvels_kq: the reference solution of the problem orvels, exact at every size.
//
// Reads orvels.in in the current directory: k, then k values a[0..k-1], decimal tokens in any
// line layout; whatever follows the k-th value is never read. Writes orvels.out: two lines,
// lo = max(0, 2W - (2^k - 1)) and hi = 2W + (2^k - 1) with W = sum of a[i] * 2^i, in decimal.
// Takes no arguments and writes nothing else.
//
// Exit status: 0 once both lines are written; 1 if orvels.out could not be written. Input
// outside 1 <= k <= 1000 and 0 <= a[i] <= 1000 -- or that cannot be read at all -- fails an
// assertion: the report goes to standard error naming orvels_kq.cpp, line 200 (k) or 203
// (a[i]), the process aborts and orvels.out is left empty. The assertions stay active in every
// build type. Catches no exceptions.

// The checks are part of the program's contract, so a release build must not drop them.
#undef NDEBUG
#include <cassert>

#include "exact_solution.hpp"
#include "solution_io.hpp"

int main() {
    openProblemFiles();
    int a[kmax] = {};
    const int k = readValue();
    // The reports name this source and these lines whatever the layout above.
#line 200 "orvels_kq.cpp"
    assert(k >= 1 && k <= kmax);
    for (int i = 0; i < k; ++i) {
        a[i] = readValue();
        assert(a[i] >= 0 && a[i] <= amax);
    }
    const ExactResults results = solveExactly(a, k);
    writeLine(results.lo);
    writeLine(results.hi);
    return finish();
}
