// Fuzz target: the solutions' reading of orvels.in over arbitrary bytes, then the reference
// arithmetic (the program's own) on what was read.
//
// Every value read must be what a plain scan of the stream's integer format gives (C-library
// white space skipped, an optional sign, digits, the value within int; anything else fails,
// and once a read has failed every later one fails too), a failed read coming back as -1.
// Where the checks of k and of every a[i] pass, the two results must equal the same formulas
// in 128-bit arithmetic (k up to 100), and otherwise be plain decimals with lo <= hi and at
// most 305 digits.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "bignum.hpp"
#include "exact_solution.hpp"
#include "fuzz_support.hpp"
#include "solution_io.hpp"

using fuzz_support::require;

namespace {

__extension__ typedef unsigned __int128 Wide;

// The integer extraction of the standard stream over the same bytes, as a scan.
struct ReferenceReader {
    std::string bytes;
    std::size_t position = 0;
    bool failed = false;

    static bool isCSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(int c) { return c >= '0' && c <= '9'; }

    int next() {
        if (failed) return -1;
        while (position < bytes.size() && isCSpace(static_cast<unsigned char>(bytes[position])))
            ++position;
        bool negative = false;
        if (position < bytes.size() && (bytes[position] == '+' || bytes[position] == '-')) {
            negative = bytes[position] == '-';
            ++position;
        }
        long long magnitude = 0;
        bool anyDigit = false;
        bool tooLarge = false;
        while (position < bytes.size() && isDigit(static_cast<unsigned char>(bytes[position]))) {
            anyDigit = true;
            magnitude = magnitude * 10 + (bytes[position++] - '0');
            if (magnitude > 2147483648LL) {
                tooLarge = true;
                magnitude = 2147483648LL;
            }
        }
        if (!anyDigit || tooLarge || (!negative && magnitude > 2147483647LL)) {
            failed = true;
            return -1;
        }
        return static_cast<int>(negative ? -magnitude : magnitude);
    }
};

std::string wideText(Wide value) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

std::string bigText(const bignum& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

bool isPlainDecimal(const std::string& text) {
    if (text.empty() || text.size() > 305 || (text.size() > 1 && text[0] == '0')) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool notGreater(const std::string& x, const std::string& y) {
    return x.size() != y.size() ? x.size() < y.size() : x <= y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::stringbuf source(bytes, std::ios::in);
    std::streambuf* const saved = std::cin.rdbuf(&source);
    std::cin.clear();
    ReferenceReader reference{bytes};

    int a[kmax] = {};
    const int k = readValue();
    require(k == reference.next(), "k differs from the reference scan");
    bool valid = k >= 1 && k <= kmax;
    for (int i = 0; valid && i < k; ++i) {
        a[i] = readValue();
        require(a[i] == reference.next(), "a value differs from the reference scan");
        valid = a[i] >= 0 && a[i] <= amax;
    }
    std::cin.rdbuf(saved);
    std::cin.clear();
    if (!valid) return 0;

    const ExactResults results = solveExactly(a, k);
    const std::string loText = bigText(results.lo);
    const std::string hiText = bigText(results.hi);
    require(isPlainDecimal(loText) && isPlainDecimal(hiText), "results are not plain decimals");
    require(notGreater(loText, hiText), "lo is above hi");

    if (k <= 100) {
        Wide twiceW = 0;
        for (int i = k - 1; i >= 0; --i) twiceW = (twiceW + static_cast<Wide>(a[i])) * 2;
        const Wide span = (static_cast<Wide>(1) << k) - 1;
        require(hiText == wideText(twiceW + span), "hi differs from 128-bit arithmetic");
        require(loText == wideText(twiceW > span ? twiceW - span : 0),
                "lo differs from 128-bit arithmetic");
    }
    return 0;
}
