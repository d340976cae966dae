// The same as random_guard_after, with the standard headers included before the library's:
// "rand" calls rand(), anything else calls srand(); both must end with the guard's "FAIL ..."
// line and exit code 3.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdlib.h>

#include <vorplex>

int main(int argc, char* argv[]) {
    registerGen(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "rand") == 0) {
        const int value = rand();
        std::printf("%d\n", value);
    } else {
        srand(42);
    }
    std::puts("the guard returned");
    return 0;
}
