// A validator for tests of several cases: the number of cases t in [1, 10^4] on the first line,
// then each case as a line "n name" (n in [1, 2*10^5], name of 1 to 10 lower-case letters) and a
// line of n integers in [1, 10^9] separated by single spaces. The n of all cases add up to at
// most 2*10^5, and nothing follows the last line end.
//
//   multi_validator < test
//
// Exit codes: 0 when the test is valid (nothing is written), 3 with "FAIL <reason> (stdin)".
#include <vorplex>

#include <string>

namespace {

constexpr int maxTotalN = 200000;

}  // namespace

int main() {
    registerValidation();

    const int t = inputStream.readInt(1, 10000, "t");
    inputStream.expectLineEnd();
    int totalN = 0;
    for (int c = 1; c <= t; ++c) {
        // Naming each value with its case makes the message point at the broken one. Reading n
        // within what is left of the total checks the sum as the values come.
        const std::string where = "case " + std::to_string(c);
        const int n = inputStream.readInt(1, maxTotalN - totalN, "n of " + where);
        totalN += n;
        inputStream.expectSpace();
        inputStream.scanToken("[a-z]{1,10}", "name of " + where);
        inputStream.expectLineEnd();
        for (int i = 0; i < n; ++i) {
            if (i > 0) inputStream.expectSpace();
            inputStream.readInt(1, 1000000000, "a[" + std::to_string(i) + "] of " + where);
        }
        inputStream.expectLineEnd();
    }
    inputStream.expectFileEnd();
    return 0;
}
