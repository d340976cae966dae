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

#include <algorithm>
#include <cmath>
#include <new>

#include "internal.hpp"
#include "numbers.hpp"

using vorplex_internal::endOfFileMark;
using vorplex_internal::isBlank;
using vorplex_internal::StreamAccess;

namespace {

// The fast routes are the readers' hot path: VORPLEX_HOT_INLINE keeps them in their callers.

// Skips blanks in non-strict mode, touching the refill path only at the end of the buffer.
VORPLEX_HOT_INLINE void skipBlanksIfLoose(InStream& stream) {
    if (stream.strictMode) return;
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char* const limit = StreamAccess::limit(stream);
    while (cursor != limit && isBlank(*cursor)) ++cursor;
    if (cursor == limit) stream.skipWhitespace();
}

// The fast routes below succeed only for a token that ends in a blank inside the buffer. False
// leaves the stream where it was (after the blanks) and decides nothing.

VORPLEX_HOT_INLINE bool readIntegerFast(InStream& stream, long long& value,
                                        const unsigned char*& start) {
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char*& limit = StreamAccess::limit(stream);
    const unsigned char* const end = vorplex_numbers::scanCanonicalInteger(cursor, limit, value);
    if (end == nullptr || end == limit || !isBlank(*end)) return false;
    start = cursor;
    cursor = const_cast<unsigned char*>(end);
    return true;
}

VORPLEX_HOT_INLINE bool readRealFast(InStream& stream, double& value) {
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char*& limit = StreamAccess::limit(stream);
    const unsigned char* const end = vorplex_numbers::scanPlainDecimal(cursor, limit, value);
    if (end == nullptr || end == limit || !isBlank(*end)) return false;
    cursor = const_cast<unsigned char*>(end);
    return true;
}

[[noreturn]] void refuseInt32(InStream& stream, const char* token, std::size_t length) {
    vorplex_numbers::refuseToken(stream, "Expected int32, but ", token, length);
}

bool fitsInt32(long long value) { return value >= INT32_MIN && value <= INT32_MAX; }

template <typename T>
[[noreturn]] void refuseRange(InStream& stream, const char* kind, T value, T min, T max,
                              const std::string& name) {
    std::string message = kind;
    if (!name.empty()) {
        message +=
            " parameter [name=" + name + "] equals to " + toText(value) + ", violates the range [";
    } else {
        message += " " + toText(value) + " violates the range [";
    }
    message += toText(min) + ", " + toText(max) + "]";
    stream.quit(PresentationError, message);
}

// After the blanks that loose reading skips: a token must start here.
void expectTokenStart(InStream& stream) {
    if (!stream.strictMode) stream.skipWhitespace();
    const int first = stream.peekChar();
    if (first < 0 || first == endOfFileMark)
        vorplex_internal::failAtEnd(stream, "Unexpected end of file - token expected");
    if (isBlank(first)) stream.quit(PresentationError, "Unexpected white-space - token expected");
}

// Hands the token's bytes to `take` piece by piece, as they lie in the buffer, up to the blank
// or the end of the file after it, or until `take` answers false; the blank stays unread.
template <typename Take>
void forEachTokenPiece(InStream& stream, Take take) {
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char*& limit = StreamAccess::limit(stream);
    for (;;) {
        const unsigned char* const start = cursor;
        while (cursor != limit && !isBlank(*cursor)) ++cursor;
        if (!take(reinterpret_cast<const char*>(start), static_cast<std::size_t>(cursor - start)))
            break;
        if (cursor != limit) break;
        if (StreamAccess::refillAndPeek(stream) < 0) break;
    }
}

// An integer token read to its end, of which no more is held than a decision and its message
// need: a huge token costs neither memory nor a huge message.
struct IntegerToken {
    std::string head;  // the first bytes, up to the longest token quoted whole
    std::string tail;  // the last bytes of a token longer than that
    std::size_t length = 0;

