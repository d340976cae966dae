// Fuzz driver: the token and number readers over arbitrary bytes, driven like a checker (the
// output stream, Output mode, loose reading) or like a validator (standard input, strict),
// against an independent reference of every decision and every message.
//
// Usage: fuzz_tokens_driver <input-file> (AFL++ passes its test case as the file). Byte 0 of
// the file chooses the entry (bit 0: validator), flips the reading mode after registration
// (bit 1) and whether an Ok report closes the script (bit 2); bytes 1 to 8 are a script of
// readers, repeated; the rest is the data the stream reads. Reading goes on until a reader
// refuses, so every run ends inside the library's report. The report must come exactly where
// the reference refuses, with the reference's console line; a reader that returns must give
// the reference's value, and an accepted integer must print back as its token. A broken
// property aborts (a crash for the fuzzer). Standard output is captured to compare the report;
// nothing is written anywhere else.
#include <vorplex>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "byte_model.hpp"
#include "fuzz_support.hpp"

using fuzz_support::ModelStream;
using fuzz_support::require;

namespace {

constexpr std::size_t scriptLength = 8;

// What the run has promised so far is fuzz_support's report capture: the console line the
// report must print, or none while every reader is expected to return.
using fuzz_support::expectReport;

// A token longer than 64 bytes is quoted by its first 30 and last 31 bytes.
std::string quoted(const std::string& token) {
    const std::string shown =
        token.size() <= 64 ? token : token.substr(0, 30) + "..." + token.substr(token.size() - 31);
    return "\"" + shown + "\"";
}

std::string realText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The decision on an integer token: accepted with its value, or the refusal's message.
struct IntegerDecision {
    bool accepted = false;
    long long value = 0;
    std::string message;
};

IntegerDecision decideInteger(const std::string& token) {
    IntegerDecision d;
    const std::string integerMessage = "Expected integer, but " + quoted(token) + " found";
    if (token == "-9223372036854775808") {
        d.accepted = true;
        d.value = INT64_MIN;
        return d;
    }
    const std::size_t n = token.size();
    d.message = integerMessage;
    if (n > 20) return d;
    const bool negative = n >= 2 && token[0] == '-';
    const std::string digits = token.substr(negative ? 1 : 0);
    std::uint64_t wrapped = 0;
    std::size_t leadingZeros = 0;
    bool otherSeen = false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return d;
        if (c == '0' && !otherSeen) ++leadingZeros;
        if (c != '0') otherSeen = true;
        wrapped = wrapped * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if ((wrapped >> 63) != 0) return d;
    if (leadingZeros > 0 && (wrapped != 0 || negative || leadingZeros >= 2)) return d;
    // Independently: strtoll must agree that the digits are one 64-bit value.
    errno = 0;
    char* end = nullptr;
    const long long converted = std::strtoll(token.c_str(), &end, 10);
    if (errno == ERANGE || end != token.c_str() + token.size()) {
        d.message = "Expected int64, but " + quoted(token) + " found";
        return d;
    }
    d.accepted = true;
    d.value = converted;
    return d;
}

struct RealDecision {
    bool accepted = false;
    double value = 0;
};

RealDecision decideReal(const std::string& token) {
    RealDecision d;
    if (token.find('\0') != std::string::npos) return d;
    std::string rest(token.size() + 1, '\0');
    d.accepted = std::sscanf(token.c_str(), "%lf%s", &d.value, &rest[0]) == 1;
    return d;
}

bool sameReal(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
}

enum Reader {
    ScanToken,
    ReadLong,
    ReadInt,
    ReadDouble,
    ReadIntRange,
    ReadLongRange,
    ReadDoubleRange,
    ExpectSpace,
    ReaderCount
};

struct Driver {
    InStream* stream = nullptr;
    ModelStream model;
    bool validator = false;

    // The console line of a refusal reported on the reading stream.
    std::string reportLine(const std::string& message) const {
        if (validator) return "FAIL " + message + " (stdin)\n";
        return "wrong output format " + message + "\n";
    }

