// icpc_group_validator: the problem's test format with a test group's own bound on k, passed
// as the package's input_validator_flags pass it ("-max_k 10"), for the ICPC format's judges.
//
// Reads one test from standard input strictly: k in [1, max_k] on the first line (max_k 1000
// without the flag), then k values in [0, 1000] separated by single spaces. Exit codes: 42 when
// the test is valid, 43 with "FAIL <message>" on standard output for a refused test or flag.
#define VORPLEX_PROTOCOL_ICPC
#include <vorplex>

#include <string>

int main(int argc, char* argv[]) {
    registerValidation(argc, argv);
    const int maxK = opt<int>("max_k", 1000);

    const int k = inputStream.readInt(1, maxK, "k");
    inputStream.expectLineEnd();
    for (int i = 0; i < k; ++i) {
        if (i > 0) inputStream.expectSpace();
        inputStream.readInt(0, 1000, "a[" + std::to_string(i) + "]");
    }
    inputStream.expectLineEnd();
    inputStream.expectFileEnd();
    return 0;
}
