// Patterns: a pattern text compiled into a tree of nodes, greedy matching that never gives a
// byte back, generation that draws from a random source in a fixed order, and lines and tokens
// read against a pattern.
//
// A pattern text is the jury's: a mistake in one ends the run with Fail, quoting the text of the
// node being built. A line or token that does not match is the fault of the file being read and
// goes through the stream's quit as a presentation error.
//
// A pattern built from its text also carries the tree laid out flat, which is what matching
// runs; the tree itself is walked only for a node without that form (a child, or a tree built by
// hand). Both give the same answers.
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

#include "internal.hpp"

#if defined(__GNUC__) || defined(__clang__)
#define VORPLEX_NOINLINE __attribute__((noinline))
#define VORPLEX_COLD __attribute__((noinline, cold))
#else
#define VORPLEX_NOINLINE
#define VORPLEX_COLD
#endif

namespace {

constexpr int unboundedCount = 2147483647;

[[noreturn]] void failIllegal(const std::string& text, std::size_t begin, std::size_t end) {
    reportFailure("pattern: Illegal pattern (or part) \"" + text.substr(begin, end - begin) + "\"");
}

// Whether the byte at i has an odd run of backslashes directly before it.
std::vector<bool> escapedBytes(const std::string& text) {
    std::vector<bool> escaped(text.size(), false);
    bool pendingBackslash = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        escaped[i] = pendingBackslash;
        pendingBackslash = text[i] == '\\' && !pendingBackslash;
    }
    return escaped;
}

// The source without its unescaped spaces; an escaped space stays as backslash and space.
std::string withoutUnescapedSpaces(const std::string& source) {
    const std::vector<bool> escaped = escapedBytes(source);
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != ' ' || escaped[i]) text += source[i];
    }
    return text;
}

// Class members are ordered as signed bytes: 128 to 255 first, then 0 to 127.
// A byte as a signed 8-bit value (128 to 255 as -128 to -1): the order of classes and ranges.
int signedValue(char c) {
    const int byte = static_cast<unsigned char>(c);
    return byte < 128 ? byte : byte - 256;
}

bool signedLess(char a, char b) { return signedValue(a) < signedValue(b); }

// Compiles one pattern text. Every node's text is a slice [begin, end) of the whole text; slices
// start only after a complete escape pair or an unescaped byte, so the escape state of a byte is
// the same within its slice as within the whole text, and is computed once.
class Compiler {
public:
    explicit Compiler(const std::string& source) : text(withoutUnescapedSpaces(source)), escaped(escapedBytes(text)) {}

    void compile(pattern& root) {
        // Nodes are built in the order a recursive construction would build them (a node before
        // its children, the first child's whole subtree before the second child), so the first
        // Illegal part found is the same; the stack keeps deep texts off the call stack.
        std::vector<Job> jobs{{&root, 0, text.size(), false}};
        while (!jobs.empty()) {
            const Job job = jobs.back();
            jobs.pop_back();
            build(job, jobs);
        }
    }

private:
    // depthChecked: the slice is known to pass the depth scan with no separators, because it is
    // the rest of a sequence whose own scan passed and whose first element consumed balanced
    // parentheses; so a long sequence costs one scan, not one per element.
    struct Job {
        pattern* node;
        std::size_t begin;
        std::size_t end;
        bool depthChecked;
    };

    std::string text;
    std::vector<bool> escaped;

    bool unescapedAt(std::size_t i, std::size_t end, char c) const { return i < end && text[i] == c && !escaped[i]; }

    // One byte with escape handling: a backslash makes the following byte the member. A single
    // backslash at the very end has no byte to stand for, and so is Illegal.
    char takeByte(std::size_t& pos, std::size_t begin, std::size_t end) const {
        if (pos >= end) failIllegal(text, begin, end);
        if (text[pos] == '\\') {
            if (pos + 1 >= end) failIllegal(text, begin, end);
            pos += 2;
            return text[pos - 1];
        }
        return text[pos++];
    }

