// The checker of registration_checker, registered through registerCheckerFiles with its own
// arguments (at most five) passed on as the file names and switches.
#include <vorplex>

int main(int argc, char* argv[]) {
    char** a = argv + 1;
    switch (argc - 1) {
        case 2:
            registerCheckerFiles(2, a[0], a[1]);
            break;
        case 3:
            registerCheckerFiles(3, a[0], a[1], a[2]);
            break;
        case 4:
            registerCheckerFiles(4, a[0], a[1], a[2], a[3]);
            break;
        case 5:
            registerCheckerFiles(5, a[0], a[1], a[2], a[3], a[4]);
            break;
        default:
            return 2;
    }
    const long long expected = answerStream.readLong();
    const long long found = outputStream.readLong();
    if (found != expected) quitf(WrongAnswer, "expected %lld, found %lld", expected, found);
    quit(Ok, "same number");
}
