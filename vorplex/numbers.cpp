// Number conversions: the strict integer rules, reals as the C library's "%lf%s" reads them,
// numbers as text for messages, and the two real comparisons of checkers.
#include <vorplex>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "internal.hpp"
#include "numbers.hpp"

namespace {

constexpr char leastInt64Text[] = "-9223372036854775808";
constexpr std::size_t wrapCheckLength =
    19;  // from here on a magnitude may wrap around 2^64 and back
constexpr double infiniteBeyond = 1e100;
constexpr double relativeFrom = 1e-9;

[[noreturn]] void refuseInteger(InStream& stream, const char* token, std::size_t length) {
    vorplex_numbers::refuseToken(stream, "Expected integer, but ", token, length);
}

bool isNaN(double x) { return x != x; }

bool isInfinite(double x) { return x > infiniteBeyond || x < -infiniteBeyond; }

template <typename T>
std::string integerText(T value) {
    char text[24];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace

void vorplex_numbers::refuseToken(InStream& stream, const char* prefix, const char* token,
                                  std::size_t length) {
    refuseQuoted(stream, prefix, vorplex_internal::abbreviated(token, length));
}

void vorplex_numbers::refuseQuoted(InStream& stream, const char* prefix, const std::string& shown) {
    std::string message = prefix;
    message += '"';
    message += shown;
    message += "\" found";
    stream.quit(PresentationError, message);
}

void vorplex_numbers::refuseLongInteger(InStream& stream, const std::string& shown) {
    refuseQuoted(stream, "Expected integer, but ", shown);
}

long long vorplex_numbers::parseInteger(InStream& stream, const char* token, std::size_t length) {
    constexpr std::size_t leastLength = sizeof leastInt64Text - 1;
    if (length == leastLength && std::memcmp(token, leastInt64Text, leastLength) == 0)
        return INT64_MIN;
    if (length == 0) return 0;
    if (length > maxIntegerLength) refuseInteger(stream, token, length);

    // A single byte has no sign, so a lone minus sign is refused as a non-digit.
    const bool negative = length >= 2 && token[0] == '-';
    const std::size_t digitsStart = negative ? 1 : 0;
    std::size_t leadingZeros = 0;
    while (digitsStart + leadingZeros < length && token[digitsStart + leadingZeros] == '0')
        ++leadingZeros;

    // Unsigned arithmetic wraps exactly as 64-bit two's complement does, without undefined behaviour.
    std::uint64_t value = 0;
    for (std::size_t i = digitsStart; i < length; ++i) {
        const unsigned digit = static_cast<unsigned char>(token[i]) - unsigned{'0'};
        if (digit > 9) refuseInteger(stream, token, length);
        value = value * 10 + digit;
    }
    if (value > std::uint64_t{INT64_MAX}) refuseInteger(stream, token, length);
    if (leadingZeros > 0 && (value != 0 || negative || leadingZeros >= 2))
        refuseInteger(stream, token, length);

    // A magnitude that wrapped past 2^64 can come back positive; its digits then differ.
    if (length >= wrapCheckLength) {
        const std::string magnitude = integerText(value);
        if (magnitude.size() != length - digitsStart ||
            std::memcmp(magnitude.data(), token + digitsStart, magnitude.size()) != 0) {
            refuseToken(stream, "Expected int64, but ", token, length);
        }
    }
    const long long magnitude = static_cast<long long>(value);
    return negative ? -magnitude : magnitude;
}

double vorplex_numbers::parseReal(InStream& stream, const char* token, std::size_t length) {
    // A zero byte would end the C library's view of the token early and let a prefix pass.
    for (std::size_t i = 0; i < length; ++i) {
        if (vorplex_internal::isBlank(static_cast<unsigned char>(token[i])) || token[i] == '\0') {
            refuseToken(stream, "Expected double, but ", token, length);
        }
    }
    double value = 0;
    std::vector<char> rest;
    try {
        rest.resize(length + 1);
    } catch (const std::bad_alloc&) {
        vorplex_internal::failNoMemory(stream, "token", length);
    }
    if (std::sscanf(token, "%lf%s", &value, rest.data()) != 1) {
        refuseToken(stream, "Expected double, but ", token, length);
    }
    return value;
}

long long stringToLongLong(InStream& stream, const char* token) {
    return vorplex_numbers::parseInteger(stream, token, std::strlen(token));
}

double stringToDouble(InStream& stream, const char* token) {
    return vorplex_numbers::parseReal(stream, token, std::strlen(token));
}

std::string toText(int value) { return integerText(value); }

std::string toText(long value) { return integerText(value); }

std::string toText(long long value) { return integerText(value); }

std::string toText(unsigned int value) { return integerText(value); }

std::string toText(unsigned long value) { return integerText(value); }

std::string toText(unsigned long long value) { return integerText(value); }

std::string toText(double value) {
    // to_chars with a precision writes what printf's %g writes in the C locale, whatever the
    // global locale is; a double needs at most 13 bytes this way ("-1.23457e+308").
    char text[32];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

bool withinPrecision(double expected, double result, double maxError) {
    if (isNaN(expected)) return isNaN(result);
    if (isInfinite(expected))
        return expected > 0 ? result > infiniteBeyond : result < -infiniteBeyond;
    if (isNaN(result) || isInfinite(result)) return false;
    if (std::fabs(result - expected) < maxError) return true;
    const double a = expected * (1 - maxError);
    const double b = expected * (1 + maxError);
    return std::min(a, b) < result && result < std::max(a, b);
}

double precisionError(double expected, double result) {
    const double difference = std::fabs(result - expected);
    if (std::fabs(expected) <= relativeFrom) return difference;
    return std::min(difference, std::fabs(difference / expected));
}
