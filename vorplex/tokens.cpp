// The typed reading layer of InStream: tokens, 32- and 64-bit integers, reals, ranges and
// expected characters.
//
// Every reader has two routes. The fast one works on the bytes in the stream's buffer: it skips
// blanks once, converts while it scans, and succeeds only for a token it can decide alone, one
// that ends in a blank inside the buffer and is plainly valid (a canonical integer of at most 19
// digits, a plain decimal real that converts exactly). Everything else, including every refusal,
// a token cut by the end of the buffer and the last token of a file, goes the literal way: the
// end-of-file pre-check, scanToken, and the conversion of numbers.cpp, which own every message.
// So the fast route can only ever give the same value sooner, never a different decision.
#include <vorplex>

#include <cfloat>
#include <cstring>

#include "internal.hpp"
#include "numbers.hpp"

#ifndef _WIN32
#include <langinfo.h>
#endif

using vorplex_internal::endOfFileMark;
using vorplex_internal::isBlank;

namespace {

constexpr unsigned maxFastIntegerDigits = 19;  // 19 digits never wrap an unsigned 64-bit sum
constexpr unsigned maxFastRealDigits = 19;
constexpr int maxFastRealFraction = 22;  // 10^22 is the largest power of ten a double holds exactly
constexpr std::uint64_t maxExactMantissa = std::uint64_t{1} << 53;

constexpr double exactPowersOfTen[maxFastRealFraction + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

bool isDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Skips blanks in non-strict mode, touching the refill path only at the end of the buffer.
void skipBlanksIfLoose(InStream& stream) {
    if (stream.strictMode) return;
    while (stream.cursor != stream.limit && isBlank(*stream.cursor)) ++stream.cursor;
    if (stream.cursor == stream.limit) stream.skipWhitespace();
}

// A canonical integer of at most 19 digits that ends in a blank inside the buffer: its value,
// the token left in [start, cursor) for a message. False leaves the stream where it was (after
// the blanks) and decides nothing.
bool readIntegerFast(InStream& stream, long long& value, const unsigned char*& start) {
    skipBlanksIfLoose(stream);
    const unsigned char* p = stream.cursor;
    const unsigned char* const end = stream.limit;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const unsigned char* const digits = p;
    const unsigned char* const stop =
        static_cast<std::size_t>(end - p) > maxFastIntegerDigits ? p + maxFastIntegerDigits : end;
    std::uint64_t magnitude = 0;
    while (p != stop && isDigit(*p)) magnitude = magnitude * 10 + (*p++ - '0');
    // A twentieth digit, any other byte in the token, or the buffer's end: not ours to decide.
    if (p == end || !isBlank(*p)) return false;
    const std::size_t count = static_cast<std::size_t>(p - digits);
    if (count == 0) return false;
    if (*digits == '0' && (count > 1 || negative)) return false;
    const std::uint64_t greatest = std::uint64_t{INT64_MAX} + (negative ? 1 : 0);
    if (magnitude > greatest) return false;
    value = static_cast<long long>(negative ? 0 - magnitude : magnitude);
    start = stream.cursor;
    stream.cursor = const_cast<unsigned char*>(p);
    return true;
}

// Whether the current numeric locale writes the decimal point as "%lf" expects it here.
bool decimalPointIsDot() {
#ifndef _WIN32
    const char* radix = nl_langinfo(RADIXCHAR);
    return radix != nullptr && radix[0] == '.' && radix[1] == '\0';
#else
    return false;
#endif
}

// A plain decimal real (sign, digits, optionally a point and digits) whose digits form an
// integer below 2^53 with at most 22 of them after the point, ending in a blank inside the
// buffer. Such a real is one exactly held integer divided by one exactly held power of ten, and
// one correctly rounded division gives the same bits as the C library's conversion.
bool readRealFast(InStream& stream, double& value) {
#if FLT_EVAL_METHOD != 0
    (void)stream;
    (void)value;
    return false;  // wider intermediates would round twice
#else
    skipBlanksIfLoose(stream);
    const unsigned char* p = stream.cursor;
    const unsigned char* const end = stream.limit;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t mantissa = 0;
    unsigned digitCount = 0;
    const unsigned char* const integerStart = p;
    while (p != end && isDigit(*p) && digitCount <= maxFastRealDigits) {
        mantissa = mantissa * 10 + (*p++ - '0');
        ++digitCount;
    }
    if (p == integerStart) return false;
    int fractionDigits = 0;
    if (p != end && *p == '.') {
        ++p;
        const unsigned char* const fractionStart = p;
        while (p != end && isDigit(*p) && digitCount <= maxFastRealDigits) {
            mantissa = mantissa * 10 + (*p++ - '0');
            ++digitCount;
        }
        if (p == fractionStart) return false;
        fractionDigits = static_cast<int>(p - fractionStart);
        if (!decimalPointIsDot()) return false;
    }
    if (p == end || !isBlank(*p)) return false;
    if (digitCount > maxFastRealDigits || mantissa > maxExactMantissa || fractionDigits > maxFastRealFraction) {
        return false;
    }
    double result = static_cast<double>(mantissa);
    if (fractionDigits > 0) result /= exactPowersOfTen[fractionDigits];
    value = negative ? -result : result;
    stream.cursor = const_cast<unsigned char*>(p);
    return true;
#endif
}

[[noreturn]] void refuseInt32(InStream& stream, const char* token, std::size_t length) {
    vorplex_numbers::refuseToken(stream, "Expected int32, but ", token, length);
}

bool fitsInt32(long long value) { return value >= INT32_MIN && value <= INT32_MAX; }

template <typename T>
[[noreturn]] void refuseRange(InStream& stream, const char* kind, T value, T min, T max, const std::string& name) {
    std::string message = kind;
    if (!name.empty()) {
        message += " parameter [name=" + name + "] equals to " + toText(value) + ", violates the range [";
    } else {
        message += " " + toText(value) + " violates the range [";
    }
    message += toText(min) + ", " + toText(max) + "]";
    stream.quit(PresentationError, message);
}

}  // namespace

std::string InStream::scanToken() {
    if (!strictMode) skipWhitespace();
    const int first = peekChar();
    if (first < 0 || first == endOfFileMark) quit(PresentationError, "Unexpected end of file - token expected");
    if (isBlank(first)) quit(PresentationError, "Unexpected white-space - token expected");
    std::string token;
    for (;;) {
        const unsigned char* const start = cursor;
        while (cursor != limit && !isBlank(*cursor)) ++cursor;
        token.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(cursor - start));
        if (cursor != limit) break;  // the blank stays unread
        if (refillAndPeek() < 0) break;
    }
    return token;
}

