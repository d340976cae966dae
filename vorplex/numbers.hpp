// The conversions behind the number readers, shared by tokens.cpp and numbers.cpp. They take the
// token with its length, so that a zero byte inside a token is part of what is judged.
#ifndef VORPLEX_NUMBERS_HPP
#define VORPLEX_NUMBERS_HPP

#include <vorplex>

#include <cfloat>
#include <cstddef>
#include <cstdint>

#ifndef _WIN32
#include <langinfo.h>
#endif

namespace vorplex_numbers {

// Reports prefix + DQ + token + DQ + " found" as a presentation error on the stream.
[[noreturn]] void refuseToken(InStream& stream, const char* prefix, const char* token, std::size_t length);

// A canonical decimal 64-bit integer, by the one-pass rules with the wrap test from 19 bytes on.
long long parseInteger(InStream& stream, const char* token, std::size_t length);

// A real exactly as "%lf%s" reads it; token[length] must be a zero byte.
double parseReal(InStream& stream, const char* token, std::size_t length);

// The fast routes: each scans a number at the front of [begin, end) and returns one past its
// last byte, or nullptr when it cannot vouch for it (then the literal route decides). The bytes
// it scanned, taken as a token, the literal route accepts with the same value; the caller still
// has to see a blank after them.

namespace fast {

constexpr std::size_t maxDigits = 19;  // 19 digits never wrap an unsigned 64-bit sum
constexpr std::uint64_t maxExactMantissa = std::uint64_t{1} << 53;

// At most 18 digits follow the point (one at least comes before it); a double holds every power
// of ten up to 10^22 exactly.
inline constexpr double exactPowersOfTen[maxDigits] = {
    1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18,
};

inline bool isDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Whether the current numeric locale writes the decimal point as a dot, as the fast route reads it.
inline bool decimalPointIsDot() {
#ifndef _WIN32
    const char* radix = nl_langinfo(RADIXCHAR);
    return radix != nullptr && radix[0] == '.' && radix[1] == '\0';
#else
    return false;
#endif
}

}  // namespace fast

// "0" or an optional minus and 1 to 19 digits without a leading zero, within 64 bits.
inline const unsigned char* scanCanonicalInteger(const unsigned char* begin, const unsigned char* end,
                                                 long long& value) {
    const unsigned char* p = begin;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const unsigned char* const digits = p;
    const unsigned char* const stop = static_cast<std::size_t>(end - p) > fast::maxDigits ? p + fast::maxDigits : end;
    std::uint64_t magnitude = 0;
    while (p != stop && fast::isDigit(*p)) magnitude = magnitude * 10 + (*p++ - '0');
    const std::size_t count = static_cast<std::size_t>(p - digits);
    if (count == 0) return nullptr;
    if (*digits == '0' && (count > 1 || negative)) return nullptr;
    if (magnitude > std::uint64_t{INT64_MAX} + (negative ? 1 : 0)) return nullptr;
    value = static_cast<long long>(negative ? 0 - magnitude : magnitude);
    return p;
}

// An optional sign, digits, and optionally a point and digits: at most 19 digits in all, their
// integer at most 2^53, and the locale's decimal point a dot.
inline const unsigned char* scanPlainDecimal(const unsigned char* begin, const unsigned char* end, double& value) {
#if FLT_EVAL_METHOD != 0
    // Intermediates wider than double would round twice.
    (void)begin;
    (void)end;
    (void)value;
    return nullptr;
#else
    const unsigned char* p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t mantissa = 0;
    std::size_t digitCount = 0;
    const unsigned char* const integerStart = p;
    while (p != end && fast::isDigit(*p) && digitCount < fast::maxDigits) {
        mantissa = mantissa * 10 + (*p++ - '0');
        ++digitCount;
    }
    if (p == integerStart) return nullptr;
    std::size_t fractionDigits = 0;
    if (p != end && *p == '.') {
        ++p;
        const unsigned char* const fractionStart = p;
        while (p != end && fast::isDigit(*p) && digitCount < fast::maxDigits) {
            mantissa = mantissa * 10 + (*p++ - '0');
            ++digitCount;
        }
        fractionDigits = static_cast<std::size_t>(p - fractionStart);
        if (fractionDigits == 0 || !fast::decimalPointIsDot()) return nullptr;
    }
    if (mantissa > fast::maxExactMantissa) return nullptr;
    // A signed integer and a power of ten, both exact, and one correctly rounded division: the
    // same bits as the C library's correctly rounded conversion, in any rounding mode.
    const double integer = static_cast<double>(mantissa);
    const double signedInteger = negative ? -integer : integer;
    value = fractionDigits > 0 ? signedInteger / fast::exactPowersOfTen[fractionDigits] : signedInteger;
    return p;
#endif
}

}  // namespace vorplex_numbers

#endif  // VORPLEX_NUMBERS_HPP
