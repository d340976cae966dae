// The conversions behind the number readers, shared by tokens.cpp and numbers.cpp. They take the
// token with its length, so that a zero byte inside a token is part of what is judged.
#ifndef VORPLEX_NUMBERS_HPP
#define VORPLEX_NUMBERS_HPP

#include <vorplex>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <langinfo.h>

namespace vorplex_numbers {

// Reports prefix + DQ + token + DQ + " found" as a presentation error on the stream; a token
// longer than 64 bytes is quoted by its first 30 and last 31 bytes.
[[noreturn]] void refuseToken(InStream& stream, const char* prefix, const char* token,
                              std::size_t length);
// The same with the token already as the message quotes it.
[[noreturn]] void refuseQuoted(InStream& stream, const char* prefix, const std::string& shown);
// The integer message for a token longer than any integer, quoted as shown.
[[noreturn]] void refuseLongInteger(InStream& stream, const std::string& shown);

// No integer token is longer: 19 digits and a sign, or 20 digits that the wrap test refuses.
constexpr std::size_t maxIntegerLength = 20;

// The integer readers read a token on to this length and no further: one longer is refused as
// any token past 20 bytes is, quoted by its first bytes and the last bytes read, so that an
// endless token (a pipe of digits, /dev/zero) is decided too. Shorter tokens are quoted by their
// true end.
constexpr std::size_t longestIntegerScan = std::size_t{1} << 28;  // 256 MiB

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
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18,
};

inline bool isDigit(unsigned char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Whether the current numeric locale writes the decimal point as a dot, as the fast route reads it.
inline bool decimalPointIsDot() {
    const char* radix = nl_langinfo(RADIXCHAR);
    return radix != nullptr && radix[0] == '.' && radix[1] == '\0';
}

// The count of leading digit bytes in the 8 bytes at p (little-endian), and their value.
inline unsigned leadingDigitsOfWord(const unsigned char* p, std::uint64_t& value) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // A digit byte becomes 0 to 9, any other byte 10 or more; the high bit of each byte of
    // nonDigit marks a byte of 10 or more.
    const std::uint64_t x = word ^ 0x3030303030303030ULL;
    const std::uint64_t nonDigit =
        (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    const unsigned count = nonDigit == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(nonDigit)) / 8;
    if (count == 0) {
        value = 0;
        return 0;
    }
    // The digits moved to the top bytes with zeros before them, then combined pairwise: bytes,
    // then pairs, then groups of four.
    std::uint64_t v = x << (8 * (8 - count));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    value = v;
    return count;
}

inline constexpr std::uint64_t powersOfTen[9] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

}  // namespace fast

// "0" or an optional minus and 1 to 19 digits without a leading zero, within 64 bits.
inline const unsigned char* scanCanonicalInteger(const unsigned char* begin,
                                                 const unsigned char* end, long long& value) {
    std::uint64_t signLength = begin != end && *begin == '-' ? 1 : 0;
#if defined(__GNUC__)
    // Signs come at random: hidden from the optimiser, the sign is added and masked in rather
    // than branched on, which would mispredict on every other number.
    __asm__("" : "+r"(signLength));
#endif
    const unsigned char* p = begin + signLength;
    const unsigned char* const digits = p;
    std::uint64_t magnitude = 0;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - p >= 24) {
        // Eight digits at a time; 24 bytes cover any 19 digits and the byte after them. Each word
        // is loaded where it lies if the words before it are all digits, so that no load waits
        // for the count of the word before: the end is known one count after the loads.
        std::uint64_t first = 0;
        const unsigned firstCount = fast::leadingDigitsOfWord(p, first);
        if (firstCount < 8) {
            magnitude = first;
            p += firstCount;
        } else {
            std::uint64_t second = 0;
            const unsigned secondCount = fast::leadingDigitsOfWord(p + 8, second);
            if (secondCount < 8) {
                magnitude = first * fast::powersOfTen[secondCount] + second;
                p += 8 + secondCount;
            } else {
                std::uint64_t third = 0;
                const unsigned thirdCount = fast::leadingDigitsOfWord(p + 16, third);
                if (16 + thirdCount > fast::maxDigits) return nullptr;
                magnitude =
                    (first * fast::powersOfTen[8] + second) * fast::powersOfTen[thirdCount] + third;
                p += 16 + thirdCount;
            }
        }
    } else
#endif
    {
        const unsigned char* const stop =
            static_cast<std::size_t>(end - p) > fast::maxDigits ? p + fast::maxDigits : end;
        while (p != stop && fast::isDigit(*p)) magnitude = magnitude * 10 + (*p++ - '0');
    }
    const std::size_t count = static_cast<std::size_t>(p - digits);
    if (count == 0) return nullptr;
    if (*digits == '0' && (count > 1 || signLength != 0)) return nullptr;
    if (magnitude > std::uint64_t{INT64_MAX} + signLength) return nullptr;
    // The magnitude negated in two's complement when the sign is there: flip every bit, add one.
    const std::uint64_t signedMagnitude = (magnitude ^ (0 - signLength)) + signLength;
    value = static_cast<long long>(signedMagnitude);
    return p;
}

// An optional sign, digits, and optionally a point and digits: at most 19 digits in all, their
// integer at most 2^53, and the locale's decimal point a dot.
inline const unsigned char* scanPlainDecimal(const unsigned char* begin, const unsigned char* end,
                                             double& value) {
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
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (end - p >= 24) {
        // The usual real, fewer than 8 digits on each side of the point, as two words of digits:
        // the same digits, and so the same value, as the loops below take one at a time.
        std::uint64_t integerPart = 0;
        const unsigned integerCount = fast::leadingDigitsOfWord(p, integerPart);
        if (integerCount >= 1 && integerCount < 8 && p[integerCount] == '.') {
            std::uint64_t fractionPart = 0;
            const unsigned fractionCount =
                fast::leadingDigitsOfWord(p + integerCount + 1, fractionPart);
            if (fractionCount >= 1 && fractionCount < 8) {
                if (!fast::decimalPointIsDot()) return nullptr;
                const double integer = static_cast<double>(
                    integerPart * fast::powersOfTen[fractionCount] + fractionPart);
                value = (negative ? -integer : integer) / fast::exactPowersOfTen[fractionCount];
                return p + integerCount + 1 + fractionCount;
            }
        }
    }
#endif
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
    value =
        fractionDigits > 0 ? signedInteger / fast::exactPowersOfTen[fractionDigits] : signedInteger;
    return p;
#endif
}

}  // namespace vorplex_numbers

#endif  // VORPLEX_NUMBERS_HPP
