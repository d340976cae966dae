// Numbers as message text, the two real comparisons of checkers, and the readers of tokens,
// integers, reals and expected bytes on small files, with the verdict each refusal ends in.
#include <gtest/gtest.h>

#include <vorplex>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using namespace std::string_literals;

constexpr double inf = std::numeric_limits<double>::infinity();
// Declared inside the unnamed namespace, this name hides the C library's function of the same name
// for the unqualified uses below. A NaN compares unequal to itself, so the tables never compare it
// directly: they compare its text, or the bool that withinPrecision returns.
const double nan = std::nan("");

TEST(TokensText, IntegersInPlainDecimal) {
    // The lowest int has no positive counterpart in the same type, so a conversion that negated
    // the value before writing its digits would overflow here; LLONG_MIN below does the same for
    // 64 bits.
    EXPECT_EQ(toText(INT_MIN), "-2147483648");
    EXPECT_EQ(toText(INT_MAX), "2147483647");
    EXPECT_EQ(toText(0), "0");
    // The L suffix brings in the type long, so that int, long and long long arguments are all
    // tried in this test.
    EXPECT_EQ(toText(-7L), "-7");
    EXPECT_EQ(toText(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(toText(LLONG_MAX), "9223372036854775807");
}

TEST(TokensText, RealsWithSixSignificantDigits) {
    // Rounding to six digits comes first and then picks the notation. 999999.5 rounds up to
    // 1000000, whose exponent 6 is no longer below the six digits, so it is written 1e+06, while
    // 123456 with exponent 5 stays plain. At the small end 0.0001 has exponent -4 and stays plain,
    // and 0.00001 with exponent -5 switches. The sign of a negative zero is kept.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {1234567, "1.23457e+06"},
        {123456, "123456"},
        {999999.5, "1e+06"},
        {0, "0"},
        {-0.0, "-0"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-1.5, "-1.5"},
        {1e100, "1e+100"},
        {-DBL_MAX, "-1.79769e+308"},
        {4.9e-324, "4.94066e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(toText(c.value), c.text) << c.text;
}

// The default output stream writes a double as printf's %g does; the C library is the oracle.
TEST(TokensText, RealsAgreeWithPrintf) {
    // The fixed seed repeats the same values in each run, so a failure can be reproduced. The
    // engine's sequence is set by the standard; the distributions used further down are not, so
    // their values may differ between standard libraries.
    std::mt19937_64 bits(20261221);
    for (int i = 0; i < 100000; ++i) {
        // Taking all 64 bits as a double spreads the values over the whole exponent range,
        // subnormals, infinities and both signs included, which a uniform distribution over an
        // interval would hardly touch.
        const std::uint64_t pattern = bits();
        double value;
        // Copying the bytes is the defined way to reinterpret them; reading the integer through a
        // double pointer would break the aliasing rules.
        std::memcpy(&value, &pattern, sizeof value);
        if (value != value) continue;  // the sign printf gives a NaN is its own affair
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        // ASSERT ends the test at the first difference, where EXPECT could print up to 100000 of
        // them. The message gives the bit pattern because six digits of text do not identify the
        // double.
        ASSERT_EQ(toText(value), expected) << "bits " << pattern;
    }
    // Values of ordinary size, where the rounding to six digits decides most of the text.
    std::uniform_real_distribution<double> mantissa(-10, 10);
    // With the mantissa below 10 in size, these exponents give magnitudes under 1e9, on both sides
    // of the two places where the notation changes. A mantissa of 9.876543 gives 987654 with
    // exponent 5 and 9.87654e+06 with exponent 6.
    std::uniform_int_distribution<int> exponent(-8, 8);
    for (int i = 0; i < 100000; ++i) {
        // The language leaves open which of the two draws happens first, so the values may differ
        // between compilers. The check does not depend on it, since toText and snprintf get the
        // same value.
        const double value = mantissa(bits) * std::pow(10.0, exponent(bits));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        ASSERT_EQ(toText(value), expected) << expected;
    }
}

TEST(TokensPrecision, WithinPrecision) {
    // A result passes when either its absolute or its relative error is below maxError. For 1000
    // and 1000.0005 the absolute error 0.0005 is too large, but the relative one is 5e-7 and
    // passes; 1000.002 gives 2e-6 and fails both. Around an expected 0 the relative bounds shrink
    // to nothing, so the absolute test decides alone. In the row 1, 1.5 both errors equal the
    // limit 0.5 exactly, and that is refused.
    const struct {
        double expected, result, maxError;
        bool within;
    } cases[] = {
        {1000, 1000.0005, 1e-6, true},  // relative
        {1000, 1000.002, 1e-6, false},
        {-1000, -1000.0005, 1e-6, true},  // the relative bounds swap for a negative expected value
        {-1000, -999.998, 1e-6, false},
        {0, 1e-7, 1e-6, true},  // absolute
        {0, -1e-7, 1e-6, true},
        {0, 1e-6, 1e-6, false},  // both tests are strict
        {1, 1.5, 0.5, false},
        {nan, nan, 1e-6, true},
        {nan, 1, 1e-6, false},
        {1, nan, 1e-6, false},
        {1e101, 1e100 * 1.0000001, 1e-6, true},  // any result above 1e100
        {1e101, 1e100, 1e-6, false},
        {inf, 2e100, 1e-6, true},
        {-1e101, -5e100, 1e-6, true},
        {-1e101, 5e100, 1e-6, false},
        {5, 2e100, 1e-6, false},  // an infinite result against a finite expected value
        {5, -inf, 1e-6, false},
        {1e100, 1e100, 1e-6, true},  // 1e100 itself is still finite
    };
    // EXPECT lets the remaining rows run after a mismatch. The three numbers in the message
    // identify the row, as the rows have no names.
    for (const auto& c : cases) {
        EXPECT_EQ(withinPrecision(c.expected, c.result, c.maxError), c.within)
            << c.expected << " " << c.result << " " << c.maxError;
    }
}

// The relative error is divided by the size of the expected value, the first argument. For 1000
// and 1001 the errors are 1 and 0.001, for 0.5 and 0.75 they are 0.25 and 0.5, and for -200 and
// -198 they are 2 and 0.01; the smaller is returned, never negative. An expected 0 must not lead
// to a division, so 0 and -3 give the absolute 3. EXPECT_DOUBLE_EQ leaves room for a few units of
// rounding, and equal arguments must give exactly 0.
TEST(TokensPrecision, PrecisionErrorIsTheSmallerError) {
    EXPECT_DOUBLE_EQ(precisionError(1000, 1001), 0.001);  // relative is smaller
    EXPECT_DOUBLE_EQ(precisionError(0.5, 0.75), 0.25);    // absolute is smaller
    EXPECT_DOUBLE_EQ(precisionError(-200, -198), 0.01);
    EXPECT_DOUBLE_EQ(precisionError(1e-9, 1), 1 - 1e-9);  // absolute only up to 1e-9
    EXPECT_DOUBLE_EQ(precisionError(0, -3), 3);
    EXPECT_EQ(precisionError(2, 2), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading tables. A row binds one stream to the file case.txt holding the row's bytes (\xNN, \pN;
// for N spaces), or leaves it without a file ("none"), reads it loosely or strictly, and runs
// comma-separated operations on it: token, long, int, double, long[min;max;name], int[...],
// double[...], char:<byte>, charof:<hex> (the byte passed as a char, as a program writes
// expectChar('\xe9')) and space. What it shows is the results separated by blanks and
// "next=<the byte left next, or -1>", or else the verdict line of the refusal; then the exit code.

struct ReadingRow {
    // One of "input", "output", "answer" or "none". It chooses the global stream and with it the
    // verdict: in these tables a refusal on output or none ends with code 2, one on input or
    // answer with code 3.
    const char* stream;
    // Compared with "strict" alone, so any other word reads loosely.
    const char* mode;
    // Split at commas before anything else is looked at, so no operation may contain one; that is
    // why the parts of a range are separated by semicolons.
    const char* operations;
    // Kept in its escaped form and decoded when the file is written. The text itself therefore
    // holds no zero byte, a plain pointer is enough, and failure messages can print it as it
    // stands in the table.
    const char* input;
    // A std::string built from s literals, because some expected messages contain zero bytes. A
    // pointer, or a literal without the suffix, would end at the first of them and the comparison
    // would lose the rest.
    std::string shown;
    int exitCode;
};

// Empty parts are kept: "1;100;" gives "1", "100" and "", and a text without the separator comes
// back as a single part. The ranges rely on this, since an empty third part stands for a parameter
// without a name.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos;
         start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    // The rest after the last separator is added even when it is empty, so the result has one part
    // more than there are separators and is never empty.
    parts.push_back(text.substr(start));
    return parts;
}

// "int[1;100;n]" -> {"1", "100", "n"}
std::vector<std::string> rangeOf(const std::string& operation) {
    // The operation must contain a bracket and end with its closing one; runOperation checks for
    // the opening one before it calls. In the example the bracket is at 3 and the size is 12, so
    // 12 - 3 - 2 = 7 characters are taken from position 4, which is "1;100;n".
    const std::size_t open = operation.find('[');
    return split(operation.substr(open + 1, operation.size() - open - 2), ';');
}

// Seventeen significant digits tell any two different doubles apart, so a reader that is off by
// the last bit is noticed. toText would show 0.1 for the value that appears here as
// 0.10000000000000001.
std::string doubleText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Runs one operation and gives its result as text. When the stream refuses the input, the report
// leaves this function as a ProcessEnd exception and no text is returned, so callers must let that
// pass. The whole-word operations are tested first, then the prefixes.
std::string runOperation(InStream& stream, const std::string& operation) {
    const bool ranged = operation.find('[') != std::string::npos;
    if (operation == "token") return "\"" + stream.scanToken() + "\"";
    if (operation == "space") return std::to_string(stream.expectSpace());
    // rfind with position 0 can match only at the start, which makes it a prefix test. The colon
    // belongs to the prefix and keeps "charof:" from being taken for "char:". The argument here is
    // an int from 0 to 255.
    if (operation.rfind("char:", 0) == 0)
        return std::to_string(stream.expectChar(std::stoi(operation.substr(5))));
    if (operation.rfind("charof:", 0) == 0) {
        // Where char is signed, the cast turns E9 into -23, just as a character literal in a
        // checker would be. The rows still expect 233 back, so the reader has to map the argument
        // to its byte before comparing.
        return std::to_string(
            stream.expectChar(static_cast<char>(std::stoi(operation.substr(7), nullptr, 16))));
    }
    // Stays empty for an operation without brackets. The elements r[0] and r[1] are used only in
    // the ranged arms of the conditionals below, so an unranged operation never indexes the empty
    // vector.
    const std::vector<std::string> r = ranged ? rangeOf(operation) : std::vector<std::string>{};
    // An empty name reaches the reader as it is, and the expected message then drops its
    // "parameter [name=...]" part: int[1;100;] on 0 reports "Integer 0 violates the range [1,
    // 100]".
    const std::string name = r.size() > 2 ? r[2] : "";
    if (operation.rfind("long", 0) == 0) {
        // The bounds are parsed as 64-bit numbers, which the row with the full int64 range needs;
        // stoi would throw out_of_range on them.
        return toText(ranged ? stream.readLong(std::stoll(r[0]), std::stoll(r[1]), name)
                             : stream.readLong());
    }
    if (operation.rfind("int", 0) == 0) {
        return toText(ranged ? stream.readInt(std::stoi(r[0]), std::stoi(r[1]), name)
                             : stream.readInt());
    }
    if (operation.rfind("double", 0) == 0) {
        return doubleText(ranged ? stream.readDouble(std::stod(r[0]), std::stod(r[1]), name)
                                 : stream.readDouble());
    }
    // A misspelt operation in a table must fail the test and not count as an empty result.
    // ADD_FAILURE does not stop the function, hence the return after it.
    ADD_FAILURE() << "unknown operation " << operation;
    return "";
}

test_support::Ending runReadingRow(const ReadingRow& row) {
    // The streams are global, and a row that ends in a refusal leaves its stream open, because the
    // exception skips the closeFile at the end of the body. Without this reset the next row would
    // inherit that file and its modes.
    test_support::freshGlobals();
    // The temporary stream is destroyed at the end of the statement, so the bytes are in the file
    // before openFile runs. Binary mode keeps CR and LF as written, and trunc drops what the
    // previous row left. The relative name needs a scratch working directory, and it appears in
    // the FAIL messages.
    std::ofstream("case.txt", std::ios::binary | std::ios::trunc)
        << test_support::decodeEscapes(row.input);
    const std::string streamName = row.stream;
    // "none" also ends up at outputStream, which then stays without a file.
    InStream& stream = streamName == "input"    ? inputStream
                       : streamName == "answer" ? answerStream
                                                : outputStream;
    return test_support::runCapturingReport([&] {
        if (streamName != "none") {
            stream.openFile("case.txt", streamName == "input"    ? Input
                                        : streamName == "answer" ? Answer
                                                                 : Output);
        } else {
            // The verdict of a refusal depends on the stream's mode, and here no openFile sets it.
            // The rows for this case expect "wrong output format" with code 2.
            stream.streamMode = Output;
        }
        stream.strictMode = std::string(row.mode) == "strict";
        std::string results;
        // Results are collected and not printed yet. If a later operation refuses, the exception
        // leaves before the printf, so the console holds the verdict line alone: reading two ints
        // from "5 0\x00" shows no 5.
        for (const std::string& operation : split(row.operations, ','))
            results += runOperation(stream, operation) + " ";
        // The peeked byte shows how far the operations read: 10 means that the line feed after a
        // token was left in place, -1 that nothing remains. The results go through %s, so a row
        // that succeeds must not produce a zero byte.
        std::printf("%snext=%d\n", results.c_str(), stream.peekChar());
        stream.closeFile();
        // Ends a successful row the way a report does, with code 0. Returning normally would leave
        // the code at -1, which no row expects.
        throw vorplex_internal::ProcessEnd{0};
    });
}

// Taking the array by reference lets the compiler deduce the number of rows, so a table can grow
// without a count to maintain.
template <std::size_t count>
void expectRows(const ReadingRow (&rows)[count]) {
    // One folder serves the whole table and is the working directory for all its rows. It is
    // removed on return, after the last freshGlobals below has closed a stream that a refusal left
    // open.
    const test_support::ScratchFolder scratch;
    for (const ReadingRow& row : rows) {
        const test_support::Ending ending = runReadingRow(row);
        // Whole strings are compared, zero bytes included. The message repeats the fields of the
        // row, with the input still escaped, so the row can be found by searching the table.
        EXPECT_EQ(ending.console, row.shown)
            << row.stream << " " << row.mode << " " << row.operations << " " << row.input;
        EXPECT_EQ(ending.exitCode, row.exitCode)
            << row.stream << " " << row.mode << " " << row.operations << " " << row.input;
    }
    test_support::freshGlobals();
}

// ---- blanks
const ReadingRow blanksRows[] = {
    // leading blanks in both modes, the end of the file, the byte 26, the buffer's end
    {"output", "loose", "int", R"(\x20\x20\x0d\x0a\x2042)", "42 next=-1\n"s, 0},
    {"output", "strict", "int", R"(\x20\x20\x0d\x0a\x2042)",
     "wrong output format Unexpected white-space - token expected\n"s, 2},
    {"output", "strict", "long,space,long,char:10", R"(1 -2\x0a)", "1 32 -2 10 next=-1\n"s, 0},
    {"output", "strict", "token,token", R"(a\x0a)",
     "wrong output format Unexpected white-space - token expected\n"s, 2},
    {"output", "strict", "double", R"(\x0a1)",
     "wrong output format Unexpected white-space - token expected\n"s, 2},
    {"output", "loose", "int", R"(\x20\x0d\x0a\x09)",
     "wrong output format Unexpected end of file - int32 expected\n"s, 2},
    {"output", "loose", "long", R"()",
     "wrong output format Unexpected end of file - int64 expected\n"s, 2},
    {"output", "loose", "double", R"(\x0a)",
     "wrong output format Unexpected end of file - double expected\n"s, 2},
    {"output", "loose", "int", R"(\x0a\x1a5)",
     "wrong output format Unexpected end of file - int32 expected\n"s, 2},
    {"output", "strict", "int", R"(\x1a5)",
     "wrong output format Unexpected end of file - token expected\n"s, 2},
    {"output", "strict", "long", R"()",
     "wrong output format Unexpected end of file - token expected\n"s, 2},
    {"output", "loose", "token", R"(\x20\x1a5)",
     "wrong output format Unexpected end of file - token expected\n"s, 2},
    {"output", "loose", "token,token", R"(ab\x1acd\x09e\x1a)",
     "\"ab\x1a"
     "cd\" \"e\x1a\" next=-1\n"s,
     0},
    {"output", "loose", "token", R"(\x0b\x0c\xffz\x0d\x0a)", "\"\x0b\x0c\xffz\" next=13\n"s, 0},
    {"none", "loose", "token", R"()",
     "wrong output format Unexpected end of file - token expected\n"s, 2},
    {"none", "loose", "int", R"()",
     "wrong output format Unexpected end of file - int32 expected\n"s, 2},
    {"none", "strict", "double", R"()",
     "wrong output format Unexpected end of file - token expected\n"s, 2},
    {"input", "loose", "token", R"(\x09)",
     "FAIL Unexpected end of file - token expected (case.txt)\n"s, 3},
    {"output", "loose", "token", R"(\p65533;abcdefgh\x0a)", "\"abcdefgh\" next=10\n"s, 0},
    {"output", "loose", "long", R"(\p65530;-1234567890123456789\x0a)",
     "-1234567890123456789 next=10\n"s, 0},
    {"output", "loose", "int", R"(\p65535;12345 7)", "12345 next=32\n"s, 0},
    {"output", "loose", "double", R"(\p65533;-123.456789\x0a)", "-123.456789 next=10\n"s, 0},
    {"output", "loose", "long", R"(\p65530;00000012\x0a)",
     "wrong output format Expected integer, but \"00000012\" found\n"s, 2},
    {"output", "loose", "int", R"(\p65536;\x1a)",
     "wrong output format Unexpected end of file - int32 expected\n"s, 2},
};

// ---- chars
const ReadingRow charsRows[] = {
    // expectChar and expectSpace: no skipping, # for LF and CR, 255 at the end of the file
    {"output", "loose", "char:65,char:66", R"(AB)", "65 66 next=-1\n"s, 0},
    {"output", "loose", "char:32", R"(\x0d)",
     "wrong output format Unexpected character #13, but ' ' expected\n"s, 2},
    {"output", "loose", "space", R"(\x0a)",
     "wrong output format Unexpected character #10, but ' ' expected\n"s, 2},
    {"output", "loose", "char:65", R"(B)",
     "wrong output format Unexpected character 'B', but 'A' expected\n"s, 2},
    {"output", "loose", "space", R"(\x09)",
     "wrong output format Unexpected character '\t', but ' ' expected\n"s, 2},
    {"output", "loose", "char:65", R"()",
     "wrong output format Unexpected character '\xff', but 'A' expected\n"s, 2},
    {"output", "loose", "char:255", R"()",
     "wrong output format Unexpected character '\xff', but '\xff' expected\n"s, 2},
    {"output", "loose", "char:255", R"(\xff)", "255 next=-1\n"s, 0},
    {"output", "loose", "space,space", R"(\x20\x20\x20)", "32 32 next=32\n"s, 0},
    {"none", "loose", "space", R"()",
     "wrong output format Unexpected character '\xff', but ' ' expected\n"s, 2},
    {"input", "strict", "char:10", R"(\x0d\x0a)",
     "FAIL Unexpected character #13, but '\n' expected (case.txt)\n"s, 3},
    // a char argument above 0x7F is the byte it stands for; the end of the file still matches nothing
    {"output", "loose", "charof:E9,charof:80,charof:FF", R"(\xe9\x80\xff)",
     "233 128 255 next=-1\n"s, 0},
    {"output", "loose", "charof:E9", R"(\xe8)",
     "wrong output format Unexpected character '\xe8', but '\xe9' expected\n"s, 2},
    {"output", "loose", "charof:E9", R"(\x0a)",
     "wrong output format Unexpected character #10, but '\xe9' expected\n"s, 2},
    {"output", "loose", "charof:FF", R"()",
     "wrong output format Unexpected character '\xff', but '\xff' expected\n"s, 2},
};

// ---- int32
const ReadingRow int32Rows[] = {
    // readInt: the 32-bit bounds after the 64-bit rules
    {"output", "loose", "int,int", R"(2147483647 -2147483648\x0a)",
     "2147483647 -2147483648 next=10\n"s, 0},
    {"output", "loose", "int", R"(-2147483648)", "-2147483648 next=-1\n"s, 0},
    {"output", "loose", "int", R"(2147483648\x0a)",
     "wrong output format Expected int32, but \"2147483648\" found\n"s, 2},
    {"output", "loose", "int", R"(2147483648)",
     "wrong output format Expected int32, but \"2147483648\" found\n"s, 2},
    {"output", "loose", "int", R"(-2147483649\x0a)",
     "wrong output format Expected int32, but \"-2147483649\" found\n"s, 2},
    {"output", "loose", "int", R"(-9223372036854775808)",
     "wrong output format Expected int32, but \"-9223372036854775808\" found\n"s, 2},
    {"output", "loose", "int", R"(9223372036854775808\x0a)",
     "wrong output format Expected integer, but \"9223372036854775808\" found\n"s, 2},
    {"output", "loose", "int", R"(18446744073709551617\x0a)",
     "wrong output format Expected int64, but \"18446744073709551617\" found\n"s, 2},
    {"output", "loose", "int", R"(042\x0a)",
     "wrong output format Expected integer, but \"042\" found\n"s, 2},
    {"input", "loose", "int", R"(4294967296\x0a)",
     "FAIL Expected int32, but \"4294967296\" found (case.txt)\n"s, 3},
};

// ---- integers
const ReadingRow integersRows[] = {
    // readLong: the canonical forms, the 20-byte limit and the wrap test
    // <stream> <loose|strict> <operations> <input bytes; \xNN, \pN; for N spaces>
    {"output", "loose", "long", R"(-9223372036854775808)", "-9223372036854775808 next=-1\n"s, 0},
    {"output", "loose", "long", R"(-9223372036854775808\x0a)", "-9223372036854775808 next=10\n"s,
     0},
    {"output", "loose", "long", R"(9223372036854775807)", "9223372036854775807 next=-1\n"s, 0},
    {"output", "loose", "long", R"(9223372036854775807\x0a)", "9223372036854775807 next=10\n"s, 0},
    {"output", "loose", "long,long,long,long",
     R"(0 -1 1234567890123456789 -1844674407370955161\x0a)",
     "0 -1 1234567890123456789 -1844674407370955161 next=10\n"s, 0},
    {"output", "loose", "long", R"(9223372036854775808)",
     "wrong output format Expected integer, but \"9223372036854775808\" found\n"s, 2},
    {"output", "loose", "long", R"(9223372036854775808\x0a)",
     "wrong output format Expected integer, but \"9223372036854775808\" found\n"s, 2},
    {"output", "loose", "long", R"(-9223372036854775809\x0a)",
     "wrong output format Expected integer, but \"-9223372036854775809\" found\n"s, 2},
    {"output", "loose", "long", R"(10000000000000000000\x0a)",
     "wrong output format Expected integer, but \"10000000000000000000\" found\n"s, 2},
    {"output", "loose", "long", R"(18446744073709551617)",
     "wrong output format Expected int64, but \"18446744073709551617\" found\n"s, 2},
    {"output", "loose", "long", R"(18446744073709551617\x0a)",
     "wrong output format Expected int64, but \"18446744073709551617\" found\n"s, 2},
    {"output", "loose", "long", R"(18446744073709551616\x0a)",
     "wrong output format Expected int64, but \"18446744073709551616\" found\n"s, 2},
    {"output", "loose", "long", R"(99999999999999999999\x0a)",
     "wrong output format Expected int64, but \"99999999999999999999\" found\n"s, 2},
    {"output", "loose", "long", R"(100000000000000000000\x0a)",
     "wrong output format Expected integer, but \"100000000000000000000\" found\n"s, 2},
    {"output", "loose", "long", R"(-18446744073709551617\x0a)",
     "wrong output format Expected integer, but \"-18446744073709551617\" found\n"s, 2},
    {"output", "loose", "long", R"(09223372036854775807\x0a)",
     "wrong output format Expected integer, but \"09223372036854775807\" found\n"s, 2},
    {"output", "loose", "long", R"(-0\x0a)",
     "wrong output format Expected integer, but \"-0\" found\n"s, 2},
    {"output", "loose", "long", R"(-0)",
     "wrong output format Expected integer, but \"-0\" found\n"s, 2},
    {"output", "loose", "long", R"(00\x0a)",
     "wrong output format Expected integer, but \"00\" found\n"s, 2},
    {"output", "loose", "long", R"(007)",
     "wrong output format Expected integer, but \"007\" found\n"s, 2},
    {"output", "loose", "long", R"(+5\x0a)",
     "wrong output format Expected integer, but \"+5\" found\n"s, 2},
    {"output", "loose", "long", R"(-\x0a)",
     "wrong output format Expected integer, but \"-\" found\n"s, 2},
    {"output", "loose", "long", R"(-)", "wrong output format Expected integer, but \"-\" found\n"s,
     2},
    {"output", "loose", "long", R"(--5\x0a)",
     "wrong output format Expected integer, but \"--5\" found\n"s, 2},
    {"output", "loose", "long", R"(12a\x0a)",
     "wrong output format Expected integer, but \"12a\" found\n"s, 2},
    {"output", "loose", "long", R"(1\x1a2\x0a)",
     "wrong output format Expected integer, but \"1\x1a"
     "2\" found\n"s,
     2},
    {"output", "loose", "long", R"(5\x00\x0a)",
     "wrong output format Expected integer, but \"5\x00\" found\n"s, 2},
    {"input", "loose", "long", R"(007\x0a)",
     "FAIL Expected integer, but \"007\" found (case.txt)\n"s, 3},
    {"answer", "loose", "long", R"(18446744073709551617)",
     "FAIL Expected int64, but \"18446744073709551617\" found (case.txt)\n"s, 3},
    // a token of 64 bytes is quoted whole, a longer one by its first 30 and last 31 bytes
    {"output", "loose", "long",
     R"(123456789012345678901234567890123456789012345678901234567890abcd)",
     "wrong output format Expected integer, but \"123456789012345678901234567890123456789012345678901234567890abcd\" found\n"s,
     2},
    {"output", "loose", "int",
     R"(123456789012345678901234567890123456789012345678901234567890abcde)",
     "wrong output format Expected integer, but \"123456789012345678901234567890...56789012345678901234567890abcde\" found\n"s,
     2},
    {"answer", "loose", "long",
     R"(-9999999999999999999999999999999999999999999999999999999999999999999999)",
     "FAIL Expected integer, but \"-99999999999999999999999999999...9999999999999999999999999999999\" found (case.txt)\n"s,
     3},
    {"output", "loose", "double",
     R"(1.5xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx)",
     "wrong output format Expected double, but \"1.5xxxxxxxxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" found\n"s,
     2},
};

// ---- ranges
const ReadingRow rangesRows[] = {
    // the range messages of the three readers, with and without a name
    {"output", "loose", "int[1;100;n]", R"(0)",
     "wrong output format Integer parameter [name=n] equals to 0, violates the range [1, 100]\n"s,
     2},
    {"output", "loose", "int[1;100;]", R"(0)",
     "wrong output format Integer 0 violates the range [1, 100]\n"s, 2},
    {"output", "loose", "int[1;100;n],int[1;100;n]", R"(1 100)", "1 100 next=-1\n"s, 0},
    {"output", "loose", "int[-5;5;]", R"(-6\x0a)",
     "wrong output format Integer -6 violates the range [-5, 5]\n"s, 2},
    {"output", "loose", "int[1;100;n]", R"(2147483648)",
     "wrong output format Expected int32, but \"2147483648\" found\n"s, 2},
    {"output", "loose", "long[-9223372036854775808;9223372036854775807;x]",
     R"(-9223372036854775808)", "-9223372036854775808 next=-1\n"s, 0},
    {"output", "loose", "long[1;1000000000000;k]", R"(1000000000001)",
     "wrong output format Integer parameter [name=k] equals to 1000000000001, violates the range [1, 1000000000000]\n"s,
     2},
    {"output", "loose", "long[0;10;]", R"(-1)",
     "wrong output format Integer -1 violates the range [0, 10]\n"s, 2},
    {"output", "loose", "double[0;1;p]", R"(1.5)",
     "wrong output format Double parameter [name=p] equals to 1.5, violates the range [0, 1]\n"s,
     2},
    {"output", "loose", "double[0;1;]", R"(-0.25)",
     "wrong output format Double -0.25 violates the range [0, 1]\n"s, 2},
    {"output", "loose", "double[0;1000000;x]", R"(1234567)",
     "wrong output format Double parameter [name=x] equals to 1.23457e+06, violates the range [0, 1e+06]\n"s,
     2},
    {"output", "loose", "double[0.001;0.5;]", R"(0.0001)",
     "wrong output format Double 0.0001 violates the range [0.001, 0.5]\n"s, 2},
    {"output", "loose", "double[0;1;p],double[0;1;p]", R"(0 1)", "0 1 next=-1\n"s, 0},
    // NaN in every spelling lies outside every range, even the widest
    {"output", "loose", "double[0;1;p]", R"(nan)",
     "wrong output format Double parameter [name=p] equals to nan, violates the range [0, 1]\n"s,
     2},
    {"output", "loose", "double[0;1;]", R"(NAN)",
     "wrong output format Double nan violates the range [0, 1]\n"s, 2},
    {"output", "loose", "double[-1e18;1e18;x]", R"(-nan)",
     "wrong output format Double parameter [name=x] equals to -nan, violates the range [-1e+18, 1e+18]\n"s,
     2},
    {"output", "loose", "double[-1e18;1e18;x]", R"(+NaN)",
     "wrong output format Double parameter [name=x] equals to nan, violates the range [-1e+18, 1e+18]\n"s,
     2},
    {"output", "strict", "double[-1e18;1e18;x]", R"(NaN)",
     "wrong output format Double parameter [name=x] equals to nan, violates the range [-1e+18, 1e+18]\n"s,
     2},
    {"answer", "loose", "double[0;1;p]", R"(nan)",
     "FAIL Double parameter [name=p] equals to nan, violates the range [0, 1] (case.txt)\n"s, 3},
    {"answer", "loose", "int[1;10;n]", R"(11)",
     "FAIL Integer parameter [name=n] equals to 11, violates the range [1, 10] (case.txt)\n"s, 3},
};

// ---- reals
const ReadingRow realsRows[] = {
    // readDouble: what the C library's %lf reads with nothing after it
    {"output", "loose", "double,double", R"(1e5 -0.25\x0a)", "100000 -0.25 next=10\n"s, 0},
    {"output", "loose", "double,double,double", R"(-123.456789 0.1 3\x0a)",
     "-123.456789 0.10000000000000001 3 next=10\n"s, 0},
    {"output", "loose", "double,double", R"(-0.0 -0\x0a)", "-0 -0 next=10\n"s, 0},
    {"output", "loose", "double,double,double", R"(+2.5 .5 5.)", "2.5 0.5 5 next=-1\n"s, 0},
    {"output", "loose", "double,double,double", R"(0x1p-2 inf -nan)", "0.25 inf -nan next=-1\n"s,
     0},
    // without a range, NaN is read as the C library reads it
    {"output", "loose", "double,double,double,double", R"(nan NAN +NaN -nan)",
     "nan nan nan -nan next=-1\n"s, 0},
    {"output", "loose", "double,double", R"(1e400 4.9e-324)",
     "inf 4.9406564584124654e-324 next=-1\n"s, 0},
    {"output", "loose", "double,double", R"(1e 1e+)", "1 1 next=-1\n"s, 0},
    {"output", "loose", "double", R"(9007199254740993\x0a)", "9007199254740992 next=10\n"s, 0},
    {"output", "loose", "double", R"(123456789012345678901234567890\x0a)",
     "1.2345678901234568e+29 next=10\n"s, 0},
    {"output", "loose", "double", R"(0.1234567890123456789012\x0a)",
     "0.12345678901234568 next=10\n"s, 0},
    {"output", "loose", "double", R"(1.5\x0b)", "1.5 next=-1\n"s, 0},
    {"output", "loose", "double", R"(1.5x)",
     "wrong output format Expected double, but \"1.5x\" found\n"s, 2},
    {"output", "loose", "double", R"(abc\x0a)",
     "wrong output format Expected double, but \"abc\" found\n"s, 2},
    {"output", "loose", "double", R"(2.5e3x\x0a)",
     "wrong output format Expected double, but \"2.5e3x\" found\n"s, 2},
    {"output", "loose", "double", R"(-\x0a)",
     "wrong output format Expected double, but \"-\" found\n"s, 2},
    {"output", "loose", "double", R"(1.5\x0bx)",
     "wrong output format Expected double, but \"1.5\x0bx\" found\n"s, 2},
    {"output", "loose", "double", R"(1\x00\x0a)",
     "wrong output format Expected double, but \"1\x00\" found\n"s, 2},
    {"output", "loose", "double", R"(1\x1a)",
     "wrong output format Expected double, but \"1\x1a\" found\n"s, 2},
    {"input", "loose", "double", R"(1,5\x0a)",
     "FAIL Expected double, but \"1,5\" found (case.txt)\n"s, 3},
};

// ---- zero_byte
const ReadingRow zeroByteRows[] = {
    // A zero byte inside a token belongs to the token: the whole token is judged and quoted,
    // never only the bytes before the zero (which would accept 5 from 5\x00junk).
    {"output", "loose", "long", R"(5\x00junk\x0a)",
     "wrong output format Expected integer, but \"5\x00junk\" found\n"s, 2},
    {"output", "loose", "int", R"(5\x00junk\x0a)",
     "wrong output format Expected integer, but \"5\x00junk\" found\n"s, 2},
    {"output", "loose", "long", R"(9223372036854775807\x00\x0a)",
     "wrong output format Expected integer, but \"9223372036854775807\x00\" found\n"s, 2},
    {"output", "strict", "int", R"(\x005\x0a)",
     "wrong output format Expected integer, but \"\x00"
     "5\" found\n"s,
     2},
    {"output", "loose", "int,int", R"(5 0\x00\x0a)",
     "wrong output format Expected integer, but \"0\x00\" found\n"s, 2},
    {"output", "loose", "double", R"(1.5\x00junk\x0a)",
     "wrong output format Expected double, but \"1.5\x00junk\" found\n"s, 2},
    {"output", "loose", "double", R"(\x00\x0a)",
     "wrong output format Expected double, but \"\x00\" found\n"s, 2},
    {"answer", "loose", "int", R"(5\x00junk\x0a)",
     "FAIL Expected integer, but \"5\x00junk\" found (case.txt)\n"s, 3},
    {"input", "loose", "double", R"(2\x00)",
     "FAIL Expected double, but \"2\x00\" found (case.txt)\n"s, 3},
};

// The long paddings place a token across offset 65536: after 65533 blanks, "abc" lies before it
// and "defgh" after it, and the token must still come out whole. Byte 26 ends the input where a
// token would start, but inside a token it is an ordinary byte.
TEST(TokensReading, Blanks) { expectRows(blanksRows); }
// At the end of the file the message shows the byte 255, yet a row expecting 255 on an empty file
// is refused while a real 255 in the file is accepted. The end must therefore be kept apart from
// that byte.
TEST(TokensReading, ExpectedBytes) { expectRows(charsRows); }
// The message tells which check refused: 2147483648 fits 64 bits and fails as int32, while
// 18446744073709551617 is already refused as int64 by the wider rules.
TEST(TokensReading, Int32) { expectRows(int32Rows); }
// The lowest int64 has 20 characters, the longest valid form, so 21 digits are refused by length
// as "integer". 18446744073709551617 has 20 and is 2^64 + 1, which would wrap around to 1 if the
// overflow went unnoticed. A token of 65 bytes is quoted as 30 + 3 + 31 = 64 characters.
TEST(TokensReading, Integers) { expectRows(integersRows); }
// Both bounds belong to the range, as the rows reading 1 and 100 show. A NaN is neither below the
// minimum nor above the maximum, so a check for those two cases alone would let it through; the
// rows require a refusal.
TEST(TokensReading, Ranges) { expectRows(rangesRows); }
// 9007199254740993 is 2^53 + 1, which no double can hold; it lies halfway between two neighbours
// and rounds to the even one, ending in 992. A vertical tab after 1.5 is accepted as white space,
// but not with an x behind it.
TEST(TokensReading, Reals) { expectRows(realsRows); }
// Some expected texts are split into two adjacent literals because a hex escape takes in all hex
// digits that follow: written together, a zero byte and the digit 5 would become a single
// character. Before "junk" no split is needed, as j is not a hex digit.
TEST(TokensReading, ZeroByte) { expectRows(zeroByteRows); }

// stringToLongLong and stringToDouble called directly, as a checker does on a token it has taken
// apart itself: the stream passed in reports a refusal, so its mode decides the verdict. Each
// value is shown on its own line as it is converted (integers in decimal, reals with %.17g).
TEST(TokensConvert, RefusalsReportOnTheStreamPassedIn) {
    const struct {
        // True converts the tokens with stringToLongLong, false with stringToDouble.
        bool integer;
        StreamMode mode;
        const char* file;
        // Converted in order up to the first refusal. The list must not be empty, because its last
        // entry labels the failure messages; in the rows that end in a refusal, that last token is
        // the refused one.
        std::vector<std::string> tokens;
        std::string shown;
        int exitCode;
    } cases[] = {
        {false,
         Output,
         "out.txt",
         {""},
         "wrong output format Expected double, but \"\" found\n",
         2},
        {false,
         Input,
         "in.txt",
         {" 2.5"},
         "FAIL Expected double, but \" 2.5\" found (in.txt)\n",
         3},
        {false,
         Answer,
         "ans.txt",
         {"1e5", "-0.25", "2.5\t"},
         "100000\n-0.25\nFAIL Expected double, but \"2.5\t\" found (ans.txt)\n",
         3},
        {true, Output, "out.txt", {"", "5"}, "0\n5\n", 0},
        {true,
         Answer,
         "ans.txt",
         {"42", "007"},
         "42\nFAIL Expected integer, but \"007\" found (ans.txt)\n",
         3},
        {true,
         Output,
         "out.txt",
         {"18446744073709551617"},
         "wrong output format Expected int64, but \"18446744073709551617\" found\n",
         2},
    };
    const test_support::ScratchFolder scratch;
    for (const auto& c : cases) {
        test_support::freshGlobals();
        InStream& stream = c.mode == Input    ? inputStream
                           : c.mode == Answer ? answerStream
                                              : outputStream;
        // The tokens come from the table, so the file stays empty. It has to exist for openFile
        // and to give the stream the name that the FAIL messages end with.
        std::ofstream(c.file, std::ios::binary | std::ios::trunc).flush();
        const test_support::Ending ending = test_support::runCapturingReport([&] {
            stream.openFile(c.file, c.mode);
            for (const std::string& token : c.tokens) {
                if (c.integer) {
                    // Printed at once, unlike in runReadingRow, so values converted before a
                    // refusal stay on the console: "42" and "007" show 42 and then the FAIL line.
                    // The argument is a zero-terminated string, so a zero byte in a token would
                    // end it there.
                    std::printf("%lld\n", stringToLongLong(stream, token.c_str()));
                } else {
                    std::printf("%.17g\n", stringToDouble(stream, token.c_str()));
                }
            }
            stream.closeFile();
            throw vorplex_internal::ProcessEnd{0};
        });
        EXPECT_EQ(ending.console, c.shown) << c.tokens.back();
        EXPECT_EQ(ending.exitCode, c.exitCode) << c.tokens.back();
    }
    // Closes a stream that the last case may have left open, before the scratch folder is removed,
    // and leaves fresh streams to whatever test runs next.
    test_support::freshGlobals();
}

}  // namespace