    // The token as messages quote it.
    std::string shown() const {
        if (length <= vorplex_internal::longestQuotedWhole) return head;
        return head.substr(0, vorplex_internal::quotedHead) + "..." + tail;
    }
};

IntegerToken scanIntegerToken(InStream& stream) {
    using vorplex_internal::longestQuotedWhole;
    using vorplex_internal::quotedTail;
    expectTokenStart(stream);
    IntegerToken token;
    forEachTokenPiece(stream, [&token](const char* piece, std::size_t length) {
        token.length += length;
        if (token.head.size() < longestQuotedWhole) {
            token.head.append(piece, std::min(length, longestQuotedWhole - token.head.size()));
        }
        if (length >= quotedTail) {
            token.tail.assign(piece + length - quotedTail, quotedTail);
        } else {
            token.tail.append(piece, length);
            if (token.tail.size() > quotedTail) token.tail.erase(0, token.tail.size() - quotedTail);
        }
        return token.length < vorplex_numbers::longestIntegerScan;
    });
    return token;
}

// The literal route's conversion of an integer token; one longer than any integer is refused
// from what was kept of it.
long long parseIntegerToken(InStream& stream, const IntegerToken& token) {
    if (token.length > vorplex_numbers::maxIntegerLength)
        vorplex_numbers::refuseLongInteger(stream, token.shown());
    return vorplex_numbers::parseInteger(stream, token.head.data(), token.head.size());
}

// The literal routes of the number readers, after the blanks that loose reading skips. They are
// kept out of line, so that the fast routes in the readers save no registers for them.
VORPLEX_NOINLINE long long readLongLiterally(InStream& stream) {
    if (!stream.strictMode && stream.atFileEndAfterBlanks())
        vorplex_internal::failAtEnd(stream, "Unexpected end of file - int64 expected");
    return parseIntegerToken(stream, scanIntegerToken(stream));
}

VORPLEX_NOINLINE int readIntLiterally(InStream& stream) {
    if (!stream.strictMode && stream.atFileEndAfterBlanks())
        vorplex_internal::failAtEnd(stream, "Unexpected end of file - int32 expected");
    const IntegerToken token = scanIntegerToken(stream);
    const long long value = parseIntegerToken(stream, token);
    if (!fitsInt32(value)) refuseInt32(stream, token.head.data(), token.head.size());
    return static_cast<int>(value);
}

VORPLEX_NOINLINE double readDoubleLiterally(InStream& stream) {
    if (!stream.strictMode && stream.atFileEndAfterBlanks())
        vorplex_internal::failAtEnd(stream, "Unexpected end of file - double expected");
    const std::string token = stream.scanToken();
    return vorplex_numbers::parseReal(stream, token.data(), token.size());
}

}  // namespace

std::string InStream::scanToken() {
    expectTokenStart(*this);
    std::string token;
    try {
        forEachTokenPiece(*this, [&token](const char* piece, std::size_t length) {
            token.append(piece, length);
            return true;
        });
    } catch (const std::bad_alloc&) {
        const std::size_t held = token.size();
        std::string().swap(token);
        vorplex_internal::failNoMemory(*this, "token", held);
    }
    return token;
}

long long InStream::readLong() {
    long long value = 0;
    const unsigned char* start = nullptr;
    skipBlanksIfLoose(*this);
    if (readIntegerFast(*this, value, start)) return value;
    return readLongLiterally(*this);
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
            refuseInt32(*this, reinterpret_cast<const char*>(start),
                        static_cast<std::size_t>(cursor - start));
        }
        return static_cast<int>(value);
    }
    return readIntLiterally(*this);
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
    return readDoubleLiterally(*this);
}

double InStream::readDouble(double min, double max, const std::string& name) {
    const double value = readDouble();
    // A NaN compares false with every bound, so it is named outside the range explicitly: a
    // checker that then compares it with its own answer would take it for a match.
    if (std::isnan(value) || min > value || value > max)
        refuseRange(*this, "Double", value, min, max, name);
    return value;
}

int InStream::expectChar(int c) {
    // c is a byte: a char argument above 0x7F widens to a negative int, and must still match
    // the byte it stands for.
    const int expected = c & 0xFF;
    const int taken = takeChar();
    if (taken >= 0 && taken == expected) return taken;
    if (taken < 0 && vorplex_internal::submissionOutputEnded(*this)) {
        vorplex_internal::failAtEnd(
            *this, std::string("Unexpected end of file - '") + static_cast<char>(c) + "' expected");
    }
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
