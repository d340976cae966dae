// Matching: greedy runs that never give a byte back, by the flat program of a pattern built from
// its text or by walking a tree; and lines and tokens read against a pattern, whose compiled forms
// are kept across calls. A line or token that does not match is the fault of the file being read
// and goes through the stream's quit as a presentation error.
//
// A pattern built from its text carries the flat program, which is what matching runs; the tree
// itself is walked only for a node without that form (a child, or a tree built by hand). Both
// give the same answers.
//
// Nothing here recurses on the length of a subject or on the length of a sequence: sequences are
// chains of single children and are walked in loops. Only alternatives nest on the call stack,
// as deep as the pattern text nests them.
#include <vorplex>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__linux__)
#include <link.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.hpp"
#include "linescan.hpp"
#include "pattern_program.hpp"

using vorplex_internal::isMember;
using vorplex_internal::lowestBit;
using vorplex_internal::PatternAccess;

namespace {

template <int N>
bool inRanges(unsigned char c, const unsigned char* low, const unsigned char* width) {
    bool inside = false;
    for (int k = 0; k < N; ++k) inside |= static_cast<unsigned char>(c - low[k]) <= width[k];
    return inside;
}

constexpr std::size_t runBlock = 32;

// Whether every byte of the block is in one of the N runs: no branch per byte, the runs in
// locals, so that the compiler turns it into vector compares.
template <int N>
bool blockInside(const unsigned char* block, const unsigned char* low, const unsigned char* width) {
    unsigned char outside = 0;
    for (std::size_t i = 0; i < runBlock; ++i) {
        unsigned char inside = 0;
        for (int k = 0; k < N; ++k)
            inside |= static_cast<unsigned char>(block[i] - low[k]) <= width[k];
        outside |= inside ^ 1u;
    }
    return outside == 0;
}

// The length of the run of members at s, at most limit. Usually the run reaches the limit, so
// whole blocks are tested first, then the last bytes as one block overlapping the previous one
// (or, for a short stretch, a copy padded with a member); only a run that stops early is then
// walked byte by byte.
template <int N, typename Set>
VORPLEX_NOINLINE std::size_t memberRunInRanges(const Set& set, const unsigned char* s,
                                               std::size_t limit) {
    unsigned char low[N];
    unsigned char width[N];
    for (int k = 0; k < N; ++k) {
        low[k] = set.rangeLow[k];
        width[k] = set.rangeWidth[k];
    }
    std::size_t run = 0;
    if (limit >= runBlock) {
        while (limit - run >= runBlock && blockInside<N>(s + run, low, width)) run += runBlock;
        if (limit - run < runBlock && blockInside<N>(s + limit - runBlock, low, width))
            return limit;
    } else {
        unsigned char padded[runBlock];
        std::memset(padded, low[0], runBlock);
        std::memcpy(padded, s, limit);
        if (blockInside<N>(padded, low, width)) return limit;
    }
    while (run < limit && inRanges<N>(s[run], low, width)) ++run;
    return run;
}

// A few bytes, or a class of many runs, are tested one by one against the 256-bit set.
template <typename Set>
std::size_t memberRun(const Set& set, const unsigned char* s, std::size_t limit) {
    if (limit < 8 || set.rangeCount == 0) {
        std::size_t run = 0;
        if (set.rangeCount == 1) {
            const unsigned char low = set.rangeLow[0];
            const unsigned char width = set.rangeWidth[0];
            while (run < limit && static_cast<unsigned char>(s[run] - low) <= width) ++run;
        } else {
            while (run < limit && isMember(set, s[run])) ++run;
        }
        return run;
    }
    switch (set.rangeCount) {
        case 1:
            return memberRunInRanges<1>(set, s, limit);
        case 2:
            return memberRunInRanges<2>(set, s, limit);
        case 3:
            return memberRunInRanges<3>(set, s, limit);
        default:
            return memberRunInRanges<4>(set, s, limit);
    }
}

// The walk of a tree reads each node's class from allowedChars as it stands, whatever built or
// changed it: what next() draws from is what matches.
bool inClassOf(const pattern& node, unsigned char c) {
    return node.allowedChars.find(static_cast<char>(c)) != std::string::npos;
}

// Whether the node cannot even begin to match at p: it needs a member there and has none. Spares
// a call for each alternative that the next byte already rules out.
bool ruledOutAt(const pattern& node, const unsigned char* s, std::size_t size, std::size_t p) {
    return node.maxCount > 0 && node.minCount > 0 && (p == size || !inClassOf(node, s[p]));
}

// match(node, s, p) with the tail call into a single child turned into a loop.
bool matchesFrom(const pattern* node, const unsigned char* s, std::size_t size, std::size_t p) {
    for (;;) {
        if (node->maxCount == 1 && node->minCount == 1) {
            // One byte of the class, as every literal byte of a pattern is.
            if (p == size || !inClassOf(*node, s[p])) return false;
            ++p;
        } else if (node->maxCount > 0) {
            // The run can stop at maxCount: counting further only decides "shorter than
            // minCount", and minCount <= maxCount (a tree built by hand may break that, and the
            // run is then simply shorter than minCount).
            const std::size_t limit = std::min(
                size - p, static_cast<std::size_t>(std::max(node->maxCount, node->minCount)));
            const std::size_t run =
                memberRun(vorplex_internal::classOfMembers(node->allowedChars), s + p, limit);
            if (static_cast<long long>(run) < node->minCount) return false;
            p += std::min(run, static_cast<std::size_t>(node->maxCount));
        }
        const pattern* child = node->subpatterns.data();
        const pattern* const last = child + node->subpatterns.size();
        if (child == last) return p == size;
        for (; child + 1 != last; ++child) {
            if (!ruledOutAt(*child, s, size, p) && matchesFrom(child, s, size, p)) return true;
        }
        node = child;
    }
}

using vorplex_internal::MatchProgram;
using Op = MatchProgram::Op;
using Step = MatchProgram::Step;

// The same test as the start tables make, for a choice too wide to have one.
bool ruledOutAt(const Step& first, const unsigned char* s, std::size_t size, std::size_t p) {
    switch (first.op) {
        case Op::Bytes:
            return p == size || s[p] != first.text[0];
        case Op::OneOf:
            return p == size || !isMember(first.set, s[p]);
        case Op::Run:
        case Op::ShortRun:
            return first.minCount > 0 && (p == size || !isMember(first.set, s[p]));
        case Op::End:
            return p != size;
        case Op::Choice:
            return false;
    }
    return false;
}

template <typename Word>
Word loadWord(const unsigned char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether the n bytes at a and b are equal: a short stretch as two loads that may overlap, a
// longer one a word at a time with the last word overlapping the one before.
bool sameBytes(const unsigned char* a, const unsigned char* b, std::size_t n) {
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (loadWord<std::uint64_t>(a + i) != loadWord<std::uint64_t>(b + i)) return false;
        }
        return loadWord<std::uint64_t>(a + n - 8) == loadWord<std::uint64_t>(b + n - 8);
    }
    if (n >= 4) {
        return ((loadWord<std::uint32_t>(a) ^ loadWord<std::uint32_t>(b)) |
                (loadWord<std::uint32_t>(a + n - 4) ^ loadWord<std::uint32_t>(b + n - 4))) == 0;
    }
    if (n >= 2) {
        return ((loadWord<std::uint16_t>(a) ^ loadWord<std::uint16_t>(b)) |
                (loadWord<std::uint16_t>(a + n - 2) ^ loadWord<std::uint16_t>(b + n - 2))) == 0;
    }
    return n == 0 || *a == *b;
}

