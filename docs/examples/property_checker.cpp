// A checker for a problem with many correct answers: given n values and a sum s, print two
// positions i != j (1-based) with a[i] + a[j] = s, or -1 when there are none. Any such pair is
// accepted, so the contestant's pair is checked against the test, not compared with the jury's.
//
//   property_checker <input-file> <output-file> <answer-file> [<result-file> [-appes]]
//
// Test: "n s" on the first line, the n values on the second. Answer: "-1" or one pair.
// Exit codes: 0 ok, 1 wrong answer (a pair that does not add up, or -1 where the jury has a
// pair), 2 presentation error, 3 the jury's files are broken or the contestant found a pair
// the jury missed.
#include <vorplex>

#include <string>
#include <vector>

namespace {

struct Test {
    int n;
    long long sum;
    std::vector<long long> values;
};

Test readTest() {
    Test test;
    test.n = inputStream.readInt(2, 200000, "n");
    // Bounds that keep every sum of two values inside 64 bits.
    test.sum = inputStream.readLong(-2000000000, 2000000000, "s");
    for (int i = 0; i < test.n; ++i)
        test.values.push_back(inputStream.readLong(-1000000000, 1000000000, "a[i]"));
    return test;
}

// Reads one answer from the stream and checks it against the test; returns whether it is a
// pair. A broken answer is reported on the stream it came from: on outputStream it is the
// contestant's wrong answer, on answerStream it becomes Fail, so one function serves both.
bool readAnswer(InStream& stream, const Test& test) {
    const int i = stream.readInt(-1, test.n, "i");
    if (i == -1) return false;
    if (i == 0) stream.quit(WrongAnswer, "position 0: positions start at 1");
    const int j = stream.readInt(1, test.n, "j");
    if (i == j) stream.quit(WrongAnswer, "the two positions are the same, " + std::to_string(i));
    const long long total = test.values[i - 1] + test.values[j - 1];
    if (total != test.sum) {
        stream.quit(WrongAnswer, "a[" + std::to_string(i) + "] + a[" + std::to_string(j) + "] = " +
                                     std::to_string(total) + ", not " + std::to_string(test.sum));
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    setName("a pair of positions whose values add up to s, or -1");
    registerCheckerArgs(argc, argv);

    const Test test = readTest();
    const bool juryHasPair = readAnswer(answerStream, test);
    const bool contestantHasPair = readAnswer(outputStream, test);

    if (juryHasPair && !contestantHasPair) quit(WrongAnswer, "answered -1, but a pair exists");
    if (!juryHasPair && contestantHasPair)
        quit(Fail, "the contestant found a pair, the jury did not");
    quit(Ok, contestantHasPair ? "a correct pair" : "no pair, as the jury says");
}
