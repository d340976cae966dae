// Accepts an output equal to the answer's one integer.
#include <vorplex>

int main(int argc, char* argv[]) {
    registerCheckerArgs(argc, argv);
    const long long expected = answerStream.readLong();
    const long long found = outputStream.readLong();
    if (found != expected) quitf(WrongAnswer, "expected %lld, found %lld", expected, found);
    quitf(Ok, "the answer is %lld", found);
}