// A subject read in place from the stream's buffer has at least this many bytes after its end
// that may be loaded (never used): then a short stretch of bytes is compared, and a short run
// counted, with one vector compare and no branch on its length. The program's texts are padded
// as far.
constexpr std::ptrdiff_t paddedTail = 16;

#if defined(__SSE2__)
// Whether the bytes at a and b are equal where mask has a bit; 16 bytes may be loaded at each.
bool samePaddedBytes(const unsigned char* a, const unsigned char* b, unsigned mask) {
    const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    return (~static_cast<unsigned>(_mm_movemask_epi8(equal)) & mask) == 0;
}

// How many of the 16 bytes at s, counted from the first, lie in the step's range before the
// first that does not; 16 bytes may be loaded at s.
std::ptrdiff_t paddedRangeRun(const Step& step, const unsigned char* s) {
    const __m128i shifted =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(step.runLow)));
    const __m128i inside = _mm_cmpeq_epi8(
        _mm_min_epu8(shifted, _mm_loadu_si128(reinterpret_cast<const __m128i*>(step.runWidth))),
        shifted);
    const unsigned outside =
        ~static_cast<unsigned>(_mm_movemask_epi8(inside));  // bit 16 always set
    return __builtin_ctz(outside);
}
#endif

// Whether the step's bytes come at `at`, which has at least step.length bytes before its end.
template <bool Padded>
bool bytesAt(const Step& step, const unsigned char* at) {
#if defined(__SSE2__)
    if (Padded && step.length <= static_cast<std::uint32_t>(paddedTail))
        return samePaddedBytes(at, step.text, step.lengthMask);
#endif
    return sameBytes(at, step.text, step.length);
}

