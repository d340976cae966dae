// Finding where a line stops: the first byte 10, 13 or 26 in a range of the stream's bytes.
// Shared by the line reader and its tests, never by the library's users.
#ifndef VORPLEX_LINESCAN_HPP
#define VORPLEX_LINESCAN_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorplex_internal {

// One bit per byte: the high bit of each byte of the word that is zero, and no other bit. The
// low seven bits are added without a carry into the next byte, so a zero byte never marks its
// neighbours (the shorter borrow-based test does, above a true zero).
inline std::uint64_t zeroBytes(std::uint64_t word) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((word & low7) + low7) | word | low7);
}

constexpr std::uint64_t everyByte(unsigned char c) { return 0x0101010101010101ULL * c; }

inline bool isLineStop(unsigned char c) { return c == 10 || c == 13 || c == 26; }

// Eight bytes at a time, in plain C++; a word that holds a stop is searched byte by byte, so
// the result does not depend on the byte order.
inline const unsigned char* findLineStopWordwise(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t stops = zeroBytes(word ^ everyByte(10)) |
                                    zeroBytes(word ^ everyByte(13)) |
                                    zeroBytes(word ^ everyByte(26));
        if (stops != 0) break;
        p += 8;
    }
    while (p != end && !isLineStop(*p)) ++p;
    return p;
}

#if defined(__SSE2__)
// Sixteen bytes at a time (SSE2 is part of every x86-64 processor); the tail goes wordwise.
inline const unsigned char* findLineStopBlockwise(const unsigned char* p,
                                                  const unsigned char* end) {
    const __m128i lineFeeds = _mm_set1_epi8(10);
    const __m128i carriageReturns = _mm_set1_epi8(13);
    const __m128i endMarks = _mm_set1_epi8(26);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeeds), _mm_cmpeq_epi8(block, carriageReturns)),
            _mm_cmpeq_epi8(block, endMarks));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (mask != 0) return p + __builtin_ctz(mask);
        p += 16;
    }
    return findLineStopWordwise(p, end);
}

// For the rest of a long line, where no stop is likely for a long way: 64 bytes a step, with
// one test for the four blocks. The test looks for any byte below 27, as the stops are, which
// text seldom holds otherwise; a step that has one is searched for the stops themselves.
inline const unsigned char* findLineStopFar(const unsigned char* p, const unsigned char* end) {
    const __m128i highestStop = _mm_set1_epi8(26);
    while (end - p >= 64) {
        __m128i low = _mm_setzero_si128();
        for (std::ptrdiff_t offset = 0; offset < 64; offset += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
            low = _mm_or_si128(low, _mm_cmpeq_epi8(_mm_min_epu8(block, highestStop), block));
        }
        if (_mm_movemask_epi8(low) != 0) {
            const unsigned char* const stop = findLineStopBlockwise(p, p + 64);
            if (stop != p + 64) return stop;
        }
        p += 64;
    }
    return findLineStopBlockwise(p, end);
}
#endif

// The first byte of [p, end) that ends a line in line reading, or end.
inline const unsigned char* findLineStop(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    return findLineStopBlockwise(p, end);
#else
    return findLineStopWordwise(p, end);
#endif
}

// The same, for a stretch that is likely to hold no stop for a long way.
inline const unsigned char* findFarLineStop(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    return findLineStopFar(p, end);
#else
    return findLineStopWordwise(p, end);
#endif
}

}  // namespace vorplex_internal

#endif  // VORPLEX_LINESCAN_HPP