    void expectRefusal(const std::string& message) { expectReport(reportLine(message)); }

    // The token the reference reads, or false with the refusal announced.
    bool referenceToken(std::string& token) {
        if (!model.strict) model.skipWhitespace();
        const int c = model.take();
        if (c == fuzz_support::endOfFile || c == fuzz_support::endOfFileMark) {
            expectRefusal("Unexpected end of file - token expected");
            return false;
        }
        if (fuzz_support::isBlank(c)) {
            expectRefusal("Unexpected white-space - token expected");
            return false;
        }
        token.assign(1, static_cast<char>(c));
        for (int b = model.take(); b != fuzz_support::endOfFile; b = model.take()) {
            if (fuzz_support::isBlank(b)) {
                model.unread(b);
                break;
            }
            token.push_back(static_cast<char>(b));
        }
        return true;
    }

    // The number readers' end-of-file check in loose reading.
    bool referenceNumberStart(const char* kind) {
        if (model.strict) return true;
        if (model.atFileEndAfterBlanks()) {
            expectRefusal(std::string("Unexpected end of file - ") + kind + " expected");
            return false;
        }
        return true;
    }

    bool referenceInteger(const char* kind, bool int32, long long& value, std::string& token) {
        if (!referenceNumberStart(kind) || !referenceToken(token)) return false;
        const IntegerDecision d = decideInteger(token);
        if (!d.accepted) {
            expectRefusal(d.message);
            return false;
        }
        if (int32 && (d.value < INT32_MIN || d.value > INT32_MAX)) {
            expectRefusal("Expected int32, but " + quoted(token) + " found");
            return false;
        }
        value = d.value;
        return true;
    }

    template <typename T>
    bool referenceRange(const char* kind, T value, T min, T max, const std::string& name,
                        std::string (*text)(T)) {
        // A NaN is outside every range.
        if (!std::isnan(static_cast<double>(value)) && !(min > value || value > max)) return true;
        if (!name.empty()) {
            expectRefusal(std::string(kind) + " parameter [name=" + name + "] equals to " +
                          text(value) + ", violates the range [" + text(min) + ", " + text(max) +
                          "]");
        } else {
            expectRefusal(std::string(kind) + " " + text(value) + " violates the range [" +
                          text(min) + ", " + text(max) + "]");
        }
        return false;
    }

    static std::string integerText(long long v) { return std::to_string(v); }