// The length of the short run at [at, end), at most its maxCount.
template <bool Padded>
std::ptrdiff_t shortRunAt(const Step& step, const unsigned char* at, const unsigned char* end) {
    const std::ptrdiff_t limit = std::min(end - at, static_cast<std::ptrdiff_t>(step.maxCount));
#if defined(__SSE2__)
    if (Padded) return std::min(limit, paddedRangeRun(step, at));
#endif
    const unsigned char low = step.set.rangeLow[0];
    const unsigned char width = step.set.rangeWidth[0];
    std::ptrdiff_t run = 0;
    while (run != limit && static_cast<unsigned char>(at[run] - low) <= width) ++run;
    return run;
}

template <bool Padded>
bool runsFrom(const Step* step, const unsigned char* at, const unsigned char* end);

// Stands for "an alternative matched" where a step to follow is expected.
const Step matchedMark{};

// The alternatives of a choice that the next byte leaves open, but the last, each tried by a
// call. The result is matchedMark when one of them matches, otherwise the first step of the last
// one to follow, or null when none is open.
template <bool Padded>
VORPLEX_NOINLINE const Step* followAlternatives(const Step& choice, const unsigned char* at,
                                                const unsigned char* end) {
    const Step* const* const alternatives = choice.alternatives;
    const std::size_t p = 0;
    const std::size_t size = static_cast<std::size_t>(end - at);
    if (choice.startTable != nullptr) {
        std::uint64_t open = at == end ? choice.startsAtEnd : choice.startTable[*at];
        if (open == 0) return nullptr;
        for (; (open & (open - 1)) != 0; open &= open - 1) {
            if (runsFrom<Padded>(alternatives[lowestBit(open)], at, end)) return &matchedMark;
        }
        return alternatives[lowestBit(open)];
    }
    const std::uint32_t count = choice.length;
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
        if (!ruledOutAt(*alternatives[k], at, size, p) &&
            runsFrom<Padded>(alternatives[k], at, end))
            return &matchedMark;
    }
    return alternatives[count - 1];
}

// The first step of the one alternative that the next byte leaves open, or null.
const Step* soleOpenAlternative(const Step& choice, const unsigned char* at,
                                const unsigned char* end) {
    return choice.soleStart[at == end ? 256 : *at];
}

template <bool Padded>
bool runsFromAnyStep(const Step* step, const unsigned char* at, const unsigned char* end);