    void build(const Job& job, std::vector<Job>& jobs) {
        const std::size_t begin = job.begin;
        const std::size_t end = job.end;
        pattern& node = *job.node;
        std::size_t firstClose = end;  // none
        std::vector<std::size_t> separators;
        if (!job.depthChecked) {
            long long depth = 0;
            for (std::size_t i = begin; i < end; ++i) {
                if (unescapedAt(i, end, '(')) {
                    ++depth;
                } else if (unescapedAt(i, end, ')')) {
                    --depth;
                    if (depth == 0 && firstClose == end) firstClose = i;
                } else {
                    if (depth < 0) failIllegal(text, begin, end);
                    if (depth == 0 && unescapedAt(i, end, '|')) separators.push_back(i);
                }
            }
            if (depth != 0) failIllegal(text, begin, end);
        } else if (unescapedAt(begin, end, '(')) {
            firstClose = closingOf(begin, end);
        }

        if (!separators.empty()) {
            node.subpatterns.resize(separators.size() + 1);
            separators.push_back(end);
            // Pushed last to first, so that the first alternative is built first.
            for (std::size_t k = separators.size(); k-- > 0;) {
                const std::size_t pieceBegin = k == 0 ? begin : separators[k - 1] + 1;
                jobs.push_back({&node.subpatterns[k], pieceBegin, separators[k], false});
            }
            return;
        }
        if (end > begin && firstClose == end - 1 && unescapedAt(begin, end, '(') && unescapedAt(end - 1, end, ')')) {
            node.subpatterns.resize(1);
            jobs.push_back({&node.subpatterns[0], begin + 1, end - 1, false});
            return;
        }
        std::size_t pos = begin;
        scanCharClass(node, pos, begin, end);
        scanRepeatCounts(node, pos, begin, end);
        if (pos < end) {
            node.subpatterns.resize(1);
            jobs.push_back({&node.subpatterns[0], pos, end, parenthesesBalanced(begin, pos)});
        }
    }

    // The ")" that brings the depth back to zero after the "(" at open, or end when none does.
    std::size_t closingOf(std::size_t open, std::size_t end) const {
        long long depth = 0;
        for (std::size_t i = open; i < end; ++i) {
            if (unescapedAt(i, end, '(')) ++depth;
            if (unescapedAt(i, end, ')') && --depth == 0) return i;
        }
        return end;
    }

