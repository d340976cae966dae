// Seeding of the random source, the draws beyond next(int), and the guards that keep the
// standard generator out of programs built on the library. The step and the bounded draws are
// inline in the header, so that a generator's inner loop compiles to a few integer operations.
// docs/reference.md writes out every algorithm here: the draws are part of the contract.
#include <vorplex>

#include <cmath>
#include <new>
#include <stdexcept>
#include <numeric>
#include <unordered_set>

#include "internal.hpp"
#include "options.hpp"

namespace {

constexpr std::uint64_t argumentAddend = 0x88A12C38ULL;

// A byte as a signed char widened to 32 bits and read back unsigned: bytes 0x80 to 0xFF carry the
// sign bits 0xFFFFFF00 into the seed. Spelled out on the unsigned byte, so that the result is the
// same whatever the signedness of char on the platform.
std::uint64_t seedValueOf(char byte) {
    const std::uint32_t value = static_cast<unsigned char>(byte);
    return value < 0x80u ? value : value + 0xFFFFFF00u;
}

// Lets go of what distinct holds before the report, which needs memory of its own.
[[noreturn]] void failDistinctMemory(int k, std::vector<long long>& values,
                                     std::vector<std::uint64_t>& chosen,
                                     std::unordered_set<std::uint64_t>& taken) {
    std::vector<long long>().swap(values);
    std::vector<std::uint64_t>().swap(chosen);
    std::unordered_set<std::uint64_t>().swap(taken);
    reportFailure("random_t::distinct(int k, long long a, long long b): can not hold k = " +
                  std::to_string(k) + " values in memory");
}

}  // namespace

void random_t::failNonPositive() { reportFailure("random_t::next(int n): n must be positive"); }

void random_t::failReversed(int a, int b) {
    reportFailure("random_t::next(int a, int b): needs a <= b, but a = " + toText(a) +
                  " and b = " + toText(b));
}

void random_t::failMixedSigns(const std::string& a, const std::string& b) {
    reportFailure(
        "random_t::next(long long a, long long b): needs both ends in the range of long "
        "long, but a = " +
        a + " and b = " + b);
}

void random_t::failEmptyContainer() {
    reportFailure("random_t::any(container): the container is empty");
}

void random_t::failNegativeWeight(std::size_t index, long long weight) {
    reportFailure("random_t::weighted(weights): weights[" + std::to_string(index) +
                  "] = " + toText(weight) + " is not a finite non-negative number");
}

std::uint64_t random_t::nextBelow(std::uint64_t width) {
    // Narrow ranges take next(int)'s one-step path, so widening a generator's ints to long long
    // keeps its files.
    if (width - 1 < 0x7FFFFFFFu) return static_cast<std::uint64_t>(next(static_cast<int>(width)));
    if (width == 0) return nextBits64();
    // 2^64 mod width: rejecting the words below it leaves a multiple of width words.
    const std::uint64_t rejectBelow = (0 - width) % width;
    for (;;) {
        const std::uint64_t word = nextBits64();
        if (word >= rejectBelow) return word % width;
    }
}

long long random_t::next(long long a, long long b) {
    if (a > b) {
        reportFailure("random_t::next(long long a, long long b): needs a <= b, but a = " +
                      toText(a) + " and b = " + toText(b));
    }
    const std::uint64_t width = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    // The sum wraps modulo 2^64 on purpose: it lands in [a, b] read back as signed.
    const std::uint64_t drawn = static_cast<std::uint64_t>(a) + nextBelow(width);
    return static_cast<long long>(drawn);
}

unsigned long long random_t::next(unsigned long long a, unsigned long long b) {
    if (a > b) {
        reportFailure(
            "random_t::next(unsigned long long a, unsigned long long b): needs a <= b, but a = " +
            toText(a) + " and b = " + toText(b));
    }
    // The width b - a + 1 is 0 for the full range, which nextBelow takes as 2^64.
    return a + nextBelow(b - a + 1);
}

double random_t::next(double a, double b) {
    if (!(a <= b) || !std::isfinite(a) || !std::isfinite(b)) {
        reportFailure("random_t::next(double a, double b): needs finite a <= b, but a = " +
                      toText(a) + " and b = " + toText(b));
    }
    double unit = nextUnit();
    if (a == b) return a;
    // One correctly rounded fma, so no compiler's contraction choice can change a draw. A span
    // past the largest double is taken as the weighted mean of the ends instead.
    const double span = b - a;
    for (;;) {
        const double value =
            std::isfinite(span) ? std::fma(span, unit, a) : std::fma(b, unit, a * (1 - unit));
        if (value < b) return value;
        unit = nextUnit();
    }
}

