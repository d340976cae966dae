// A token-compare checker as the documentation teaches one: every token of the answer file must
// stand in the same place in the output file, and nothing may follow.
//
//   token_compare <input-file> <output-file> <answer-file> [<result-file> [-appes]]
//
// Exit codes: 0 "ok <n> tokens", 1 the first token that differs, 2 presentation error (a missing
// token, extra output), 3 a jury file that cannot be opened or read, or a bad command line.
#include <vorplex>

#include <string>

int main(int argc, char* argv[]) {
    registerCheckerArgs(argc, argv);
    int count = 0;
    while (!answerStream.atFileEndAfterBlanks()) {
        const std::string expected = answerStream.scanToken();
        const std::string found = outputStream.scanToken();
        ++count;
        if (found != expected)
            quitf(WrongAnswer, "token %d differs: expected %s, found %s", count, expected.c_str(),
                  found.c_str());
    }
    quitf(Ok, "%d tokens", count);
}
