// Sections for the number readers: 10,000,000 32-bit and 64-bit integers (10 a line, uniform over
// the whole range) and 2,000,000 reals like -123.456789, each read by vorplex in a checker's
// loop, by scanf, by std::cin and by std::from_chars over the mapped file.
#include <charconv>
#include <cstring>
#include <iostream>
#include <random>

#include "bench.hpp"

#include <vorplex>

namespace {

constexpr int integerCount = 10000000;
constexpr int realCount = 2000000;
// The separator after value i is an LF when i + 1 is a multiple of this, else a space. Both counts
// are multiples of 10, so each file ends in an LF.
constexpr int perLine = 10;

template <typename T>
void writeIntegers(std::FILE* file) {
    // Holds output back until its buffer fills. Its destructor writes the rest on return, so this
    // must end before the caller closes the file.
    bench::Writer out(file);
    // The fixed seed gives the same values on each run of the same build, so checksums can be
    // compared between runs.
    std::mt19937_64 engine(4);
    std::uniform_int_distribution<T> value(std::numeric_limits<T>::min(),
                                           std::numeric_limits<T>::max());
    char text[32];
    for (int i = 0; i < integerCount; ++i) {
        // to_chars adds no terminating null, so written.ptr is the free place for the separator.
        // The longest value, -9223372036854775808, takes 20 of the 32 bytes.
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, value(engine));
        *written.ptr = (i + 1) % perLine == 0 ? '\n' : ' ';
        out.put(text, static_cast<std::size_t>(written.ptr + 1 - text));
    }
}

void writeReals(std::FILE* file) {
    bench::Writer out(file);
    std::mt19937_64 engine(5);
    // Drawn as whole millionths, so every value has exactly six decimals and lies between
    // -999.999999 and 999.999999.
    std::uniform_int_distribution<long long> millionths(-999999999, 999999999);
    char text[32];
    for (int i = 0; i < realCount; ++i) {
        const long long v = millionths(engine);
        // The sign is printed apart from the digits because the integer part can be zero: -500000
        // gives 0 and 500000, and must come out as -0.500000. Likewise -123456789 becomes
        // -123.456789.
        const long long magnitude = v < 0 ? -v : v;
        const int length = std::snprintf(text, sizeof text, "%s%lld.%06lld%c", v < 0 ? "-" : "",
                                         magnitude / 1000000, magnitude % 1000000,
                                         (i + 1) % perLine == 0 ? '\n' : ' ');
        out.put(text, static_cast<std::size_t>(length));
    }
}

// Summing bit patterns as integers avoids floating-point rounding in the sum, so a reader that is
// off by one last bit in a single value gets a different checksum.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What one value adds to a section's checksum: an integer itself, a real its bits.
template <typename T>
std::uint64_t checksumOf(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return bitsOf(value);
    } else {
        // A negative value wraps modulo 2^64, so -1 adds 2^64 - 1. The unsigned sum may overflow
        // without undefined behaviour.
        return static_cast<std::uint64_t>(value);
    }
}

// vorplex, as a checker reads the contestant's output.
std::uint64_t vorplexInt32(const char* path) {
    outputStream.openFile(path, Output);
    std::uint64_t sum = 0;
    while (!outputStream.atFileEndAfterBlanks())
        sum += static_cast<std::uint64_t>(outputStream.readInt());
    return sum;
}
std::uint64_t vorplexInt64(const char* path) {
    outputStream.openFile(path, Output);
    std::uint64_t sum = 0;
    while (!outputStream.atFileEndAfterBlanks())
        sum += static_cast<std::uint64_t>(outputStream.readLong());
    return sum;
}
std::uint64_t vorplexReal(const char* path) {
    outputStream.openFile(path, Output);
    std::uint64_t sum = 0;
    while (!outputStream.atFileEndAfterBlanks()) sum += bitsOf(outputStream.readDouble());
    return sum;
}

// Each format is a literal, so that the compiler checks it against the argument.
bool scanOne(int& value) { return std::scanf("%d", &value) == 1; }
bool scanOne(long long& value) { return std::scanf("%lld", &value) == 1; }
// At the end of the file scanf returns EOF, and on text that is no number 0. Either one ends the
// loop in scanfRead.
bool scanOne(double& value) { return std::scanf("%lf", &value) == 1; }

template <typename T>
std::uint64_t scanfRead(const char* path) {
    // scanf reads only stdin, so the file is put in its place. It is never put back, as the
    // process runs just this one reader.
    if (std::freopen(path, "r", stdin) == nullptr) std::abort();
    std::uint64_t sum = 0;
    T value;
    while (scanOne(value)) {
        sum += checksumOf(value);
    }
    return sum;
}

template <typename T>
std::uint64_t cinRead(const char* path) {
    if (std::freopen(path, "r", stdin) == nullptr) std::abort();
    // Has to come before the first read from cin; after input has begun, its effect is
    // implementation-defined.
    std::ios::sync_with_stdio(false);
    std::uint64_t sum = 0;
    T value;
    while (std::cin >> value) {
        sum += checksumOf(value);
    }
    return sum;
}

template <typename T>
std::uint64_t limitRead(const char* path) {
    const bench::MappedFile file(path);
    std::uint64_t sum = 0;
    const char* p = file.begin;
    for (;;) {
        while (p != file.end && bench::isBlankByte(*p)) ++p;
        // Tested after the blanks are skipped: the file's closing LF would otherwise leave
        // from_chars an empty range, which it reports as an error, and the run would abort.
        if (p == file.end) break;
        T value;
        const std::from_chars_result parsed = std::from_chars(p, file.end, value);
        if (parsed.ec != std::errc()) std::abort();
        sum += checksumOf(value);
        // Parsing resumes at the first character that is not part of the number, here its
        // separator.
        p = parsed.ptr;
    }
    return sum;
}

using bench::Role;

const bench::Registration int32Section({10,
                                        "int32",
                                        writeIntegers<int>,
                                        {{"vorplex readInt", Role::Library, vorplexInt32},
                                         {"scanf", Role::Scanf, scanfRead<int>},
                                         {"cin", Role::Other, cinRead<int>},
                                         {"from_chars (limit)", Role::Limit, limitRead<int>}}});

const bench::Registration int64Section({20,
                                        "int64",
                                        writeIntegers<long long>,
                                        {{"vorplex readLong", Role::Library, vorplexInt64},
                                         {"scanf", Role::Scanf, scanfRead<long long>},
                                         {"cin", Role::Other, cinRead<long long>},
                                         {"from_chars (limit)", Role::Limit,
                                          limitRead<long long>}}});

// Checksums are compared with the first reader's, so all four must turn each decimal into the
// identical double.
const bench::Registration realSection({30,
                                       "reals",
                                       writeReals,
                                       {{"vorplex readDouble", Role::Library, vorplexReal},
                                        {"scanf", Role::Scanf, scanfRead<double>},
                                        {"cin", Role::Other, cinRead<double>},
                                        {"from_chars (limit)", Role::Limit, limitRead<double>}}});

}  // namespace
