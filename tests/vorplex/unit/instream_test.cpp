// The byte layer of InStream on small files: look-ahead, put-back, the end-of-file tests, and
// the places where the stream's buffer is refilled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../drivers/core_ops.hpp"

#include "test_support.hpp"

namespace {

constexpr std::size_t bufferBytes = vorplex_internal::StreamAccess::bufferSize;

using test_support::TempFile;

// Runs the operations on a fresh stream over the bytes and returns what they showed.
std::string runOn(const std::string& bytes, const std::vector<std::string>& ops) {
    TempFile file(bytes);
    InStream stream;
    stream.openFile(file.path, Input);
    core_ops::Runner runner;
    runner.current = &stream;
    for (const std::string& op : ops) runner.run(op);
    stream.closeFile();
    return runner.text;
}

struct ByteCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> ops;
    std::string shown;
};

void PrintTo(const ByteCase& row, std::ostream* out) { *out << row.name; }

std::string lineOf(std::size_t count, char c) { return "line=[" + std::string(count, c) + "]\n"; }

const std::vector<ByteCase> byteCases = {
    {"byte_26_ends_the_file_once",
     std::string("\x1a"
                 "A",
                 2),
     {"eof", "eof", "take", "eof"},
     "eof=1\neof=0\ntake=65\neof=1\n"},
    {"byte_255_is_ordinary",
     "\xff",
     {"peek", "eof", "take", "take"},
     "peek=255\neof=0\ntake=255\ntake=-1\n"},
    {"only_blanks_left", " \r\n\t", {"eofb"}, "eofb=1\n"},
    {"blank_then_byte", " A", {"eofb", "take"}, "eofb=0\ntake=65\n"},
    {"vertical_tab_and_form_feed_are_not_blanks",
     "\x0b\x0c",
     {"eofb", "ws", "take", "take"},
     "eofb=0\ntake=11\ntake=12\n"},
    {"put_back_order",
     "\r\n",
     {"take", "take", "putback:10", "putback:13", "take", "take", "eof"},
     "take=13\ntake=10\ntake=13\ntake=10\neof=1\n"},
    {"put_back_after_the_end",
     "a",
     {"take", "take", "eof", "putback:97", "eof", "take", "eof"},
     "take=97\ntake=-1\neof=1\neof=0\ntake=97\neof=1\n"},
    {"put_back_of_end_of_file_does_nothing", "", {"putback:-1", "eof", "take"}, "eof=1\ntake=-1\n"},
    {"peek_does_not_consume",
     "ab",
     {"peek", "peek", "take", "skip", "take"},
     "peek=97\npeek=97\ntake=97\ntake=-1\n"},
    {"whitespace_stops_at_the_first_other_byte",
     "  \t\r\nx ",
     {"ws", "take", "ws", "take"},
     "take=120\ntake=-1\n"},
    // Buffer refills: the line end, the look-ahead and the put-back reserve across the boundary.
    {"cr_lf_split_by_a_refill",
     std::string(bufferBytes - 1, 'x') + "\r\ny",
     {"line", "line", "eof"},
     lineOf(bufferBytes - 1, 'x') + "line=[y]\neof=1\n"},
    {"lone_cr_at_the_end_of_a_buffer",
     std::string(bufferBytes - 1, 'x') + "\ryz",
     {"line", "line"},
     lineOf(bufferBytes - 1, 'x') + "line=[yz]\n"},
    {"line_longer_than_the_buffer",
     std::string(3 * bufferBytes + 5, 'q') + "\n",
     {"line", "eof"},
     lineOf(3 * bufferBytes + 5, 'q') + "eof=1\n"},
    {"blanks_across_refills",
     std::string(2 * bufferBytes + 3, ' ') + "z",
     {"eofb", "take"},
     "eofb=0\ntake=122\n"},
    {"sixteen_put_backs_right_after_a_refill", std::string(bufferBytes, 'a') + "bc",
     [] {
         // The take of 'b' refills the buffer; the put-backs then reach into the reserve before it.
         std::vector<std::string> ops;
         for (std::size_t i = 0; i < bufferBytes; ++i) ops.push_back("skip");
         ops.push_back("take");
         for (int i = 0; i < 16; ++i) ops.push_back("putback:" + std::to_string(48 + i));
         for (int i = 0; i < 17; ++i) ops.push_back("take");
         return ops;
     }(),
     [] {
         std::string shown = "take=98\n";
         for (int i = 15; i >= 0; --i) shown += "take=" + std::to_string(48 + i) + "\n";
         return shown + "take=99\n";
     }()},
};

class Bytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(Bytes, ShowExactly) { EXPECT_EQ(runOn(GetParam().bytes, GetParam().ops), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(Core, Bytes, ::testing::ValuesIn(byteCases),
                         [](const ::testing::TestParamInfo<ByteCase>& row) {
                             return std::string(row.param.name);
                         });

// Without a file (never bound, or closed) a stream reads as an empty file,
// and a byte pushed back does not bring anything to read.
TEST(InStreamWithoutFile, ReadsAsEmpty) {
    const std::vector<std::string> ops = {"take",       "peek", "eof",  "eofb",
                                          "putback:65", "take", "eoln", "eolnsp"};
    const std::string empty = "take=-1\npeek=-1\neof=1\neofb=1\ntake=-1\neoln=1\neolnsp=1\n";

    InStream unbound;
    core_ops::Runner never;
    never.current = &unbound;
    for (const std::string& op : ops) never.run(op);
    EXPECT_EQ(never.text, empty);

    TempFile file("abc");
    InStream closed;
    closed.openFile(file.path, Input);
    EXPECT_EQ(closed.takeChar(), 'a');
    closed.closeFile();
    closed.closeFile();  // a second close must not reach the file again
    core_ops::Runner afterClose;
    afterClose.current = &closed;
    for (const std::string& op : ops) afterClose.run(op);
    EXPECT_EQ(afterClose.text, empty);
    EXPECT_EQ(closed.fileHandle, nullptr);
}

}  // namespace