// Runs the program from step on the subject's bytes [at, end). Only the alternatives tried
// before the last one still open are calls, so the stack grows with the nesting of alternatives
// in the pattern text and never with the subject. Padded: paddedTail bytes after end may be
// loaded. CallFree: the loop itself calls nothing, and so saves no registers; a long run, or a
// choice that leaves several alternatives open, hands the rest to the full loop as its tail call.
template <bool Padded, bool CallFree>
VORPLEX_HOT_INLINE bool runSteps(const Step* step, const unsigned char* at,
                                 const unsigned char* const end) {
    // Tests in place of a jump table: each is a branch of its own, which predicts better along a
    // path through the program than one indirect jump shared by every step.
    for (;;) {
        const Op op = step->op;
        if (op == Op::Bytes) {
            if (static_cast<std::size_t>(end - at) < step->length || !bytesAt<Padded>(*step, at))
                return false;
            at += step->length;
        } else if (op == Op::ShortRun) {
            const std::ptrdiff_t run = shortRunAt<Padded>(*step, at, end);
            if (run < step->minCount) return false;
            at += run;
        } else if (op == Op::Choice) {
            // Usually the next byte leaves one alternative open, which is followed here.
            const Step* next = soleOpenAlternative(*step, at, end);
            if (next == nullptr) {
                if (CallFree) return runsFromAnyStep<Padded>(step, at, end);
                next = followAlternatives<Padded>(*step, at, end);
                if (next == nullptr) return false;
                if (next == &matchedMark) return true;
            }
            step = next;
            continue;
        } else if (op == Op::OneOf) {
            if (at == end || !isMember(step->set, *at)) return false;
            ++at;
        } else if (op == Op::Run) {
            if (CallFree) return runsFromAnyStep<Padded>(step, at, end);
            // The run can stop at maxCount: counting further only decides "shorter than
            // minCount", and minCount <= maxCount.
            const std::size_t limit = std::min(static_cast<std::size_t>(end - at),
                                               static_cast<std::size_t>(step->maxCount));
            const std::size_t run = memberRun(step->set, at, limit);
            if (static_cast<long long>(run) < step->minCount) return false;
            at += run;
        } else {
            return at == end;  // End
        }
        if (step->final) return at == end;
        ++step;
    }
}

// Every kind of step, out of line: the rest of a match that the call-free loop hands on.
template <bool Padded>
VORPLEX_NOINLINE bool runsFromAnyStep(const Step* step, const unsigned char* at,
                                      const unsigned char* const end) {
    return runSteps<Padded, false>(step, at, end);
}

// The usual entry, inlined into the readers: most validators' patterns, and most of their
// lines, never leave the call-free loop.
template <bool Padded>
VORPLEX_HOT_INLINE bool runsFrom(const Step* step, const unsigned char* at,
                                 const unsigned char* const end) {
    return runSteps<Padded, true>(step, at, end);
}

std::string abbreviate(const std::string& text) {
    return vorplex_internal::abbreviated(text.data(), text.size());
}

// The address ranges of the program's own read-only segments, where its string literals are.
// What they hold cannot change while the program runs, so a pattern text found there is known
// by its address alone. Shared libraries are left out: one can be unloaded and another loaded
// at the same place.
class ReadOnlyImage {
public:
    static const ReadOnlyImage& program() {
        static const ReadOnlyImage image;
        return image;
    }

    bool holds(const char* data, std::size_t size) const {
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        for (int k = 0; k < count; ++k) {
            if (begin >= low[k] && begin < high[k] && size <= high[k] - begin) return true;
        }
        return false;
    }

private:
    static constexpr int capacity = 8;
    std::uintptr_t low[capacity] = {};
    std::uintptr_t high[capacity] = {};
    int count = 0;

    ReadOnlyImage() {
#if defined(__linux__)
        dl_iterate_phdr(collect, this);
#endif
    }

#if defined(__linux__)
    static int collect(dl_phdr_info* info, std::size_t, void* data) {
        ReadOnlyImage& image = *static_cast<ReadOnlyImage*>(data);
        for (int k = 0; k < info->dlpi_phnum && image.count < capacity; ++k) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[k];
            if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
            image.low[image.count] = info->dlpi_addr + segment.p_vaddr;
            image.high[image.count] = image.low[image.count] + segment.p_memsz;
            ++image.count;
        }
        return 1;  // the first object visited is the program itself
    }
#endif
};

