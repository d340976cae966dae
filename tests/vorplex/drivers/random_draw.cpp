// A generator that draws as its arguments say, without registerGen: each argument is one
// operation, and every result goes to standard output on its own line.
//   state          the state of rnd in hexadecimal
//   advance        one step
//   next:N         rnd.next(N)
//   range:A:B      rnd.next(A, B)
// Exit code 0 after the last operation; a misuse of the random source ends the run inside the
// library with "FAIL ..." and exit code 3, after the lines already printed.
#include <vorplex>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* op = argv[i];
        if (std::strcmp(op, "state") == 0) {
            std::printf("%" PRIx64 "\n", rnd.state);
        } else if (std::strcmp(op, "advance") == 0) {
            std::printf("%" PRId64 "\n", rnd.advance());
        } else if (std::strncmp(op, "next:", 5) == 0) {
            std::printf("%d\n", rnd.next(std::atoi(op + 5)));
        } else if (std::strncmp(op, "range:", 6) == 0) {
            char* rest = nullptr;
            const int a = static_cast<int>(std::strtol(op + 6, &rest, 10));
            const int b = std::atoi(rest + 1);
            std::printf("%d\n", rnd.next(a, b));
        } else {
            std::printf("unknown operation %s\n", op);
            return 1;
        }
    }
    return 0;
}
