// Strict reals for validators: plain decimal notation with a bounded number of digits after the
// point. The "%lf" of readDouble takes 1e-1, 0x1p-1, +0.1, .5, 5., 01.5 and inf; a validator
// that must hold a test to one spelling reads its reals here instead.
#include <vorplex>

#include <charconv>
#include <cmath>
#include <cstring>

#include "internal.hpp"
#include "numbers.hpp"
#include "strict_reals.hpp"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The singular appears only when both bounds are 1: bounds 0 and 0 give "0 digits", and 1 and 3
// give "1 to 3 digits".
std::string pointDigitsText(int minAfterPoint, int maxAfterPoint) {
    if (minAfterPoint == 1 && maxAfterPoint == 1) return "1 digit";
    if (minAfterPoint == maxAfterPoint) return std::to_string(minAfterPoint) + " digits";
    return std::to_string(minAfterPoint) + " to " + std::to_string(maxAfterPoint) + " digits";
}

// The bounds come from the calling program and not from the token, so a bad pair goes to
// reportFailure and not to the stream. Passing also means neither bound is negative, which the
// casts to std::size_t in isStrictDecimal depend on.
void checkPointDigits(const char* operation, int minAfterPoint, int maxAfterPoint) {
    if (minAfterPoint < 0 || minAfterPoint > maxAfterPoint) {
        reportFailure(std::string(operation) +
                      ": needs 0 <= minAfterPoint <= maxAfterPoint, but minAfterPoint = " +
                      toText(minAfterPoint) + " and maxAfterPoint = " + toText(maxAfterPoint));
    }
}

// A wrong spelling and a failed conversion both fall through to the one refusal at the end.
// Nothing is returned after refuseToken, so this relies on that call not coming back.
double convertStrict(InStream& stream, const char* token, std::size_t length, int minAfterPoint,
                     int maxAfterPoint) {
    double value = 0;
    if (vorplex_strict::isStrictDecimal(token, length, minAfterPoint, maxAfterPoint)) {
        // The form is plain decimal, so from_chars reads it as the C library would in the C
        // locale; only a magnitude past the largest double is left to refuse.
        const std::from_chars_result read = std::from_chars(token, token + length, value);
        // read.ptr needs no check, since the form test has already matched the token to its last
        // byte.
        if (read.ec == std::errc() && std::isfinite(value)) return value;
    }
    const std::string prefix = "Expected strict double with " +
                               pointDigitsText(minAfterPoint, maxAfterPoint) +
                               " after the point, but ";
    vorplex_numbers::refuseToken(stream, prefix.c_str(), token, length);
}

}  // namespace

// One pass from left to right. For "-12.50" with bounds 1 and 2, integerStart is 1, integerDigits
// 2 and fractionDigits 2, and i ends at the length, 6, so it is accepted.
bool vorplex_strict::isStrictDecimal(const char* token, std::size_t length, int minAfterPoint,
                                     int maxAfterPoint) {
    std::size_t i = 0;
    const bool negative = length > 0 && token[0] == '-';
    if (negative) ++i;
    const std::size_t integerStart = i;
    while (i < length && isDigit(token[i])) ++i;
    const std::size_t integerDigits = i - integerStart;
    // Refuses ".5" (no integer digit) and "01.5" (two digits led by a zero), while "0" and "0.5"
    // go on.
    if (integerDigits == 0 || (integerDigits > 1 && token[integerStart] == '0')) return false;
    bool allZero = integerDigits == 1 && token[integerStart] == '0';
    std::size_t fractionDigits = 0;
    if (i < length && token[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < length && isDigit(token[i])) {
            allZero = allZero && token[i] == '0';
            ++i;
        }
        fractionDigits = i - fractionStart;
        // A bare point as in "5." is refused even when minAfterPoint is 0.
        if (fractionDigits == 0) return false;
    }
    // Whatever stopped the scan early is refused here: "1e-1" leaves i at 1 of 4.
    if (i != length) return false;
    if (negative && allZero) return false;
    // Without a point fractionDigits stays 0, so "5" passes only when minAfterPoint is 0.
    return fractionDigits >= static_cast<std::size_t>(minAfterPoint) &&
           fractionDigits <= static_cast<std::size_t>(maxAfterPoint);
}

double stringToStrictDouble(InStream& stream, const char* token, int minAfterPoint,
                            int maxAfterPoint) {
    checkPointDigits("stringToStrictDouble", minAfterPoint, maxAfterPoint);
    return convertStrict(stream, token, std::strlen(token), minAfterPoint, maxAfterPoint);
}

double InStream::readStrictDouble(double min, double max, int minAfterPoint, int maxAfterPoint,
                                  const std::string& name) {
    checkPointDigits("readStrictDouble", minAfterPoint, maxAfterPoint);
    // In strict mode the short circuit skips the blank-tolerant end test and goes straight to the
    // token.
    if (!strictMode && atFileEndAfterBlanks())
        vorplex_internal::failAtEnd(*this, "Unexpected end of file - double expected");
    const std::string token = scanToken();
    const double value =
        convertStrict(*this, token.data(), token.size(), minAfterPoint, maxAfterPoint);
    // Both ends of the range are themselves allowed.
    if (value < min || value > max) {
        std::string message = "Double";
        if (!name.empty()) {
            message += " parameter [name=" + name + "] equals to " + toText(value) +
                       ", violates the range [";
        } else {
            message += " " + toText(value) + " violates the range [";
        }
        message += toText(min) + ", " + toText(max) + "]";
        quit(PresentationError, message);
    }
    return value;
}
