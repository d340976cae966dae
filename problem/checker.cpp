// checker: judges one contestant output of the problem orvels.
//
// The answer file holds the jury's two numbers; the contestant's output must hold two numbers,
// each a canonical non-negative decimal integer of any length, and nothing else but white space.
// Numbers are compared as text, which is exact for canonical integers of any size.
//
// Verdicts: ok; wrong answer (the message names the number that differs and quotes both values,
// long ones abbreviated, with the first differing digit when the cut hides it); presentation
// error (a token that is not such a number, a missing token, or anything after the two numbers);
// failure (a broken answer file or command line). The source is the same for both protocols the
// library speaks, and the one the program is built with decides how a verdict reaches the judge:
//
//   ejudge, the default: checker <input-file> <output-file> <answer-file> [<result-file> [-appes]]
//     exits with 0, 1, 2 or 3 for the four verdicts in that order, and writes the verdict line on
//     standard output, or the message into the result file.
//   ICPC, with VORPLEX_PROTOCOL_ICPC defined: checker <input> <answer> <feedback-dir> < output
//     exits with 42 for ok, 43 for a wrong answer or a presentation error and 3 for a failure,
//     and writes the verdict line on standard output and into <feedback-dir>judgemessage.txt.
//
// It writes nothing else.
#include <vorplex>

#include <cstddef>
#include <string>

namespace {

// No sign, no leading zero. The repetition is unbounded on purpose: an answer has up to 305
// digits, and a longer well-formed number is a wrong answer, not a format error.
const char* const canonicalNumber = "0|[1-9][0-9]*";

const char* const numberNames[2] = {"first", "second"};

const std::size_t shownHead = 30;
const std::size_t shownTail = 31;
const std::size_t longestShownInFull = 64;

// Long values are cut to their first 30 and last 31 digits, as the library's own messages do.
std::string abbreviated(const std::string& value) {
    if (value.size() <= longestShownInFull) return value;
    return value.substr(0, shownHead) + "..." + value.substr(value.size() - shownTail) + " (" +
           std::to_string(value.size()) + " digits)";
}

// Canonical numbers of different lengths are told apart by their digit counts; two of the same
// length that first differ in the part left out would read the same, so the message then also
// says where they part and with which digits.
std::string hiddenDifference(const std::string& expected, const std::string& found) {
    if (expected.size() != found.size() || expected.size() <= longestShownInFull) return "";
    std::size_t at = 0;
    while (at < expected.size() && expected[at] == found[at]) ++at;
    if (at < shownHead || at >= expected.size() - shownTail) return "";
    return ", first difference at digit " + std::to_string(at + 1) + ": expected " + expected[at] +
           ", found " + found[at];
}

}  // namespace

int main(int argc, char* argv[]) {
    setName("orvels: the two ends of the range, compared exactly");
    registerCheckerArgs(argc, argv);

    std::string expected[2];
    std::string found[2];
    for (int i = 0; i < 2; ++i)
        expected[i] = answerStream.scanToken(canonicalNumber, numberNames[i]);
    for (int i = 0; i < 2; ++i) found[i] = outputStream.scanToken(canonicalNumber, numberNames[i]);

    for (int i = 0; i < 2; ++i) {
        if (found[i] != expected[i]) {
            quitf(WrongAnswer, "%s number differs: expected %s, found %s%s", numberNames[i],
                  abbreviated(expected[i]).c_str(), abbreviated(found[i]).c_str(),
                  hiddenDifference(expected[i], found[i]).c_str());
        }
    }
    quitf(Ok, "both numbers match: %s %s", abbreviated(expected[0]).c_str(),
          abbreviated(expected[1]).c_str());
}
