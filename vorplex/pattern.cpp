// Patterns: a pattern text compiled into a tree of nodes, and generation that draws from a random
// source in a fixed order. The flat form that matching runs is laid out in pattern_program.cpp;
// matching and reading lines and tokens against a pattern are in pattern_match.cpp.
//
// A pattern text is the jury's: a mistake in one ends the run with Fail, quoting the text of the
// node being built. Compilation keeps its own stack and generation walks sequences in a loop, so
// neither recurses on the length of a pattern.
#include <vorplex>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "internal.hpp"
#include "pattern_program.hpp"

using vorplex_internal::unboundedCount;

namespace {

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
    explicit Compiler(const std::string& source)
        : text(withoutUnescapedSpaces(source)), escaped(escapedBytes(text)) {}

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

    bool unescapedAt(std::size_t i, std::size_t end, char c) const {
        return i < end && text[i] == c && !escaped[i];
    }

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
        if (end > begin && firstClose == end - 1 && unescapedAt(begin, end, '(') &&
            unescapedAt(end - 1, end, ')')) {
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

    void scanRepeatCounts(pattern& node, std::size_t& pos, std::size_t begin,
                          std::size_t end) const {
        node.minCount = node.maxCount = 1;
        if (pos >= end) return;
        if (unescapedAt(pos, end, '?') || unescapedAt(pos, end, '*') ||
            unescapedAt(pos, end, '+')) {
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

}  // namespace

pattern::pattern(const std::string& text) {
    Compiler(text).compile(*this);
    matchProgram = vorplex_internal::buildMatchProgram(*this);
}

pattern::~pattern() {
    while (subpatterns.size() == 1) {
        // A moved-from vector is empty, so the child dropped by the assignment has no children.
        std::vector<pattern> rest = std::move(subpatterns.front().subpatterns);
        subpatterns = std::move(rest);
    }
}

namespace {

constexpr const char* nextSignature = "pattern::next(random_t& rnd): ";

// A count of 2147483647 stands for no upper bound, however the text spelled it: {2147483647}
// is the same node as "*", and is named as one.
[[noreturn]] void failUnbounded() {
    reportFailure(std::string(nextSignature) + "can't process character '*' for generation");
}

// Room for count more bytes, growing geometrically so that a long sequence of single bytes is
// not copied at every step; a string that cannot be held ends the run naming its length.
void makeRoom(std::string& result, int count) {
    const std::size_t needed = result.size() + static_cast<std::size_t>(count);
    if (needed <= result.capacity()) return;
    try {
        result.reserve(std::max(needed, 2 * result.capacity()));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (needed <= result.capacity()) return;
    try {
        result.reserve(needed);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    std::string().swap(result);
    reportFailure(std::string(nextSignature) + "can not hold a string of " +
                  std::to_string(needed) + " bytes in memory");
}

}  // namespace

std::string pattern::next(random_t& source) const {
    std::string result;
    const pattern* node = this;
    for (;;) {
        if (node->maxCount == unboundedCount) failUnbounded();
        if (node->maxCount > 0) {
            // A range of counts too wide for 32 bits, and a class with no member, end as the
            // draws they make end: random_t::next(int n) refuses the width n it is given.
            const int count = source.next(node->minCount, node->maxCount);
            const int classSize = static_cast<int>(node->allowedChars.size());
            if (count > 0) makeRoom(result, count);
            for (int k = 0; k < count; ++k)
                result += node->allowedChars[static_cast<std::size_t>(source.next(classSize))];
        }
        const std::vector<pattern>& children = node->subpatterns;
        if (children.empty()) return result;
        node = &children[static_cast<std::size_t>(source.next(static_cast<int>(children.size())))];
    }
}
