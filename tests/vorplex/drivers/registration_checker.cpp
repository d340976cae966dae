// A checker on the command line <input> <output> <answer> [<result> [-appes]]: the input holds a
// count n, the output and the answer one integer each. Reports "ok <n> numbers" when the two
// integers agree and "wrong answer expected <a>, found <b>" when they differ, with the exit codes
// and result files of the library's verdicts. --help shows the name "checker for 5 numbers".
#include <vorplex>

int main(int argc, char* argv[]) {
    setName("checker for %d numbers", 5);
    registerCheckerArgs(argc, argv);
    const int n = inputStream.readInt();
    const long long expected = answerStream.readLong();
    const long long found = outputStream.readLong();
    if (found != expected) quitf(WrongAnswer, "expected %lld, found %lld", expected, found);
    quitf(Ok, "%d numbers", n);
}
