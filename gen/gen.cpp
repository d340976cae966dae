// gen: writes the test files of the problem orvels, reproducibly.
//
// Usage: gen <first-test> <small-set> <large-set> [anything...]
//   Each of the three numbers is read as atoi reads it (a text without leading digits is 0).
//   A nonzero <small-set> writes the five small tests, a nonzero <large-set> the five large ones,
//   numbered consecutively from <first-test>, small set first. Every argument, also any beyond
//   the third, seeds the random source, so one command line always gives byte-identical files.
// Writes: one file per test in the current directory, named by its number in decimal with no
//   extension ("1", "12", "-3"), replacing any file of that name; line 1 the count k, line 2 the
//   k values separated by single blanks. Every value of a test is drawn before its file opens.
// Exit codes: 0 when the chosen sets are written; 3 ("FAIL ..." on standard output) for fewer
//   than three arguments (nothing is written) or a test file that cannot be created or written.
// Never reads a file, never draws from anything but the library's seeded source.
#include <vorplex>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int testsPerSet = 5;

// The counts k of each set, in the order the tests are drawn and written.
constexpr int smallSizes[testsPerSet] = {3, 5, 8, 9, 10};
constexpr int largeSizes[testsPerSet] = {40, 50, 100, 500, 1000};

// The values each test draws from; the last test of a set is constant (all 0, all 1000), which
// still consumes one generator step per value.
struct ValueRange {
    int maxValue;
    int minValue;
};
constexpr ValueRange smallRanges[testsPerSet] = {{10, 0}, {10, 0}, {10, 0}, {10, 0}, {0, 0}};
constexpr ValueRange largeRanges[testsPerSet] = {
    {1000, 0}, {1000, 0}, {1000, 0}, {1000, 0}, {1000, 1000}};

// Number of the next file to write. Counted in 64 bits, so that a first number near the top of
// the int range still numbers its files consecutively instead of overflowing.
long long nextTestNumber = 0;

// atoi's reading (leading white space, optional sign, digits), with a value outside int clamped
// to its nearest end: atoi leaves that case undefined.
int readNumber(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void writeTest(int count, const std::vector<int>& values) {
    const std::string name = std::to_string(nextTestNumber);
    ++nextTestNumber;
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) quit(Fail, "Can not create test file " + name);
    std::fprintf(file, "%d\n", count);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) std::fputc(' ', file);
        std::fprintf(file, "%d", values[i]);
    }
    std::fputc('\n', file);
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) quit(Fail, "Can not write test file " + name);
}

void generateTest(int count, int maxValue, int minValue) {
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int& value : values) value = rnd.next(minValue, maxValue);
    writeTest(count, values);
}

void generateSet(const int (&sizes)[testsPerSet], const ValueRange (&ranges)[testsPerSet]) {
    for (int i = 0; i < testsPerSet; ++i)
        generateTest(sizes[i], ranges[i].maxValue, ranges[i].minValue);
}

}  // namespace

int main(int argc, char* argv[]) {
    registerGen(argc, argv);
    if (argc < 4) quit(Fail, "Usage: gen <first-test> <small-set> <large-set>");
    const int firstTestNumber = readNumber(argv[1]);
    const int small = readNumber(argv[2]);
    const int large = readNumber(argv[3]);

    nextTestNumber = firstTestNumber;
    if (small != 0) generateSet(smallSizes, smallRanges);
    if (large != 0) generateSet(largeSizes, largeRanges);
    return 0;
}
