// The flat form of a compiled pattern: the tree laid out as a list of steps, with tables that
// choose among alternatives by the next byte. Matching (pattern_match.cpp) runs it.
#include <vorplex>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pattern_program.hpp"

using vorplex_internal::isMember;
using vorplex_internal::lowestBit;

namespace {

using vorplex_internal::MatchProgram;
using vorplex_internal::PatternAccess;
using Op = MatchProgram::Op;
using Step = MatchProgram::Step;

// Lays a compiled tree out as a program: a chain of single children at a time, with an explicit
// list of the alternatives still to lay out, so that neither long sequences nor deep nesting
// recurse. The steps hold pointers into the program, filled in once nothing grows any more.
class ProgramBuilder {
public:
    static std::shared_ptr<MatchProgram> build(const pattern& root) {
        auto program = std::make_shared<MatchProgram>();
        ProgramBuilder builder(*program);
        std::vector<Pending> pending{{&root, noEntry}};
        while (!pending.empty()) {
            const Pending job = pending.back();
            pending.pop_back();
            if (job.entry != noEntry)
                program->entrySteps[job.entry] = static_cast<std::uint32_t>(program->steps.size());
            builder.layChain(job.node, pending);
        }
        builder.link();
        return program;
    }

private:
    static constexpr std::size_t noEntry = static_cast<std::size_t>(-1);

    // The sole-start table of a choice too wide for tables: no byte leaves one alternative open.
    static constexpr std::array<const Step*, 257> noSoleStart{};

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
                    const MatchProgram::ByteClass set =
                        vorplex_internal::classOfMembers(node->allowedChars);
                    const bool shortRun = node->maxCount < 8 && set.rangeCount == 1;
                    Step step = stepOf(single ? Op::OneOf : shortRun ? Op::ShortRun : Op::Run);
                    step.minCount = node->minCount;
                    step.maxCount = node->maxCount;
                    step.set = set;
                    std::memset(step.runLow, step.set.rangeLow[0], sizeof step.runLow);
                    std::memset(step.runWidth, step.set.rangeWidth[0], sizeof step.runWidth);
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
            for (std::size_t k = children.size(); k-- > 0;)
                pending.push_back({&children[k], choice.offset + k});
            return;
        }
    }

    // The one byte value of the class, or -1 when it has none or several (duplicates of one
    // byte are that one byte).
    static int soleMember(const pattern& node) {
        const std::string& members = node.allowedChars;
        if (members.empty()) return -1;
        for (const char c : members) {
            if (c != members.front()) return -1;
        }
        return static_cast<unsigned char>(members.front());
    }

    void link() {
        program.entries.reserve(program.entrySteps.size());
        for (const std::uint32_t index : program.entrySteps)
            program.entries.push_back(&program.steps[index]);
        std::size_t tables = 0;
        for (const Step& step : program.steps)
            tables += step.op == Op::Choice && step.length <= MatchProgram::maxTabledChoice;
        tables = std::min(tables, MatchProgram::maxTables);
        program.startTables.resize(tables);
        program.soleTables.resize(tables);
        // The matcher may load 16 bytes at any byte of a text.
        program.bytes.append(16, '\0');
        for (Step& step : program.steps) {
            if (step.op == Op::Bytes) {
                step.text =
                    reinterpret_cast<const unsigned char*>(program.bytes.data()) + step.offset;
                step.lengthMask = step.length < 32 ? (1u << step.length) - 1 : ~0u;
            }
            if (step.op == Op::Choice) {
                step.alternatives = program.entries.data() + step.offset;
                step.soleStart = noSoleStart.data();
            }
        }
        // A choice's alternatives come after it, so their steps are all linked before any table.
        std::size_t table = 0;
        for (Step& step : program.steps) {
            if (step.op == Op::Choice && step.length <= MatchProgram::maxTabledChoice &&
                table < tables) {
                fillStartTable(step, program.startTables[table], program.soleTables[table]);
                ++table;
            }
        }
    }

    // Which bytes an alternative can begin with, from its first step: a step that must consume
    // a member needs one of its members; End needs the end of the subject; anything else (a run
    // that may be empty, a nested choice) is tried whatever comes.
    static void fillStartTable(Step& choice, std::array<std::uint64_t, 256>& table,
                               std::array<const Step*, 257>& sole) {
        table.fill(0);
        for (std::uint32_t k = 0; k < choice.length; ++k) {
            const std::uint64_t bit = std::uint64_t{1} << k;
            const Step& first = *choice.alternatives[k];
            if (first.op == Op::Bytes) {
                table[first.text[0]] |= bit;
            } else if (first.op == Op::OneOf ||
                       ((first.op == Op::Run || first.op == Op::ShortRun) && first.minCount > 0)) {
                for (int byte = 0; byte < 256; ++byte) {
                    if (isMember(first.set, static_cast<unsigned char>(byte)))
                        table[static_cast<std::size_t>(byte)] |= bit;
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
            sole[byte] = open != 0 && (open & (open - 1)) == 0
                             ? choice.alternatives[lowestBit(open)]
                             : nullptr;
        }
        choice.soleStart = sole.data();
    }
};

using NodeShape = MatchProgram::NodeShape;

// Sequences are chains of single children, walked in loops; only alternatives recurse.
void recordShape(const pattern* node, MatchProgram& program) {
    for (;;) {
        const std::vector<pattern>& children = node->subpatterns;
        program.shape.push_back(
            {node->minCount, node->maxCount, children.size(), node->allowedChars.size()});
        program.shapeMembers += node->allowedChars;
        if (children.empty()) return;
        for (std::size_t k = 0; k + 1 < children.size(); ++k) recordShape(&children[k], program);
        node = &children.back();
    }
}

// Classes are short, mostly one byte: compared in place, without a call.
bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < n; ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

// Compared on every fullyMatches of a pattern object, so kept to plain loads and compares.
struct ShapeCursor {
    const NodeShape* at;
    const NodeShape* end;
    const char* members;
};

bool sameShape(const pattern* node, ShapeCursor& cursor) {
    for (;;) {
        if (cursor.at == cursor.end) return false;
        const NodeShape& recorded = *cursor.at++;
        const std::vector<pattern>& children = node->subpatterns;
        const std::string& members = node->allowedChars;
        if (node->minCount != recorded.minCount || node->maxCount != recorded.maxCount ||
            children.size() != recorded.childCount || members.size() != recorded.membersSize ||
            !sameBytes(members.data(), cursor.members, members.size()))
            return false;
        cursor.members += members.size();
        if (children.empty()) return true;
        for (std::size_t k = 0; k + 1 < children.size(); ++k) {
            if (!sameShape(&children[k], cursor)) return false;
        }
        node = &children.back();
    }
}

}  // namespace

