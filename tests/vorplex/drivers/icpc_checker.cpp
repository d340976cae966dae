// A checker of the ICPC problem package format: <input> <answer> <feedback-dir>, the output on
// standard input. The output's one integer against the answer's: equal is accepted, one less is
// partially correct (30), anything else wrong. The input file is not read.
#define VORPLEX_PROTOCOL_ICPC
#include <vorplex>

int main(int argc, char* argv[]) {
    registerCheckerArgs(argc, argv);
    const long long expected = answerStream.readLong();
    const long long found = outputStream.readLong();
    if (found == expected) quitf(Ok, "the answer is %lld", found);
    if (found == expected - 1) quitf(_pc(30), "one less than %lld", expected);
    quitf(WrongAnswer, "expected %lld, found %lld", expected, found);
}
