// The fixed-width solutions' arithmetic: the reference algorithm on signed machine integers of
// one width that wrap silently on overflow, as two's complement does. Every step is computed in
// the unsigned type of that width, where wrapping is defined, and read back as signed, so no
// signed overflow ever happens.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

// Whether the lower end becomes 0 where pw is above sum, or stays sum - pw + 1 throughout.
enum class LowerEnd { RaisedToZero, AsComputed };

template <typename Signed>
struct FixedWidthResults {
    Signed lo;
    Signed hi;
};

// The signed value whose two's-complement bits are u, without relying on the conversion of an
// out-of-range unsigned value.
template <typename Signed>
Signed asSigned(std::make_unsigned_t<Signed> u) {
    static_assert(std::is_signed_v<Signed> && sizeof(Signed) >= sizeof(int),
                  "narrower types would be promoted to int");
    if (u <= static_cast<std::make_unsigned_t<Signed>>(std::numeric_limits<Signed>::max())) {
        return static_cast<Signed>(u);
    }
    // u - 2^n, formed as -(2^n - 1 - u) - 1, where 2^n - 1 - u = ~u fits.
    return static_cast<Signed>(-static_cast<Signed>(~u) - 1);
}

// lo and hi for the k values a[0..k-1], each already within 0..amax.
template <typename Signed>
FixedWidthResults<Signed> solveFixedWidth(const int* a, int k, LowerEnd lowerEnd) {
    using Unsigned = std::make_unsigned_t<Signed>;
    Unsigned sum = 0;
    Unsigned pw = 1;
    for (int i = k - 1; i >= 0; --i) {
        sum = (sum + static_cast<Unsigned>(static_cast<Signed>(a[i]))) * 2u;
        pw *= 2u;
    }
    FixedWidthResults<Signed> results{};
    results.hi = asSigned<Signed>(sum + pw - 1u);
    if (lowerEnd == LowerEnd::RaisedToZero && asSigned<Signed>(pw) > asSigned<Signed>(sum)) {
        results.lo = 0;
    } else {
        results.lo = asSigned<Signed>(sum - pw + 1u);
    }
    return results;
}
