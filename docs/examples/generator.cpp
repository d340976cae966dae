// A generator writing one test for the validator example to standard output: the count n, then
// n values drawn uniformly from [-max, max].
//
//   generator <n> <max> [anything else, to draw another test]
//
// Every argument seeds the random source, so one command line always writes the same bytes.
// Exit codes: 0, or 3 with "FAIL <reason>" when an argument is out of range.
#include <vorplex>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    registerGen(argc, argv);
    ensuref(argc >= 3, "usage: generator <n> <max>");
    const int n = std::atoi(argv[1]);
    const int max = std::atoi(argv[2]);
    ensuref(n >= 1 && n <= 100000, "n = %d is out of [1, 100000]", n);
    ensuref(max >= 0 && max <= 1000000000, "max = %d is out of [0, 10^9]", max);

    std::printf("%d\n", n);
    for (int i = 0; i < n; ++i) {
        if (i > 0) std::putchar(' ');
        std::printf("%d", rnd.next(-max, max));
    }
    std::putchar('\n');
    return 0;
}