PatternAccess::ByteClass vorplex_internal::classOfMembers(const std::string& members) {
    PatternAccess::ByteClass set{};
    for (const char c : members) {
        const unsigned byte = static_cast<unsigned char>(c);
        set.memberBits[byte >> 6] |= std::uint64_t{1} << (byte & 63);
    }
    int runs = 0;
    for (int byte = 0; byte < 256;) {
        if (!isMember(set, static_cast<unsigned char>(byte))) {
            ++byte;
            continue;
        }
        int last = byte;
        while (last + 1 < 256 && isMember(set, static_cast<unsigned char>(last + 1))) ++last;
        if (runs == 4) {
            set.rangeCount = 0;
            return set;
        }
        set.rangeLow[runs] = static_cast<unsigned char>(byte);
        set.rangeWidth[runs] = static_cast<unsigned char>(last - byte);
        ++runs;
        byte = last + 1;
    }
    set.rangeCount = runs;
    return set;
}

std::shared_ptr<const MatchProgram> vorplex_internal::buildMatchProgram(const pattern& root) {
    const std::shared_ptr<MatchProgram> program = ProgramBuilder::build(root);
    recordShape(&root, *program);
    return program;
}

bool vorplex_internal::describesTree(const MatchProgram& program, const pattern& root) {
    ShapeCursor cursor{program.shape.data(), program.shape.data() + program.shape.size(),
                       program.shapeMembers.data()};
    return sameShape(&root, cursor) && cursor.at == cursor.end;
}
