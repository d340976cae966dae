// Fuzz target: the readers' fast routes, which decide a number straight from the stream's
// buffer, against independent references: for integers the canonical-form rule with strtoll,
// for reals the C library's "%lf" itself.
//
// The input is scanned at every token start (its first byte and each byte after a blank). A
// fast route may always decline; but a number it vouches for that ends at a blank must be one
// the reference accepts, with the same value (for reals, the same bits), and an integer must
// print back as its token through toText. Declining paths that end the process are the token
// driver's concern.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "numbers.hpp"

using fuzz_support::require;

namespace {

bool isBlank(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// "0", or an optional minus and digits without a leading zero, and not "-0", within 64 bits.
bool referenceInteger(const std::string& token, long long& value) {
    const std::size_t start = !token.empty() && token[0] == '-' ? 1 : 0;
    if (token.size() == start) return false;
    for (std::size_t i = start; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') return false;
    }
    if (token[start] == '0' && (token.size() - start > 1 || start == 1)) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(token.c_str(), &end, 10);
    return errno != ERANGE && end == token.c_str() + token.size();
}

bool referenceReal(const std::string& token, double& value) {
    if (token.find('\0') != std::string::npos) return false;
    std::string rest(token.size() + 1, '\0');
    return std::sscanf(token.c_str(), "%lf%s", &value, &rest[0]) == 1;
}

bool sameReal(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
}

void checkAt(const unsigned char* begin, const unsigned char* end) {
    long long integer = 0;
    const unsigned char* stop = vorplex_numbers::scanCanonicalInteger(begin, end, integer);
    if (stop != nullptr && stop != end && isBlank(*stop)) {
        const std::string token(reinterpret_cast<const char*>(begin),
                                static_cast<std::size_t>(stop - begin));
        long long expected = 0;
        require(referenceInteger(token, expected),
                "fast route took an integer the canonical rule refuses");
        require(integer == expected, "fast route integer value");
        require(toText(integer) == token, "an accepted integer does not print back as its token");
    }
    double real = 0;
    stop = vorplex_numbers::scanPlainDecimal(begin, end, real);
    if (stop != nullptr && stop != end && isBlank(*stop)) {
        const std::string token(reinterpret_cast<const char*>(begin),
                                static_cast<std::size_t>(stop - begin));
        double expected = 0;
        require(referenceReal(token, expected), "fast route took a real %lf refuses");
        require(sameReal(real, expected), "fast route real differs from %lf");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size: the word-at-a-time scan must stay inside it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = begin + bytes.size();
    for (const unsigned char* p = begin; p != end; ++p) {
        if (p == begin || isBlank(p[-1])) checkAt(p, end);
    }
    return 0;
}
