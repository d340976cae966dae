// A checker for a problem whose answer is one 64-bit integer.
//
//   checker <input-file> <output-file> <answer-file> [<result-file> [-appes]]
//
// Exit codes: 0 ok, 1 wrong answer, 2 presentation error (no integer, or more output after
// it), 3 the jury's files or the command line are broken.
#include <vorplex>

int main(int argc, char* argv[]) {
    setName("one 64-bit integer, compared exactly");
    registerCheckerArgs(argc, argv);

    // The jury's answer first: a broken answer file is the jury's failure, whatever the
    // contestant wrote.
    const long long expected = answerStream.readLong();
    const long long found = outputStream.readLong();

    if (found != expected) quitf(WrongAnswer, "expected %lld, found %lld", expected, found);
    // Ok also checks that nothing but white space follows in the output file.
    quitf(Ok, "the answer is %lld", found);
}
