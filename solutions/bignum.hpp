// bignum: the reference solution's non-negative integer of fixed capacity.
//
// A value is limbs[i] * base^i summed over i < len, with base 1 000 000 (six decimal digits per
// limb, so a product of a limb by a small factor still fits 32 bits). The whole record, all
// lenmax limbs, is always present: no heap storage, and a copy is a plain record copy.
//
// Invariants kept by every operation: every limb is below base; every limb at index len or
// above is zero (the right-hand operand's limbs beyond its length are read and relied on);
// len is 0 or the top limb is not zero (comparison looks at the lengths first).
//
// The only error signal is a thrown std::exception: limb(i) from index lenmax on, which stops
// += on a sum needing lenmax + 1 limbs and -= on a subtrahend above the minuend, and *= on a
// product needing lenmax + 1 limbs. The left operand is then partly updated and unusable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <ostream>
#include <string>

struct bignum {
    // The largest value, 2W + 2^k - 1 for k = 1000 and every value 1000, has 305 digits;
    // 100 limbs of six digits hold 600, so the solution never comes near the capacity.
    static constexpr std::uint32_t lenmax = 100;

    std::uint32_t base = 1000000;
    std::uint32_t len = 0;
    std::uint32_t limbs[lenmax] = {};

    bignum() = default;

    explicit bignum(std::uint32_t v) {
        while (v > 0) {
            limbs[len] = v % base;
            v /= base;
            ++len;
        }
    }

    std::uint32_t limb(std::uint32_t i) const {
        if (i >= lenmax) {
            throw std::exception();
        }
        return limbs[i];
    }

    bignum& operator+=(const bignum& y) {
        const std::uint32_t n = len > y.len ? len : y.len;
        std::uint32_t i = 0;
        std::uint32_t carry = 0;
        while (i < n || carry != 0) {
            // y's limb first: at index lenmax it throws before limbs[i] is touched.
            const std::uint32_t yi = y.limb(i);
            const std::uint32_t t = limbs[i] + yi + carry;
            limbs[i] = t % base;
            carry = t / base;
            ++i;
        }
        if (i > len) {
            len = i;
        }
        return *this;
    }

    bignum& operator-=(const bignum& y) {
        std::uint32_t i = 0;
        std::uint32_t borrow = 0;
        while (i < y.len || borrow != 0) {
            const std::uint32_t d = y.limb(i) + borrow;
            if (d > limbs[i]) {
                limbs[i] = limbs[i] + base - d;
                borrow = 1;
            } else {
                limbs[i] -= d;
                borrow = 0;
            }
            ++i;
        }
        trim();
        return *this;
    }

    // The product is formed in 64 bits, so a factor of any size gives the exact product; the
    // solution itself only ever doubles.
    bignum& operator*=(std::uint32_t m) {
        std::uint32_t i = 0;
        std::uint64_t carry = 0;
        while (carry != 0 || i < len) {
            if (i == lenmax) {
                throw std::exception();
            }
            const std::uint64_t t = std::uint64_t{limbs[i]} * m + carry;
            limbs[i] = static_cast<std::uint32_t>(t % base);
            carry = t / base;
            ++i;
        }
        if (i > len) {
            len = i;
        }
        // Only a factor of 0 leaves zero limbs on top; dropping them keeps zero at len 0.
        trim();
        return *this;
    }

    void trim() {
        while (len > 0 && limbs[len - 1] == 0) {
            --len;
        }
    }
};

// Negative, zero or positive as x is below, equal to or above y; only the sign is meaningful.
inline std::int32_t compare(const bignum& x, const bignum& y) {
    if (x.len != y.len) {
        return static_cast<std::int32_t>(x.len) - static_cast<std::int32_t>(y.len);
    }
    for (std::uint32_t i = x.len; i-- > 0;) {
        const std::uint32_t yi = y.limb(i);
        if (x.limbs[i] != yi) {
            return static_cast<std::int32_t>(x.limbs[i]) - static_cast<std::int32_t>(yi);
        }
    }
    return 0;
}

inline bool operator<(const bignum& x, const bignum& y) { return compare(x, y) < 0; }

inline bignum operator+(const bignum& x, const bignum& y) {
    bignum sum = x;
    sum += y;
    return sum;
}

inline bignum operator-(const bignum& x, const bignum& y) {
    bignum difference = x;
    difference -= y;
    return difference;
}

// Decimal digits of v. One buffer serves every call: not reentrant, not for threads.
inline std::string num2str(std::uint32_t v) {
    static char buffer[11];
    std::snprintf(buffer, sizeof buffer, "%lu", static_cast<unsigned long>(v));
    return std::string(buffer);
}

inline std::string big2str(const bignum& x) {
    if (x.len == 0) {
        return "0";
    }
    std::string text = num2str(x.limbs[x.len - 1]);
    for (std::uint32_t i = x.len - 1; i-- > 0;) {
        const std::string digits = num2str(x.limbs[i]);
        text.append(6 - digits.size(), '0');
        text += digits;
    }
    return text;
}

// Inserted as a string is, so the stream's width and fill apply.
inline std::ostream& operator<<(std::ostream& os, const bignum& x) { return os << big2str(x); }
