// The decimal reading shared by the score lists and the judge's records: C-library white space,
// an optional sign, then digits. Values beyond 32 bits stop at the nearest bound, where the C
// library's own conversions are undefined or wrap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace valuer_decimal {

constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

inline std::int32_t clampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp(value, int32Min, int32Max));
}

// White space as atoi and fscanf skip it (the "C" locale's isspace set, bytes 9 to 13 and 32).
inline bool isCSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Digits are fed one at a time; the magnitude stops growing once it is past every 32-bit value.
struct SaturatingDecimal {
    bool negative = false;
    std::int64_t magnitude = 0;

    void addDigit(int c) { magnitude = std::min(magnitude * 10 + (c - '0'), int32Max + 1); }
    std::int32_t value() const { return clampToInt32(negative ? -magnitude : magnitude); }
};

}  // namespace valuer_decimal