    bool parenthesesBalanced(std::size_t from, std::size_t to) const {
        long long depth = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (unescapedAt(i, to, '(')) ++depth;
            if (unescapedAt(i, to, ')')) --depth;
        }
        return depth == 0;
    }

    void scanCharClass(pattern& node, std::size_t& pos, std::size_t begin, std::size_t end) const {
        if (pos >= end) failIllegal(text, begin, end);
        std::string members;
        if (!unescapedAt(pos, end, '[')) {
            members += takeByte(pos, begin, end);
        } else {
            ++pos;
            // The "^" stays an ordinary first member, so a negated class excludes it too.
            const bool negated = unescapedAt(pos, end, '^');
            char pending = 0;  // the byte 0 stands for no pending member
            while (pos < end && !unescapedAt(pos, end, ']')) {
                if (pending != 0 && unescapedAt(pos, end, '-')) {
                    if (pos + 2 == end) {
                        members += pending;
                        pending = '-';
                        ++pos;
                        continue;
                    }
                    ++pos;
                    const char last = takeByte(pos, begin, end);
                    if (signedLess(last, pending)) failIllegal(text, begin, end);
                    for (int c = signedValue(pending); c <= signedValue(last); ++c) {
                        members += static_cast<char>(c);
                    }
                    pending = 0;
                    continue;
                }
                if (pending != 0) members += pending;
                pending = takeByte(pos, begin, end);
            }
            if (pending != 0) members += pending;
            if (!unescapedAt(pos, end, ']')) failIllegal(text, begin, end);
            ++pos;
            if (negated) members = complementOf(members);
        }
        std::stable_sort(members.begin(), members.end(), signedLess);
        node.allowedChars = std::move(members);
        for (const char c : node.allowedChars) {
            const unsigned byte = static_cast<unsigned char>(c);
            node.memberBits[byte >> 6] |= std::uint64_t{1} << (byte & 63);
        }
        describeAsRanges(node);
    }

    static void describeAsRanges(pattern& node) {
        int runs = 0;
        for (int byte = 0; byte < 256;) {
            if (!isMemberByte(node, byte)) {
                ++byte;
                continue;
            }
            int last = byte;
            while (last + 1 < 256 && isMemberByte(node, last + 1)) ++last;
            if (runs == 4) {
                node.rangeCount = 0;
                return;
            }
            node.rangeLow[runs] = static_cast<unsigned char>(byte);
            node.rangeWidth[runs] = static_cast<unsigned char>(last - byte);
            ++runs;
            byte = last + 1;
        }
        node.rangeCount = runs;
    }

    static bool isMemberByte(const pattern& node, int byte) {
        return ((node.memberBits[byte >> 6] >> (byte & 63)) & 1u) != 0;
    }

    // Every byte 0 to 254 that is not a member; 255 is never in a negated class.
    static std::string complementOf(const std::string& members) {
        std::array<bool, 256> present{};
        for (const char c : members) present[static_cast<unsigned char>(c)] = true;
        std::string complement;
        for (int byte = 0; byte <= 254; ++byte) {
            if (!present[static_cast<std::size_t>(byte)]) complement += static_cast<char>(byte);
        }
        return complement;
    }

    void scanRepeatCounts(pattern& node, std::size_t& pos, std::size_t begin, std::size_t end) const {
        node.minCount = node.maxCount = 1;
        if (pos >= end) return;
        if (unescapedAt(pos, end, '?') || unescapedAt(pos, end, '*') || unescapedAt(pos, end, '+')) {
            node.minCount = text[pos] == '+' ? 1 : 0;
            node.maxCount = text[pos] == '?' ? 1 : unboundedCount;
            ++pos;
            return;
        }
        if (!unescapedAt(pos, end, '{')) return;
        ++pos;
        std::vector<std::string> parts;
        std::string part;
        while (pos < end && !unescapedAt(pos, end, '}')) {
            if (unescapedAt(pos, end, ',')) {
                parts.push_back(part);
                part.clear();
                ++pos;
            } else {
                part += takeByte(pos, begin, end);
            }
        }
        if (pos >= end) failIllegal(text, begin, end);
        ++pos;
        if (!part.empty()) parts.push_back(part);
        if (parts.empty() || parts.size() > 2) failIllegal(text, begin, end);
        int counts[2] = {0, 0};
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (!leadingInteger(parts[k], counts[k])) failIllegal(text, begin, end);
        }
        node.minCount = counts[0];
        node.maxCount = parts.size() == 2 ? counts[1] : counts[0];
        if (node.maxCount < node.minCount) failIllegal(text, begin, end);
    }

    // The integer a "%d" scan reads at the start of the part: optional leading white space (the
    // C library's, which also takes 11 and 12), an optional sign, then digits; what follows is
    // ignored. A count that does not fit 32 bits is refused rather than wrapped.
    static bool leadingInteger(const std::string& part, int& value) {
        std::size_t i = 0;
        while (i < part.size() && (part[i] == ' ' || (part[i] >= 9 && part[i] <= 13))) ++i;
        bool negative = false;
        if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
        const std::size_t digitsBegin = i;
        long long magnitude = 0;
        while (i < part.size() && part[i] >= '0' && part[i] <= '9') {
            magnitude = magnitude * 10 + (part[i] - '0');
            if (magnitude > 2147483648LL) return false;
            ++i;
        }
        if (i == digitsBegin) return false;
        const long long signedValue = negative ? -magnitude : magnitude;
        if (signedValue > 2147483647LL) return false;
        value = static_cast<int>(signedValue);
        return true;
    }
};

// Membership in the 256-bit set of a tree node or of a program's class.
template <typename Set>
bool isMember(const Set& set, unsigned char c) {
    return ((set.memberBits[c >> 6] >> (c & 63)) & 1u) != 0;
}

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
        for (int k = 0; k < N; ++k) inside |= static_cast<unsigned char>(block[i] - low[k]) <= width[k];
        outside |= inside ^ 1u;
    }
    return outside == 0;
}