// Validators read line after line against the same few patterns: the last ones stay compiled.
// An illegal text never enters the cache, since compiling it ends the run. The usual call names
// the pattern it named the time before, as a string literal: that is one pointer compare. Any
// other C string is compared by content with one strcmp, which also finds its end, against a
// kept text with no byte 0 in it (a text with a byte 0 inside can only have come as a string
// object, and cannot equal a C string).
class PatternCache {
public:
    const pattern& find(const char* ptrn) {
        if (ptrn == lastLiteral) return *last->compiled;
        if (last != nullptr && last->plain && std::strcmp(last->text.c_str(), ptrn) == 0)
            return *last->compiled;
        return findOrCompile(ptrn, std::strlen(ptrn), true);
    }

    const pattern& find(const std::string& ptrn) {
        if (last != nullptr && last->text.size() == ptrn.size() &&
            std::memcmp(last->text.data(), ptrn.data(), ptrn.size()) == 0) {
            return *last->compiled;
        }
        return findOrCompile(ptrn.data(), ptrn.size(), false);
    }

private:
    struct Entry {
        std::string text;
        bool plain;           // no byte 0 in the text
        const char* literal;  // where the program's read-only data holds the text, or null
        std::unique_ptr<pattern> compiled;
    };
    static constexpr std::size_t capacity = 8;
    std::vector<Entry> entries;
    std::size_t nextVictim = 0;
    Entry* last = nullptr;
    const char* lastLiteral = nullptr;  // last's literal: never null while it is compared

    // Kept out of line, so that the usual hit stays small enough to inline.
    VORPLEX_NOINLINE const pattern& findOrCompile(const char* data, std::size_t size,
                                                  bool cString) {
        Entry* found = nullptr;
        for (Entry& entry : entries) {
            if (entry.text.size() == size && std::memcmp(entry.text.data(), data, size) == 0) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr) found = &add(data, size);
        if (cString && found->literal != data && ReadOnlyImage::program().holds(data, size + 1))
            found->literal = data;
        last = found;
        lastLiteral = found->literal != nullptr ? found->literal : &noLiteral;
        return *found->compiled;
    }

    Entry& add(const char* data, std::size_t size) {
        std::string text(data, size);
        std::unique_ptr<pattern> compiled(new pattern(text));
        const bool plain = text.find('\0') == std::string::npos;
        if (entries.size() < capacity) {
            entries.reserve(capacity);  // entries never move, so last stays valid
            entries.push_back({std::move(text), plain, nullptr, std::move(compiled)});
            return entries.back();
        }
        Entry& victim = entries[nextVictim];
        victim = {std::move(text), plain, nullptr, std::move(compiled)};
        nextVictim = (nextVictim + 1) % capacity;
        return victim;
    }

    static const char noLiteral;  // an address no caller passes
};

const char PatternCache::noLiteral = 0;

PatternCache& patternCache() {
    static PatternCache cache;
    return cache;
}

// A missing C string is taken as the empty pattern text.
const pattern& compiledPattern(const char* ptrn) {
    return patternCache().find(ptrn != nullptr ? ptrn : "");
}
const pattern& compiledPattern(const std::string& ptrn) { return patternCache().find(ptrn); }

std::string textOf(const char* ptrn) { return ptrn != nullptr ? ptrn : ""; }
const std::string& textOf(const std::string& ptrn) { return ptrn; }

// kind is "Line" or "Token"; a named value is a "parameter" only for tokens.
std::string mismatchMessage(const char* kind, const char* namedKind, const std::string& value,
                            const std::string& ptrn, const std::string& name) {
    if (name.empty()) {
        return std::string(kind) + " \"" + abbreviate(value) +
               "\" doesn't correspond to pattern \"" + ptrn + "\"";
    }
    return std::string(namedKind) + " [name=" + name + "] equals to \"" + abbreviate(value) +
           "\", doesn't correspond to pattern \"" + ptrn + "\"";
}

}  // namespace

