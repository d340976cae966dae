// Compiles the pattern given as the first argument, then writes as many strings drawn from it as
// the second argument says (none without one), one per line. rnd is seeded from the whole
// command line. Exit code 0; an Illegal pattern or a pattern that cannot generate ends the run
// inside the library with "FAIL ..." and exit code 3.
#include <vorplex>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    registerGen(argc, argv);
    const pattern compiled(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    for (int k = 0; k < count; ++k) std::printf("%s\n", compiled.next(rnd).c_str());
    return 0;
}