// The length of the run of members at s, at most limit. Usually the run reaches the limit, so
// whole blocks are tested first, then the last bytes as one block overlapping the previous one
// (or, for a short stretch, a copy padded with a member); only a run that stops early is then
// walked byte by byte.
template <int N, typename Set>
VORPLEX_NOINLINE std::size_t memberRunInRanges(const Set& set, const unsigned char* s, std::size_t limit) {
    unsigned char low[N];
    unsigned char width[N];
    for (int k = 0; k < N; ++k) {
        low[k] = set.rangeLow[k];
        width[k] = set.rangeWidth[k];
    }
    std::size_t run = 0;
    if (limit >= runBlock) {
        while (limit - run >= runBlock && blockInside<N>(s + run, low, width)) run += runBlock;
        if (limit - run < runBlock && blockInside<N>(s + limit - runBlock, low, width)) return limit;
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
        case 1: return memberRunInRanges<1>(set, s, limit);
        case 2: return memberRunInRanges<2>(set, s, limit);
        case 3: return memberRunInRanges<3>(set, s, limit);
        default: return memberRunInRanges<4>(set, s, limit);
    }
}

// Whether the node cannot even begin to match at p: it needs a member there and has none. Spares
// a call for each alternative that the next byte already rules out.
bool ruledOutAt(const pattern& node, const unsigned char* s, std::size_t size, std::size_t p) {
    return node.maxCount > 0 && node.minCount > 0 && (p == size || !isMember(node, s[p]));
}

