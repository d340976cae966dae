// A validator for a test of the shape "n" on the first line (1 to 10) and n integers 0 to 100 on
// the second, separated by single spaces, each line ended by the platform's line end. Writes
// nothing and exits with 0 on a valid test; otherwise the library reports "FAIL ... (stdin)" and
// the exit code is 3.
#include <vorplex>

int main() {
    registerValidation();
    const int n = inputStream.readInt(1, 10, "n");
    inputStream.expectLineEnd();
    for (int i = 0; i < n; ++i) {
        if (i > 0) inputStream.expectSpace();
        inputStream.readInt(0, 100, "a_i");
    }
    inputStream.expectLineEnd();
    inputStream.expectFileEnd();
    return 0;
}
