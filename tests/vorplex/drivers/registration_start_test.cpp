// A generator that, for each argument t in order, sends its standard output to the test file t
// with startTest(t) and writes the line "test <t>" there; the argument "fail" instead ends the
// run with ensuref's Fail. Exit code 0; a test file that cannot be created ends the run with
// "FAIL ..." on the console (standard output before the first test file, standard error after
// it) and exit code 3.
#include <vorplex>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    registerGen(argc, argv);
    for (int i = 1; i < argc; ++i) {
        ensuref(std::strcmp(argv[i], "fail") != 0, "gave up after %d tests", i - 1);
        const int test = std::atoi(argv[i]);
        startTest(test);
        std::printf("test %d\n", test);
    }
    return 0;
}