// match(node, s, p) with the tail call into a single child turned into a loop.
bool matchesFrom(const pattern* node, const unsigned char* s, std::size_t size, std::size_t p) {
    for (;;) {
        if (node->maxCount == 1 && node->minCount == 1) {
            // One byte of the class, as every literal byte of a pattern is.
            if (p == size || !isMember(*node, s[p])) return false;
            ++p;
        } else if (node->maxCount > 0) {
            // The run can stop at maxCount: counting further only decides "shorter than
            // minCount", and minCount <= maxCount.
            const std::size_t limit = std::min(size - p, static_cast<std::size_t>(node->maxCount));
            const std::size_t run = memberRun(*node, s + p, limit);
            if (static_cast<long long>(run) < node->minCount) return false;
            p += run;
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

}  // namespace

// The program is a list of steps. A sequence is its steps one after another; a run of single
// bytes, as every literal text is, is one step compared a word at a time. Every alternatives
// node is a Choice step whose alternatives' steps follow it, each ending in End or a Choice of
// its own. A Choice of up to 64 alternatives keeps, for each byte value, the set of its
// alternatives that can begin with that byte, so that only those are tried; as the result does
// not depend on the order in which alternatives are tried, that changes no answer.
struct pattern::MatchProgram {
    // ShortRun: a Run of fewer than 8 bytes at most over one range of byte values, such as the
    // digits of [0-9]{0,3}, which takes none of the tests that choose how to scan a long run.
    enum class Op : std::uint8_t { Bytes, OneOf, Run, ShortRun, Choice, End };

    // A class as the tree node holds it, copied so that the program does not point into a tree.
    struct ByteClass {
        std::uint64_t memberBits[4];
        int rangeCount;
        unsigned char rangeLow[4];
        unsigned char rangeWidth[4];
    };

    struct Step {
        Op op;
        int minCount;          // Run
        int maxCount;          // Run, always > 0
        std::uint32_t length;  // Bytes: how many; Choice: how many alternatives
        std::uint32_t offset;  // Bytes: in bytes; Choice: its first entry
        const unsigned char* text;          // Bytes
        const Step* const* alternatives;    // Choice: the first step of each
        const std::uint64_t* startTable;    // Choice: a set per byte value; null past 64 alternatives
        std::uint64_t startsAtEnd;          // Choice: the alternatives that can begin at the end
        const Step* const* soleStart;       // Choice: per byte value and then for the end, the first
                                            // step of the one alternative left open, or null
        bool final;                         // all but Choice and End: the subject must end after it
        ByteClass set;                      // OneOf, Run and ShortRun
    };

    // The tables take 4 KiB a choice: a deeply nested text keeps them for its first choices only.
    static constexpr std::uint32_t maxTabledChoice = 64;
    static constexpr std::size_t maxTables = 256;

    std::vector<Step> steps;
    std::string bytes;
    std::vector<std::uint32_t> entrySteps;  // while building: the step each entry points at
    std::vector<const Step*> entries;
    std::vector<std::array<std::uint64_t, 256>> startTables;
    std::vector<std::array<const Step*, 257>> soleTables;
};

namespace {

using MatchProgram = pattern::MatchProgram;
using Op = MatchProgram::Op;
using Step = MatchProgram::Step;

int lowestBit(std::uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(bits);
#else
    int bit = 0;
    while (((bits >> bit) & 1u) == 0) ++bit;
    return bit;
#endif
}

// Lays a compiled tree out as a program: a chain of single children at a time, with an explicit
// list of the alternatives still to lay out, so that neither long sequences nor deep nesting
// recurse. The steps hold pointers into the program, filled in once nothing grows any more.
class ProgramBuilder {
public:
    static std::shared_ptr<const MatchProgram> build(const pattern& root) {
        auto program = std::make_shared<MatchProgram>();
        ProgramBuilder builder(*program);
        std::vector<Pending> pending{{&root, noEntry}};
        while (!pending.empty()) {
            const Pending job = pending.back();
            pending.pop_back();
            if (job.entry != noEntry) program->entrySteps[job.entry] = static_cast<std::uint32_t>(program->steps.size());
            builder.layChain(job.node, pending);
        }
        builder.link();
        return program;
    }

private:
    static constexpr std::size_t noEntry = static_cast<std::size_t>(-1);

    struct Pending {
        const pattern* node;
        std::size_t entry;  // the entry to point at the node's first step
    };

    MatchProgram& program;

    explicit ProgramBuilder(MatchProgram& target) : program(target) {}

    static Step stepOf(Op op) {
        Step step{};
        step.op = op;
        return step;
    }

    void layChain(const pattern* node, std::vector<Pending>& pending) {
        bool extendBytes = false;  // the last step is Bytes of this chain, so a byte joins it
        bool consumed = false;     // the last step is one of this chain that consumes bytes
        for (;;) {
            if (node->maxCount > 0) {
                const bool single = node->minCount == 1 && node->maxCount == 1;
                const int only = single ? soleMember(*node) : -1;
                if (only >= 0) {
                    if (extendBytes) {
                        ++program.steps.back().length;
                    } else {
                        Step step = stepOf(Op::Bytes);
                        step.length = 1;
                        step.offset = static_cast<std::uint32_t>(program.bytes.size());
                        program.steps.push_back(step);
                        extendBytes = true;
                    }
                    program.bytes += static_cast<char>(only);
                    consumed = true;
                } else {
                    const bool shortRun = node->maxCount < 8 && node->rangeCount == 1;
                    Step step = stepOf(single ? Op::OneOf : shortRun ? Op::ShortRun : Op::Run);
                    step.minCount = node->minCount;
                    step.maxCount = node->maxCount;
                    step.set = classOf(*node);
                    program.steps.push_back(step);
                    extendBytes = false;
                    consumed = true;
                }
            }
            const std::vector<pattern>& children = node->subpatterns;
            if (children.empty()) {
                // The end test joins the chain's last step, which spares a step on every match.
                if (consumed) {
                    program.steps.back().final = true;
                } else {
                    program.steps.push_back(stepOf(Op::End));
                }
                return;
            }
            if (children.size() == 1) {
                node = &children.front();
                continue;
            }
            Step choice = stepOf(Op::Choice);
            choice.length = static_cast<std::uint32_t>(children.size());
            choice.offset = static_cast<std::uint32_t>(program.entrySteps.size());
            program.steps.push_back(choice);
            program.entrySteps.resize(program.entrySteps.size() + children.size());
            for (std::size_t k = children.size(); k-- > 0;) pending.push_back({&children[k], choice.offset + k});
            return;
        }
    }

    // The one byte value of the class, or -1 when it has none or several.
    static int soleMember(const pattern& node) {
        int only = -1;
        for (int word = 0; word < 4; ++word) {
            const std::uint64_t bits = node.memberBits[word];
            if (bits == 0) continue;
            if ((bits & (bits - 1)) != 0 || only >= 0) return -1;
            int bit = 0;
            while (((bits >> bit) & 1u) == 0) ++bit;
            only = word * 64 + bit;
        }
        return only;
    }

    static MatchProgram::ByteClass classOf(const pattern& node) {
        MatchProgram::ByteClass set{};
        std::memcpy(set.memberBits, node.memberBits, sizeof set.memberBits);
        set.rangeCount = node.rangeCount;
        std::memcpy(set.rangeLow, node.rangeLow, sizeof set.rangeLow);
        std::memcpy(set.rangeWidth, node.rangeWidth, sizeof set.rangeWidth);
        return set;
    }

    void link() {
        program.entries.reserve(program.entrySteps.size());
        for (const std::uint32_t index : program.entrySteps) program.entries.push_back(&program.steps[index]);
        std::size_t tables = 0;
        for (const Step& step : program.steps) tables += step.op == Op::Choice && step.length <= MatchProgram::maxTabledChoice;
        tables = std::min(tables, MatchProgram::maxTables);
        program.startTables.resize(tables);
        program.soleTables.resize(tables);
        for (Step& step : program.steps) {
            if (step.op == Op::Bytes) step.text = reinterpret_cast<const unsigned char*>(program.bytes.data()) + step.offset;
            if (step.op == Op::Choice) step.alternatives = program.entries.data() + step.offset;
        }
        // A choice's alternatives come after it, so their steps are all linked before any table.
        std::size_t table = 0;
        for (Step& step : program.steps) {
            if (step.op == Op::Choice && step.length <= MatchProgram::maxTabledChoice && table < tables) {
                fillStartTable(step, program.startTables[table], program.soleTables[table]);
                ++table;
            }
        }
    }

    // Which bytes an alternative can begin with, from its first step: a step that must consume
    // a member needs one of its members; End needs the end of the subject; anything else (a run
    // that may be empty, a nested choice) is tried whatever comes.
    static void fillStartTable(Step& choice, std::array<std::uint64_t, 256>& table, std::array<const Step*, 257>& sole) {
        table.fill(0);
        for (std::uint32_t k = 0; k < choice.length; ++k) {
            const std::uint64_t bit = std::uint64_t{1} << k;
            const Step& first = *choice.alternatives[k];
            if (first.op == Op::Bytes) {
                table[first.text[0]] |= bit;
            } else if (first.op == Op::OneOf || ((first.op == Op::Run || first.op == Op::ShortRun) && first.minCount > 0)) {
                for (int byte = 0; byte < 256; ++byte) {
                    if (isMember(first.set, static_cast<unsigned char>(byte))) table[static_cast<std::size_t>(byte)] |= bit;
                }
            } else if (first.op == Op::End) {
                choice.startsAtEnd |= bit;
            } else {
                for (std::uint64_t& open : table) open |= bit;
                choice.startsAtEnd |= bit;
            }
        }
        choice.startTable = table.data();
        for (std::size_t byte = 0; byte <= 256; ++byte) {
            const std::uint64_t open = byte < 256 ? table[byte] : choice.startsAtEnd;
            sole[byte] = open != 0 && (open & (open - 1)) == 0 ? choice.alternatives[lowestBit(open)] : nullptr;
        }
        choice.soleStart = sole.data();
    }
};

// The same test as the start tables make, for a choice too wide to have one.
bool ruledOutAt(const Step& first, const unsigned char* s, std::size_t size, std::size_t p) {
    switch (first.op) {
        case Op::Bytes: return p == size || s[p] != first.text[0];
        case Op::OneOf: return p == size || !isMember(first.set, s[p]);
        case Op::Run:
        case Op::ShortRun: return first.minCount > 0 && (p == size || !isMember(first.set, s[p]));
        case Op::End: return p != size;
        case Op::Choice: return false;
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

bool runsFrom(const Step* step, const unsigned char* at, const unsigned char* end);

// Stands for "an alternative matched" where a step to follow is expected.
const Step matchedMark{};

// The alternatives of a choice that the next byte leaves open, but the last, each tried by a
// call. The result is matchedMark when one of them matches, otherwise the first step of the last
// one to follow, or null when none is open.
VORPLEX_NOINLINE const Step* followAlternatives(const Step& choice, const unsigned char* at, const unsigned char* end) {
    const Step* const* const alternatives = choice.alternatives;
    const std::size_t p = 0;
    const std::size_t size = static_cast<std::size_t>(end - at);
    if (choice.startTable != nullptr) {
        std::uint64_t open = at == end ? choice.startsAtEnd : choice.startTable[*at];
        if (open == 0) return nullptr;
        for (; (open & (open - 1)) != 0; open &= open - 1) {
            if (runsFrom(alternatives[lowestBit(open)], at, end)) return &matchedMark;
        }
        return alternatives[lowestBit(open)];
    }
    const std::uint32_t count = choice.length;
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
        if (!ruledOutAt(*alternatives[k], at, size, p) && runsFrom(alternatives[k], at, end)) return &matchedMark;
    }
    return alternatives[count - 1];
}

// Runs the program from step on the subject's bytes [at, end). Only the alternatives tried
// before the last one still open are calls, so the stack grows with the nesting of alternatives
// in the pattern text and never with the subject.
bool runsFrom(const Step* step, const unsigned char* at, const unsigned char* const end) {
    // Tests in place of a jump table: each is a branch of its own, which predicts better along a
    // path through the program than one indirect jump shared by every step.
    for (;;) {
        const Op op = step->op;
        if (op == Op::Bytes) {
            if (static_cast<std::size_t>(end - at) < step->length || !sameBytes(at, step->text, step->length)) return false;
            at += step->length;
        } else if (op == Op::ShortRun) {
            const unsigned char low = step->set.rangeLow[0];
            const unsigned char width = step->set.rangeWidth[0];
            const unsigned char* const stop = at + std::min(end - at, static_cast<std::ptrdiff_t>(step->maxCount));
            const unsigned char* const from = at;
            while (at != stop && static_cast<unsigned char>(*at - low) <= width) ++at;
            if (at - from < step->minCount) return false;
        } else if (op == Op::Run) {
            // The run can stop at maxCount: counting further only decides "shorter than
            // minCount", and minCount <= maxCount.
            const std::size_t limit = std::min(static_cast<std::size_t>(end - at), static_cast<std::size_t>(step->maxCount));
            const std::size_t run = memberRun(step->set, at, limit);
            if (static_cast<long long>(run) < step->minCount) return false;
            at += run;
        } else if (op == Op::Choice) {
            // Usually the next byte leaves one alternative open, which is followed here.
            const Step* next = step->soleStart != nullptr ? step->soleStart[at == end ? 256 : *at] : nullptr;
            if (next == nullptr) {
                next = followAlternatives(*step, at, end);
                if (next == nullptr) return false;
                if (next == &matchedMark) return true;
            }
            step = next;
            continue;
        } else if (op == Op::OneOf) {
            if (at == end || !isMember(step->set, *at)) return false;
            ++at;
        } else {
            return at == end;  // End
        }
        if (step->final) return at == end;
        ++step;
    }
}

std::string abbreviate(const std::string& text) {
    if (text.size() <= 64) return text;
    return text.substr(0, 30) + "..." + text.substr(text.size() - 31);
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
        if (last != nullptr && last->plain && std::strcmp(last->text.c_str(), ptrn) == 0) return *last->compiled;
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
        bool plain;               // no byte 0 in the text
        const char* literal;      // where the program's read-only data holds the text, or null
        std::unique_ptr<pattern> compiled;
    };
    static constexpr std::size_t capacity = 8;
    std::vector<Entry> entries;
    std::size_t nextVictim = 0;
    Entry* last = nullptr;
    const char* lastLiteral = nullptr;  // last's literal: never null while it is compared

    // Kept out of line, so that the usual hit stays small enough to inline.
    VORPLEX_NOINLINE const pattern& findOrCompile(const char* data, std::size_t size, bool cString) {
        Entry* found = nullptr;
        for (Entry& entry : entries) {
            if (entry.text.size() == size && std::memcmp(entry.text.data(), data, size) == 0) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr) found = &add(data, size);
        if (cString && found->literal != data && ReadOnlyImage::program().holds(data, size + 1)) found->literal = data;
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
const pattern& compiledPattern(const char* ptrn) { return patternCache().find(ptrn != nullptr ? ptrn : ""); }
const pattern& compiledPattern(const std::string& ptrn) { return patternCache().find(ptrn); }

std::string textOf(const char* ptrn) { return ptrn != nullptr ? ptrn : ""; }
const std::string& textOf(const std::string& ptrn) { return ptrn; }

// kind is "Line" or "Token"; a named value is a "parameter" only for tokens.
std::string mismatchMessage(const char* kind, const char* namedKind, const std::string& value,
                            const std::string& ptrn, const std::string& name) {
    if (name.empty()) {
        return std::string(kind) + " \"" + abbreviate(value) + "\" doesn't correspond to pattern \"" + ptrn + "\"";
    }
    return std::string(namedKind) + " [name=" + name + "] equals to \"" + abbreviate(value) +
           "\", doesn't correspond to pattern \"" + ptrn + "\"";
}

}  // namespace

pattern::pattern(const std::string& text) {
    Compiler(text).compile(*this);
    matchProgram = ProgramBuilder::build(*this);
}

pattern::~pattern() {
    while (subpatterns.size() == 1) {
        // A moved-from vector is empty, so the child dropped by the assignment has no children.
        std::vector<pattern> rest = std::move(subpatterns.front().subpatterns);
        subpatterns = std::move(rest);
    }
}

bool pattern::fullyMatches(const std::string& s) const {
    const auto* subject = reinterpret_cast<const unsigned char*>(s.data());
    if (matchProgram != nullptr) return runsFrom(matchProgram->steps.data(), subject, subject + s.size());
    return matchesFrom(this, subject, s.size(), 0);
}

std::string pattern::next(random_t& source) const {
    std::string result;
    const pattern* node = this;
    for (;;) {
        if (node->maxCount == unboundedCount) {
            reportFailure("pattern::next(random_t& rnd): can't process character '*' for generation");
        }
        if (node->maxCount > 0) {
            // The width maxCount - minCount + 1 is taken in 32 bits: one that does not fit ends
            // the run in the random source's own check instead of overflowing.
            const int count = source.next(node->minCount, node->maxCount);
            const int classSize = static_cast<int>(node->allowedChars.size());
            for (int k = 0; k < count; ++k) result += node->allowedChars[static_cast<std::size_t>(source.next(classSize))];
        }
        const std::vector<pattern>& children = node->subpatterns;
        if (children.empty()) return result;
        node = &children[static_cast<std::size_t>(source.next(static_cast<int>(children.size())))];
    }
}

namespace {

// Reports a value that does not match; kept out of line, away from the loop of reading.
template <typename Text>
[[noreturn]] VORPLEX_COLD void quitMismatch(InStream& stream, const char* kind, const char* namedKind,
                                                const std::string& value, const Text& ptrn, const std::string* name) {
    static const std::string noName;
    stream.quit(PresentationError, mismatchMessage(kind, namedKind, value, textOf(ptrn), name != nullptr ? *name : noName));
}

// Both forms of readLine and scanToken with a pattern: the pattern first, so that an illegal one
// ends the run before anything is read. name is null when the caller gave none.
template <typename Text>
std::string readLineMatching(InStream& stream, const Text& ptrn, const std::string* name) {
    const pattern& compiled = compiledPattern(ptrn);
    std::string line = stream.readLine();
    if (!compiled.fullyMatches(line)) quitMismatch(stream, "Line", "Line", line, ptrn, name);
    return line;
}

template <typename Text>
std::string scanTokenMatching(InStream& stream, const Text& ptrn, const std::string* name) {
    const pattern& compiled = compiledPattern(ptrn);
    std::string token = stream.scanToken();
    if (!compiled.fullyMatches(token)) quitMismatch(stream, "Token", "Token parameter", token, ptrn, name);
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

std::string InStream::scanToken(const char* ptrn) { return scanTokenMatching(*this, ptrn, nullptr); }

std::string InStream::scanToken(const char* ptrn, const std::string& name) {
    return scanTokenMatching(*this, ptrn, &name);
}