std::vector<int> random_t::perm(int n) {
    if (n < 0) reportFailure("random_t::perm(int n): needs n >= 0, but n = " + toText(n));
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    shuffle(order.begin(), order.end());
    return order;
}

std::vector<long long> random_t::distinct(int k, long long a, long long b) {
    // The count of values, b - a + 1, is 0 for the full 64-bit range, which holds any k.
    const std::uint64_t count = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    const bool fullRange = a <= b && count == 0;
    if (k < 0 || (k > 0 && (a > b || (!fullRange && static_cast<std::uint64_t>(k) > count)))) {
        reportFailure(
            "random_t::distinct(int k, long long a, long long b): needs 0 <= k <= b - a + 1, but k = " +
            toText(k) + ", a = " + toText(a) + " and b = " + toText(b));
    }
    // Floyd's sampling: offsets j from count - k to count - 1 (mod 2^64), each time the draw t in
    // [0, j] or, when t is taken already, j itself. Every set of k offsets is equally likely; the
    // shuffle then makes every order equally likely.
    // Everything is reserved before the first draw: the values, the offsets taken and a table
    // of their bucket heads, so a k too large for memory ends here, naming k, and not midway.
    std::vector<long long> values;
    std::vector<std::uint64_t> chosen;
    std::unordered_set<std::uint64_t> taken;
    try {
        values.reserve(static_cast<std::size_t>(k));
        chosen.reserve(static_cast<std::size_t>(k));
        taken.reserve(static_cast<std::size_t>(k));
        for (std::uint64_t j = count - static_cast<std::uint64_t>(k); j != count; ++j) {
            std::uint64_t t = nextBelow(j + 1);
            // Every offset taken so far is below j, so j itself is always free.
            if (!taken.insert(t).second) {
                t = j;
                taken.insert(j);
            }
            chosen.push_back(t);
        }
    } catch (const std::bad_alloc&) {
        failDistinctMemory(k, values, chosen, taken);
    } catch (const std::length_error&) {
        failDistinctMemory(k, values, chosen, taken);
    }
    shuffle(chosen.begin(), chosen.end());
    for (const std::uint64_t offset : chosen)
        values.push_back(static_cast<long long>(static_cast<std::uint64_t>(a) + offset));
    return values;
}

std::size_t random_t::weightedWhole(const std::vector<std::uint64_t>& weights) {
    std::uint64_t total = 0;
    for (const std::uint64_t w : weights) {
        if (w > UINT64_MAX - total)
            reportFailure("random_t::weighted(weights): the weights sum past 2^64 - 1");
        total += w;
    }
    if (total == 0) reportFailure("random_t::weighted(weights): the weights sum to 0");
    const std::uint64_t target = nextBelow(total);
    std::uint64_t prefix = 0;
    std::size_t i = 0;
    while ((prefix += weights[i]) <= target) ++i;
    return i;
}

std::size_t random_t::weightedReal(const std::vector<double>& weights) {
    double total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double w = weights[i];
        if (!(w >= 0) || !std::isfinite(w)) {
            reportFailure("random_t::weighted(weights): weights[" + std::to_string(i) +
                          "] = " + toText(w) + " is not a finite non-negative number");
        }
        total += w;
    }
    if (!std::isfinite(total))
        reportFailure("random_t::weighted(weights): the weights sum past the largest double");
    if (total == 0) reportFailure("random_t::weighted(weights): the weights sum to 0");
    const double target = nextUnit() * total;
    // The same sums in the same order as the total; when rounding leaves the target at or past
    // the last sum, the last positive weight takes it.
    double prefix = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] == 0) continue;
        prefix += weights[i];
        if (prefix > target) return i;
        last = i;
    }
    return last;
}

void registerGen(int argc, char* argv[]) {
    std::uint64_t state = random_t::defaultState;
    for (int i = 1; i < argc; ++i) {
        for (const char* byte = argv[i]; *byte != '\0'; ++byte) {
            state = state * (seedValueOf(*byte) * random_t::multiplier) + random_t::addend;
        }
        // Applied to an empty argument too, so "" and no argument seed differently.
        state += argumentAddend;
    }
    rnd.state = state & random_t::stateMask;
    vorplex_options::keepArguments(argc, argv);
    vorplex_internal::checkStandardOutputAtExit();
}

void forbiddenSrand(unsigned int) {
    quitf(
        Fail, "%s",
        "Don't use srand(), you should use 'registerGen(argc, argv);' to initialize generator seed");
}

int forbiddenRand() { quitf(Fail, "%s", "Don't use rand(), use rnd.next()"); }
