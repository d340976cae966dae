// A validator for tests made of a count n in [1, 100000] on the first line and n integers in
// [-10^9, 10^9] separated by single spaces on the second, with nothing after the last line end.
//
//   validator < test
//
// Exit codes: 0 when the test is valid (nothing is written), 3 with "FAIL <reason> (stdin)".
#include <vorplex>

#include <string>

int main() {
    registerValidation();  // standard input, strict: nothing is skipped for us

    const int n = inputStream.readInt(1, 100000, "n");
    inputStream.expectLineEnd();
    for (int i = 0; i < n; ++i) {
        if (i > 0) inputStream.expectSpace();
        inputStream.readInt(-1000000000, 1000000000, "a[" + std::to_string(i) + "]");
    }
    inputStream.expectLineEnd();
    inputStream.expectFileEnd();
    return 0;
}
