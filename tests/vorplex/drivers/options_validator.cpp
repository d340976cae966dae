// A validator that serves several test groups: one line holding n, with 1 <= n <= the flag
// -max_n (100 when the flag is not given); a flag -even true also demands an even n.
#include <vorplex>

int main(int argc, char* argv[]) {
    registerValidation(argc, argv);
    const int maxN = opt<int>("max_n", 100);
    const bool even = opt<bool>("even", false);
    const int n = inputStream.readInt(1, maxN, "n");
    inputStream.expectLineEnd();
    inputStream.expectFileEnd();
    ensuref(!even || n % 2 == 0, "n = %d is odd, but -even is set", n);
    return 0;
}
