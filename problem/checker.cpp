// checker: judges one contestant output of the problem orvels.
//
// Command line: <input-file> <output-file> <answer-file> [<result-file> [-appes]].
// The answer file holds the jury's two numbers; the output file must hold the contestant's two
// numbers, each a canonical non-negative decimal integer of any length, and nothing else but
// white space. Numbers are compared as text, which is exact for canonical integers of any size.
//
// Exit codes: 0 ok; 1 wrong answer (the message names the number that differs and quotes both
// values, long ones abbreviated); 2 presentation error (a token that is not such a number, a
// missing token, or anything after the two numbers); 3 a broken answer file or command line.
// It never writes anything but the verdict line and the optional result file.
#include <vorplex>

#include <string>

namespace {

// No sign, no leading zero. The repetition is unbounded on purpose: an answer has up to 305
// digits, and a longer well-formed number is a wrong answer, not a format error.
const char* const canonicalNumber = "0|[1-9][0-9]*";

const char* const numberNames[2] = {"first", "second"};

// Long values are cut to their first 30 and last 31 digits, as the library's own messages do;
// the length tells apart two values that differ only in the part left out.
std::string abbreviated(const std::string& value) {
    if (value.size() <= 64) return value;
    return value.substr(0, 30) + "..." + value.substr(value.size() - 31) + " (" + std::to_string(value.size()) +
           " digits)";
}

}  // namespace

int main(int argc, char* argv[]) {
    setName("orvels: the two ends of the range, compared exactly");
    registerCheckerArgs(argc, argv);

    std::string expected[2];
    std::string found[2];
    for (int i = 0; i < 2; ++i) expected[i] = answerStream.scanToken(canonicalNumber, numberNames[i]);
    for (int i = 0; i < 2; ++i) found[i] = outputStream.scanToken(canonicalNumber, numberNames[i]);

    for (int i = 0; i < 2; ++i) {
        if (found[i] != expected[i]) {
            quitf(WrongAnswer, "%s number differs: expected %s, found %s", numberNames[i],
                  abbreviated(expected[i]).c_str(), abbreviated(found[i]).c_str());
        }
    }
    quitf(Ok, "both numbers match: %s %s", abbreviated(expected[0]).c_str(), abbreviated(expected[1]).c_str());
}