bool pattern::fullyMatches(const std::string& s) const {
    const auto* subject = reinterpret_cast<const unsigned char*>(s.data());
    if (matchProgram != nullptr && vorplex_internal::describesTree(*matchProgram, *this))
        return runsFrom<false>(matchProgram->steps.data(), subject, subject + s.size());
    return matchesFrom(this, subject, s.size(), 0);
}

namespace {

// A pattern of the reading cache is compiled there and never changed, so its program serves.
bool cachedPatternMatches(const pattern& compiled, const std::string& s) {
    const auto* subject = reinterpret_cast<const unsigned char*>(s.data());
    return runsFrom<false>(PatternAccess::program(compiled)->steps.data(), subject,
                           subject + s.size());
}

}  // namespace

namespace {

// Reports a value that does not match; kept out of line, away from the loop of reading.
template <typename Text>
[[noreturn]] VORPLEX_COLD void quitMismatch(InStream& stream, const char* kind,
                                            const char* namedKind, const std::string& value,
                                            const Text& ptrn, const std::string* name) {
    static const std::string noName;
    stream.quit(PresentationError, mismatchMessage(kind, namedKind, value, textOf(ptrn),
                                                   name != nullptr ? *name : noName));
}

// Both forms of readLine and scanToken with a pattern: the pattern first, so that an illegal one
// ends the run before anything is read. name is null when the caller gave none.
template <typename Text>
VORPLEX_HOT_INLINE std::string readLineMatching(InStream& stream, const Text& ptrn,
                                                const std::string* name) {
    const pattern& compiled = compiledPattern(ptrn);
    const MatchProgram* const program = PatternAccess::program(compiled).get();
    unsigned char*& cursor = vorplex_internal::StreamAccess::cursor(stream);
    const unsigned char* const limit = vorplex_internal::StreamAccess::limit(stream);
    if (program != nullptr && stream.hasFile()) {
        // The usual line lies whole in the buffer and ends in an LF that ends it alone, as
        // readLine takes it in place; it is matched where it lies, with the buffer's bytes after
        // it as the padding.
        const unsigned char* const stop = vorplex_internal::findLineStop(cursor, limit);
        const bool loneLineFeedEnds = !stream.strictMode || !vorplex_internal::strictLineEndIsCrLf;
        if (limit - stop >= paddedTail && *stop == 10 && loneLineFeedEnds) {
            const bool matches = runsFrom<true>(program->steps.data(), cursor, stop);
            const char* const first = reinterpret_cast<const char*>(cursor);
            const std::size_t length = static_cast<std::size_t>(stop - cursor);
            cursor += length + 1;
            // Returned as it is built: a named string moved out would copy a short one again.
            if (!matches)
                quitMismatch(stream, "Line", "Line", std::string(first, length), ptrn, name);
            return std::string(first, length);
        }
    }
    std::string line = stream.readLine();
    if (!cachedPatternMatches(compiled, line))
        quitMismatch(stream, "Line", "Line", line, ptrn, name);
    return line;
}

template <typename Text>
std::string scanTokenMatching(InStream& stream, const Text& ptrn, const std::string* name) {
    const pattern& compiled = compiledPattern(ptrn);
    std::string token = stream.scanToken();
    if (!cachedPatternMatches(compiled, token))
        quitMismatch(stream, "Token", "Token parameter", token, ptrn, name);
    return token;
}

}  // namespace

std::string InStream::readLine(const std::string& ptrn, const std::string& name) {
    return readLineMatching(*this, ptrn, &name);
}

std::string InStream::readLine(const char* ptrn) { return readLineMatching(*this, ptrn, nullptr); }

std::string InStream::readLine(const char* ptrn, const std::string& name) {
    return readLineMatching(*this, ptrn, &name);
}

std::string InStream::scanToken(const std::string& ptrn, const std::string& name) {
    return scanTokenMatching(*this, ptrn, &name);
}

std::string InStream::scanToken(const char* ptrn) {
    return scanTokenMatching(*this, ptrn, nullptr);
}

std::string InStream::scanToken(const char* ptrn, const std::string& name) {
    return scanTokenMatching(*this, ptrn, &name);
}
