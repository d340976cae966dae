// An interactor that answers every line the submission writes with the line's length, until the
// line "end"; for lines that reach it in pieces, or longer than the stream's buffer, and for a
// submission that stops in the middle.
//
//   interaction_lines <input-file> <output-file> [<answer-file>]
//
// Exit codes: 0 "ok <n> lines" after "end", 1 the submission's output ended first.
#include <cstdio>
#include <string>

#include <vorplex>

int main(int argc, char* argv[]) {
    registerInteraction(argc, argv);
    for (int count = 0;; ++count) {
        const std::string line = outputStream.readLine();
        if (line == "end") quitf(Ok, "%d lines", count);
        std::printf("%zu\n", line.size());
        std::fflush(stdout);
    }
}