    // Runs one reader on the reference, then on the library; once the reference refuses, the
    // library must not come back.
    void run(int reader, int variant) {
        const std::string name = (variant & 1) != 0 ? "n" : "";
        std::string token;
        long long integer = 0;
        switch (reader) {
            case ScanToken:
                if (referenceToken(token)) {
                    require(stream->scanToken() == token, "scanToken");
                    return;
                }
                stream->scanToken();
                break;
            case ReadLong:
                if (referenceInteger("int64", false, integer, token)) {
                    const long long v = stream->readLong();
                    require(v == integer, "readLong value");
                    require(toText(v) == token,
                            "readLong token does not print back through toText");
                    return;
                }
                stream->readLong();
                break;
            case ReadInt:
                if (referenceInteger("int32", true, integer, token)) {
                    const int v = stream->readInt();
                    require(v == integer && toText(v) == token, "readInt value");
                    return;
                }
                stream->readInt();
                break;
            case ReadDouble: {
                if (referenceNumberStart("double") && referenceToken(token)) {
                    const RealDecision d = decideReal(token);
                    if (d.accepted) {
                        require(sameReal(stream->readDouble(), d.value), "readDouble value");
                        return;
                    }
                    expectRefusal("Expected double, but " + quoted(token) + " found");
                }
                stream->readDouble();
                break;
            }
            case ReadIntRange: {
                const int min = (variant & 2) != 0 ? -5 : 1;
                const int max = (variant & 2) != 0 ? 5 : 100;
                if (referenceInteger("int32", true, integer, token) &&
                    referenceRange<long long>("Integer", integer, min, max, name, integerText)) {
                    require(stream->readInt(min, max, name) == integer, "readInt with a range");
                    return;
                }
                stream->readInt(min, max, name);
                break;
            }
            case ReadLongRange: {
                const long long min = (variant & 2) != 0 ? INT64_MIN : 0;
                const long long max = (variant & 2) != 0 ? -1 : 1000000000000000000LL;
                if (referenceInteger("int64", false, integer, token) &&
                    referenceRange<long long>("Integer", integer, min, max, name, integerText)) {
                    require(stream->readLong(min, max, name) == integer, "readLong with a range");
                    return;
                }
                stream->readLong(min, max, name);
                break;
            }
            case ReadDoubleRange: {
                const double min = (variant & 2) != 0 ? -1e9 : 0;
                const double max = (variant & 2) != 0 ? 1e9 : 1;
                if (referenceNumberStart("double") && referenceToken(token)) {
                    const RealDecision d = decideReal(token);
                    if (!d.accepted) {
                        expectRefusal("Expected double, but " + quoted(token) + " found");
                    } else if (referenceRange<double>("Double", d.value, min, max, name,
                                                      realText)) {
                        require(sameReal(stream->readDouble(min, max, name), d.value),
                                "readDouble with a range");
                        return;
                    }
                }
                stream->readDouble(min, max, name);
                break;
            }
            default: {
                const int c = model.take();
                if (c == ' ') {
                    require(stream->expectSpace() == ' ', "expectSpace");
                    return;
                }
                if (c == 10 || c == 13) {
                    expectRefusal("Unexpected character #" + std::to_string(c) +
                                  ", but ' ' expected");
                } else {
                    const char b = static_cast<char>(c == fuzz_support::endOfFile ? 255 : c);
                    expectRefusal(std::string("Unexpected character '") + b +
                                  "', but ' ' expected");
                }
                stream->expectSpace();
                break;
            }
        }
        fuzz_support::propertyFailed("the library returned where the reference refuses");
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_tokens_driver <input-file>\n");
        return 2;
    }
    const std::string input = fuzz_support::readWholeFile(argv[1]);
    if (input.size() < 1 + scriptLength) return 0;
    const std::string data = input.substr(1 + scriptLength);
    const int mode = static_cast<unsigned char>(input[0]);

    // The report is read back from here; it replaces standard output for the whole run.
    fuzz_support::captureReport("the library ended the run where the reference accepts");

    Driver driver;
    driver.validator = (mode & 1) != 0;
    if (driver.validator) {
        require(std::freopen(argv[1], "rb", stdin) != nullptr, "standard input on the file");
        registerValidation();
        driver.stream = &inputStream;
    } else {
        registerCheckerFiles(3, argv[1], argv[1], argv[1]);
        driver.stream = &outputStream;
    }
    if ((mode & 2) != 0) driver.stream->strictMode = !driver.stream->strictMode;
    for (std::size_t i = 0; i < 1 + scriptLength; ++i) driver.stream->skipOneChar();
    driver.model.file = &data;
    driver.model.strict = driver.stream->strictMode;

    for (std::size_t round = 0;; ++round) {
        const int step = static_cast<unsigned char>(input[1 + round % scriptLength]);
        if ((mode & 4) != 0 && round == scriptLength) {
            // A checker's verdict: Ok unless something is left; a validator is no checker.
            ModelStream probe = driver.model;
            const bool clean = probe.atFileEndAfterBlanks();
            if (driver.validator) {
                expectReport("FAIL done ()\n");
            } else {
                expectReport(clean ? "ok done\n"
                                   : "wrong output format Extra information in the output file\n");
            }
            quit(Ok, "done");
        }
        driver.run(step % ReaderCount, step / ReaderCount);
    }
}
