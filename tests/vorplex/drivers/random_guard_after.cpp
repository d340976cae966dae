// A generator that includes the standard headers after the library's and then calls the
// standard generator anyway: "rand" calls rand(), anything else calls srand(). Either call must
// end the run with the guard's "FAIL ..." line and exit code 3; the rest never runs.
#include <vorplex>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdlib.h>
#if __has_include(<bits/stdc++.h>)
#include <bits/stdc++.h>
#endif

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char* argv[]) {
    registerGen(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "rand") == 0) {
        std::printf("%d\n", rand() % 10);
    } else {
        srand(static_cast<unsigned>(std::time(nullptr)));
    }
    std::puts("the guard returned");
    return 0;
}
