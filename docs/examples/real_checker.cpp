// A checker for answers of n real numbers, where n is the first number of the test. Each number
// of the contestant is accepted within an absolute or a relative error of 10^-6 of the jury's.
//
//   real_checker <input-file> <output-file> <answer-file> [<result-file> [-appes]]
//
// Exit codes: 0 ok, 1 wrong answer (a number too far off), 2 presentation error (a number
// missing or malformed, or more output after the last), 3 the jury's files are broken.
#include <vorplex>

namespace {

constexpr double maxError = 1e-6;

}  // namespace

int main(int argc, char* argv[]) {
    setName("n real numbers, each within an absolute or relative error of 1e-6");
    registerCheckerArgs(argc, argv);

    const int n = inputStream.readInt(1, 1000000, "n");
    double worst = 0;
    for (int i = 1; i <= n; ++i) {
        const double expected = answerStream.readDouble();
        const double found = outputStream.readDouble();
        // withinPrecision is false for a NaN or an infinity in place of a finite answer.
        // Ten digits in the message: six, as toText writes, could show both numbers alike.
        if (!withinPrecision(expected, found, maxError)) {
            quitf(WrongAnswer, "number %d: expected %.10g, found %.10g, error %.3g", i, expected,
                  found, precisionError(expected, found));
        }
        if (precisionError(expected, found) > worst) worst = precisionError(expected, found);
    }
    quitf(Ok, "%d numbers, largest error %.3g", n, worst);
}
