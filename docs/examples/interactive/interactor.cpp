// Guess the number: the interactor. The test holds n, the secret number x (1 <= x <= n) and the
// most questions q the submission may ask. The submission is told n on a line of its own, then
// asks "? y" and hears "<" when x is smaller than y, ">" when it is greater and "=" when y is x,
// each on its own line; it ends with "! y", which must name x, and asks at most q questions.
//
// The same source serves both judges: built as it is, it is ejudge's interactor_cmd (interactor
// <input> <output> [<answer>]; the number of questions asked goes to <output> for the checker);
// with -DVORPLEX_PROTOCOL_ICPC it is the output validator of an interactive ICPC problem.
#include <cstdio>

#include <vorplex>

int main(int argc, char* argv[]) {
    registerInteraction(argc, argv);
    const int n = inputStream.readInt(1, 1000000000, "n");
    const int secret = inputStream.readInt(1, n, "x");
    const int maxQuestions = inputStream.readInt(0, 100, "q");

    // The submission waits for each message: every one is flushed as it is written.
    std::printf("%d\n", n);
    std::fflush(stdout);
    for (int asked = 0;;) {
        // One byte decides the request, so a submission that writes junk is refused at once, and
        // one that has ended its output is a wrong answer that says so.
        outputStream.skipWhitespace();
        const bool answers = outputStream.peekChar() == '!';
        outputStream.expectChar(answers ? '!' : '?');
        outputStream.expectSpace();
        const int guess = outputStream.readInt(1, n, "y");
        if (answers) {
            std::fprintf(outputForChecker, "%d\n", asked);
            if (guess != secret) quitf(WrongAnswer, "answered %d, the number is %d", guess, secret);
            quitf(Ok, "found %d with %d questions", secret, asked);
        }
        if (++asked > maxQuestions) quitf(WrongAnswer, "more than %d questions", maxQuestions);
        std::puts(secret < guess ? "<" : secret > guess ? ">" : "=");
        std::fflush(stdout);
    }
}
