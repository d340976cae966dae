// What the pattern sources share: the flat form of a compiled pattern that matching runs, the
// 256-bit membership test and the bound that stands for "no upper bound".
#ifndef VORPLEX_PATTERN_PROGRAM_HPP
#define VORPLEX_PATTERN_PROGRAM_HPP

#include <vorplex>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "internal.hpp"

namespace vorplex_internal {

// The one way to what compilation adds to a pattern node, for the compiler, the program builder
// and the matcher, and for the tests that look at them.
struct PatternAccess {
    using ByteClass = pattern::ByteClass;
    static std::shared_ptr<const MatchProgram>& program(pattern& node) { return node.matchProgram; }
    static const std::shared_ptr<const MatchProgram>& program(const pattern& node) {
        return node.matchProgram;
    }
};

// The program is a list of steps. A sequence is its steps one after another; a run of single
// bytes, as every literal text is, is one step compared a word at a time. Every alternatives
// node is a Choice step whose alternatives' steps follow it, each ending in End or a Choice of
// its own. A Choice of up to 64 alternatives keeps, for each byte value, the set of its
// alternatives that can begin with that byte, so that only those are tried; as the result does
// not depend on the order in which alternatives are tried, that changes no answer.
struct MatchProgram {
    // ShortRun: a Run of fewer than 8 bytes at most over one range of byte values, such as the
    // digits of [0-9]{0,3}, which takes none of the tests that choose how to scan a long run.
    enum class Op : std::uint8_t { Bytes, OneOf, Run, ShortRun, Choice, End };

    // A class as the tree node holds it, copied so that the program does not point into a tree.
    using ByteClass = PatternAccess::ByteClass;

    struct Step {
        Op op;
        int minCount;                     // Run
        int maxCount;                     // Run, always > 0
        std::uint32_t length;             // Bytes: how many; Choice: how many alternatives
        std::uint32_t offset;             // Bytes: in bytes; Choice: its first entry
        const unsigned char* text;        // Bytes
        const Step* const* alternatives;  // Choice: the first step of each
        const std::uint64_t* startTable;  // Choice: a set per byte value; null past 64 alternatives
        std::uint64_t startsAtEnd;        // Choice: the alternatives that can begin at the end
        const Step* const* soleStart;     // Choice: per byte value and then for the end, the first
                                          // step of the one alternative left open, or null; all
                                          // null for a choice without a start table
        bool final;                       // all but Choice and End: the subject must end after it
        std::uint32_t lengthMask;         // Bytes of at most 16: a bit for each of its bytes
        ByteClass set;                    // OneOf, Run and ShortRun
        // ShortRun: sixteen copies of its range's low byte and of its width, ready to be loaded
        // as they are by a vector compare.
        unsigned char runLow[16];
        unsigned char runWidth[16];
    };

    // The tables take 4 KiB a choice: a deeply nested text keeps them for its first choices only.
    static constexpr std::uint32_t maxTabledChoice = 64;
    static constexpr std::size_t maxTables = 256;

    // A node's public fields as the program was laid out from them, node before its children,
    // a first child's whole subtree before the second child; the classes one after another in
    // shapeMembers.
    struct NodeShape {
        int minCount;
        int maxCount;
        std::size_t childCount;
        std::size_t membersSize;
    };

    std::vector<NodeShape> shape;
    std::string shapeMembers;
    std::vector<Step> steps;
    std::string bytes;
    std::vector<std::uint32_t> entrySteps;  // while building: the step each entry points at
    std::vector<const Step*> entries;
    std::vector<std::array<std::uint64_t, 256>> startTables;
    std::vector<std::array<const Step*, 257>> soleTables;
};

// The count of a "*" or "+" suffix.
constexpr int unboundedCount = 2147483647;

// Membership in the 256-bit set of a tree node's or a program's class.
inline bool isMember(const PatternAccess::ByteClass& set, unsigned char c) {
    return ((set.memberBits[c >> 6] >> (c & 63)) & 1u) != 0;
}

inline int lowestBit(std::uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(bits);
#else
    int bit = 0;
    while (((bits >> bit) & 1u) == 0) ++bit;
    return bit;
#endif
}

// The class of the members as the matcher tests it: its bits, and its runs of byte values.
PatternAccess::ByteClass classOfMembers(const std::string& members);

// Lays a compiled tree out as the flat program that matching runs.
std::shared_ptr<const MatchProgram> buildMatchProgram(const pattern& root);

// Whether the tree holds exactly the public fields the program was laid out from.
bool describesTree(const MatchProgram& program, const pattern& root);

}  // namespace vorplex_internal

#endif  // VORPLEX_PATTERN_PROGRAM_HPP
