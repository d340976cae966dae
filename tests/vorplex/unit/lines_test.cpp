// Line reading on its fast routes: the block and word scans for the bytes that stop a line, and
// lines longer than the stream's buffer, which are read straight into their own storage with
// the bytes after their end moved back into the buffer. A plain splitter of the non-strict
// rules is the reference throughout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "linescan.hpp"

#include <vorplex>

#include "test_support.hpp"

namespace {

constexpr std::size_t bufferBytes = vorplex_internal::StreamAccess::bufferSize;

const unsigned char* firstStopByByte(const unsigned char* p, const unsigned char* end) {
    while (p != end && *p != 10 && *p != 13 && *p != 26) ++p;
    return p;
}

// Every length up to three blocks, every start alignment, the stop at every place (or none),
// a second stop after it, and fillers that differ from a stop in one bit or sit next to one.
TEST(LinesScan, FindsTheFirstStopWherever) {
    const unsigned char stops[] = {10, 13, 26};
    const unsigned char fillers[] = {0, 9, 11, 12, 14, 25, 27, 0x8A, 0x8D, 0x9A, 0xFF, 'a'};
    unsigned char bytes[64 + 16];
    for (const unsigned char filler : fillers) {
        for (std::size_t offset = 0; offset < 16; ++offset) {
            for (std::size_t length = 0; length <= 48; ++length) {
                for (std::size_t place = 0; place <= length; ++place) {
                    for (const unsigned char stop : stops) {
                        unsigned char* const begin = bytes + offset;
                        std::fill(begin, begin + length, filler);
                        if (place < length) begin[place] = stop;
                        if (place + 3 < length) begin[place + 3] = 10;
                        const unsigned char* const expected =
                            firstStopByByte(begin, begin + length);
                        ASSERT_EQ(vorplex_internal::findLineStopWordwise(begin, begin + length),
                                  expected)
                            << "filler " << int(filler) << " offset " << offset << " length "
                            << length << " place " << place << " stop " << int(stop);
                        ASSERT_EQ(vorplex_internal::findLineStop(begin, begin + length), expected)
                            << "filler " << int(filler) << " offset " << offset << " length "
                            << length << " place " << place << " stop " << int(stop);
                    }
                }
            }
        }
    }
}

// The scanner for the rest of a long line goes 64 bytes a step: the stop in each of its four
// blocks and in the tail after the steps, after fillers below 27 that are no stop (which send
// a step to the exact search) and fillers that are not.
TEST(LinesScan, FarScanFindsTheFirstStopWherever) {
    const unsigned char stops[] = {10, 13, 26};
    const unsigned char fillers[] = {0, 9, 25, 27, 0x9A, 'a'};
    unsigned char bytes[200 + 16];
    for (const unsigned char filler : fillers) {
        for (const std::size_t offset : {0, 1, 15}) {
            for (std::size_t length = 0; length <= 200; ++length) {
                for (std::size_t place = 0; place <= length; ++place) {
                    for (const unsigned char stop : stops) {
                        unsigned char* const begin = bytes + offset;
                        std::fill(begin, begin + length, filler);
                        if (place < length) begin[place] = stop;
                        ASSERT_EQ(vorplex_internal::findFarLineStop(begin, begin + length),
                                  firstStopByByte(begin, begin + length))
                            << "filler " << int(filler) << " offset " << offset << " length "
                            << length << " place " << place << " stop " << int(stop);
                    }
                }
            }
        }
    }
}

// The lines a loop of `while (!atFileEnd()) readLine();` gives in non-strict reading, and the
// bytes left after it: LF, CR LF, a lone CR and 26 end a line; 26 also ends the loop when a line
// would start there.
struct Split {
    std::vector<std::string> lines;
    std::string rest;
};

Split splitLoosely(const std::string& bytes) {
    Split split;
    std::size_t p = 0;
    while (p < bytes.size()) {
        if (bytes[p] == '\x1a') {
            ++p;
            break;
        }
        std::size_t q = p;
        while (q < bytes.size() && bytes[q] != '\n' && bytes[q] != '\r' && bytes[q] != '\x1a') ++q;
        split.lines.push_back(bytes.substr(p, q - p));
        p = q + (q < bytes.size() ? 1 : 0);
        if (q < bytes.size() && bytes[q] == '\r' && p < bytes.size() && bytes[p] == '\n') ++p;
    }
    split.rest = bytes.substr(p);
    return split;
}

// Reads the stream the same way, keeping what the loop and the bytes after it show; every line
// also keeps its storage within what geometric growth allows.
Split readLoosely(InStream& stream) {
    Split split;
    while (!stream.atFileEnd()) {
        split.lines.push_back(stream.readLine());
        const std::string& line = split.lines.back();
        EXPECT_LE(line.capacity(), 2 * line.size() + bufferBytes)
            << "a line of " << line.size() << " bytes";
    }
    for (int c = stream.takeChar(); c >= 0; c = stream.takeChar())
        split.rest += static_cast<char>(c);
    return split;
}

using test_support::TempFile;

// Through a named file (whose size the reader may take as a hint) and through a handle with no
// file behind it (where the line's storage can only double).
void expectSplitLikeReference(const std::string& bytes, const std::string& what) {
    const Split expected = splitLoosely(bytes);
    {
        TempFile file(bytes);
        InStream stream;
        stream.openFile(file.path, Input);
        const Split got = readLoosely(stream);
        EXPECT_EQ(got.lines, expected.lines) << what << ", named file";
        EXPECT_EQ(got.rest, expected.rest) << what << ", named file";
        stream.closeFile();
    }
    std::string copy = bytes;
    std::FILE* memory = fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_NE(memory, nullptr);
    InStream stream;
    stream.attachHandle(memory, Input);
    const Split got = readLoosely(stream);
    EXPECT_EQ(got.lines, expected.lines) << what << ", memory handle";
    EXPECT_EQ(got.rest, expected.rest) << what << ", memory handle";
    stream.closeFile();
}

// A long line of bytes that are no stop (255, tabs, 0 among them).
std::string longFiller(std::size_t length) {
    std::string filler(length, 'x');
    for (std::size_t i = 0; i < length; i += 97)
        filler[i] = static_cast<char>(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 9 : 0);
    return filler;
}

// A long line's end placed around the ends of the first buffer and of the reads that follow it,
// so that a CR LF pair, or a CR and the byte after it, falls on both sides of a read.
TEST(LinesLongLines, EndsAroundEveryRead) {
    const std::string ends[] = {"\n", "\r\n", "\r", "\x1a", "\r\x1a"};
    const std::size_t places[] = {bufferBytes - 1, bufferBytes,         2 * bufferBytes - 1,
                                  2 * bufferBytes, 3 * bufferBytes - 2, 3 * bufferBytes - 1,
                                  3 * bufferBytes, 3 * bufferBytes + 1, 5 * bufferBytes + 7};
    for (const std::string& end : ends) {
        for (const std::size_t place : places) {
            expectSplitLikeReference(
                longFiller(place) + end + "after\nlast\n",
                "end " + std::to_string(int(end[0])) + " at " + std::to_string(place));
        }
    }
}

TEST(LinesLongLines, MoreShapes) {
    const struct {
        const char* name;
        std::string bytes;
    } shapes[] = {
        {"last line without an end", longFiller(4 * bufferBytes + 3)},
        {"two long lines in a row",
         longFiller(3 * bufferBytes) + "\n" + longFiller(2 * bufferBytes + 5) + "\r\nz"},
        // The rest of the file is near enough to be reserved at once, and the line ends early.
        {"ends well short of the file", longFiller(2 * bufferBytes + 10) + "\n" +
                                            [] {
                                                std::string lines;
                                                while (lines.size() < 12 * bufferBytes)
                                                    lines += std::string(99, 'y') + "\n";
                                                return lines;
                                            }()},
        {"a lone CR, then the loop is ended by 26", longFiller(2 * bufferBytes + 1) + "\rb\x1a"
                                                                                      "after"},
        {"nothing but line ends after it",
         longFiller(bufferBytes + 1) + std::string(3 * bufferBytes, '\n')},
    };
    for (const auto& shape : shapes) expectSplitLikeReference(shape.bytes, shape.name);
}

}  // namespace
