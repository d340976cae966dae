// validator: accepts exactly the tests of the problem orvels.
//
// Reads one test from standard input, strictly: the count k in [1, 1000] alone on the first
// line, then k values in [0, 1000] separated by single spaces on the second, each line ended by
// the platform's text line end, then the end of the file. Nothing is skipped, so a leading
// zero, a plus sign, a doubled or trailing space, a CR before the line end, a missing final
// line end and a missing or extra value are all refused.
//
// A valid test writes nothing; a refused one writes the library's "FAIL <message> (stdin)" line
// on standard output. The exit codes are those of the protocol the program is built with: 0 for
// valid and 3 for refused with ejudge's, the default; 42 and 43 with the ICPC one
// (VORPLEX_PROTOCOL_ICPC defined), whose judges may pass flags, which it ignores. It never reads
// a file or writes one.
#include <vorplex>

#include <string>

namespace {

constexpr int kMax = 1000;
constexpr int valueMax = 1000;

}  // namespace

int main() {
    registerValidation();

    const int k = inputStream.readInt(1, kMax, "k");
    inputStream.expectLineEnd();

    for (int i = 0; i < k; ++i) {
        if (i > 0) inputStream.expectSpace();
        inputStream.readInt(0, valueMax, "a[" + std::to_string(i) + "]");
    }
    inputStream.expectLineEnd();
    inputStream.expectFileEnd();
    return 0;
}