long long InStream::readLong() {
    long long value = 0;
    const unsigned char* start = nullptr;
    if (readIntegerFast(*this, value, start)) return value;
    if (!strictMode && atFileEndAfterBlanks()) quit(PresentationError, "Unexpected end of file - int64 expected");
    const std::string token = scanToken();
    return vorplex_numbers::parseInteger(*this, token.data(), token.size());
}

long long InStream::readLong(long long min, long long max, const std::string& name) {
    const long long value = readLong();
    if (value < min || value > max) refuseRange(*this, "Integer", value, min, max, name);
    return value;
}

int InStream::readInt() {
    long long value = 0;
    const unsigned char* start = nullptr;
    if (readIntegerFast(*this, value, start)) {
        if (!fitsInt32(value)) {
            refuseInt32(*this, reinterpret_cast<const char*>(start), static_cast<std::size_t>(cursor - start));
        }
        return static_cast<int>(value);
    }
    if (!strictMode && atFileEndAfterBlanks()) quit(PresentationError, "Unexpected end of file - int32 expected");
    const std::string token = scanToken();
    value = vorplex_numbers::parseInteger(*this, token.data(), token.size());
    if (!fitsInt32(value)) refuseInt32(*this, token.data(), token.size());
    return static_cast<int>(value);
}

int InStream::readInt(int min, int max, const std::string& name) {
    const int value = readInt();
    if (value < min || value > max) refuseRange(*this, "Integer", value, min, max, name);
    return value;
}

double InStream::readDouble() {
    double value = 0;
    if (readRealFast(*this, value)) return value;
    if (!strictMode && atFileEndAfterBlanks()) quit(PresentationError, "Unexpected end of file - double expected");
    const std::string token = scanToken();
    return vorplex_numbers::parseReal(*this, token.data(), token.size());
}

double InStream::readDouble(double min, double max, const std::string& name) {
    const double value = readDouble();
    // Written so that a NaN is never out of range.
    if (min > value || value > max) refuseRange(*this, "Double", value, min, max, name);
    return value;
}

int InStream::expectChar(int c) {
    const int taken = takeChar();
    if (taken >= 0 && taken == c) return taken;
    // The end of the file is shown as the byte 255, and matches nothing.
    const int shown = taken < 0 ? 255 : taken;
    std::string message = "Unexpected character ";
    if (shown == 10 || shown == 13) {
        message += "#" + toText(shown);
    } else {
        message += "'";
        message += static_cast<char>(shown);
        message += "'";
    }
    message += ", but '";
    message += static_cast<char>(c);
    message += "' expected";
    quit(PresentationError, message);
}

int InStream::expectSpace() { return expectChar(' '); }
