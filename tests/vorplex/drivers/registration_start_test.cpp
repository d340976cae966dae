// A generator that, for each argument t in order, sends its standard output to the test file t
// with startTest(t) and writes the line "test <t>" there. Exit code 0; a test file that cannot be
// created ends the run with "FAIL ..." on the standard output in use and exit code 3.
#include <vorplex>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    registerGen(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const int test = std::atoi(argv[i]);
        startTest(test);
        std::printf("test %d\n", test);
    }
    return 0;
}
