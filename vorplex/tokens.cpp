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

#include <cmath>

#include "internal.hpp"
#include "numbers.hpp"

using vorplex_internal::endOfFileMark;
using vorplex_internal::isBlank;

namespace {

// The fast routes are the readers' hot path: keep them in their callers.
#if defined(__GNUC__)
#define VORPLEX_HOT_INLINE inline __attribute__((always_inline))
#else
#define VORPLEX_HOT_INLINE inline
#endif

// Skips blanks in non-strict mode, touching the refill path only at the end of the buffer.
VORPLEX_HOT_INLINE void skipBlanksIfLoose(InStream& stream) {
    if (stream.strictMode) return;
    while (stream.cursor != stream.limit && isBlank(*stream.cursor)) ++stream.cursor;
    if (stream.cursor == stream.limit) stream.skipWhitespace();
}

// The fast routes below succeed only for a token that ends in a blank inside the buffer. False
// leaves the stream where it was (after the blanks) and decides nothing.

VORPLEX_HOT_INLINE bool readIntegerFast(InStream& stream, long long& value, const unsigned char*& start) {
    const unsigned char* const end =
        vorplex_numbers::scanCanonicalInteger(stream.cursor, stream.limit, value);
    if (end == nullptr || end == stream.limit || !isBlank(*end)) return false;
    start = stream.cursor;
    stream.cursor = const_cast<unsigned char*>(end);
    return true;
}

VORPLEX_HOT_INLINE bool readRealFast(InStream& stream, double& value) {
    const unsigned char* const end = vorplex_numbers::scanPlainDecimal(stream.cursor, stream.limit, value);
    if (end == nullptr || end == stream.limit || !isBlank(*end)) return false;
    stream.cursor = const_cast<unsigned char*>(end);
    return true;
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
    skipBlanksIfLoose(*this);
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
    skipBlanksIfLoose(*this);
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
    skipBlanksIfLoose(*this);
    if (readRealFast(*this, value)) return value;
    if (!strictMode && atFileEndAfterBlanks()) quit(PresentationError, "Unexpected end of file - double expected");
    const std::string token = scanToken();
    return vorplex_numbers::parseReal(*this, token.data(), token.size());
}

double InStream::readDouble(double min, double max, const std::string& name) {
    const double value = readDouble();
    // A NaN compares false with every bound, so it is named outside the range explicitly: a
    // checker that then compares it with its own answer would take it for a match.
    if (std::isnan(value) || min > value || value > max) refuseRange(*this, "Double", value, min, max, name);
    return value;
}

int InStream::expectChar(int c) {
    // c is a byte: a char argument above 0x7F widens to a negative int, and must still match
    // the byte it stands for.
    const int expected = c & 0xFF;
    const int taken = takeChar();
    if (taken >= 0 && taken == expected) return taken;
    // The end of the file is shown as the byte 255, and matches nothing, not even c = 255.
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
