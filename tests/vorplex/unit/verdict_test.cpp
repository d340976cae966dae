// The verdict line and exit code of every kind of report, XML escaping of result-file messages,
// and the bounded formatter behind quitf and ensuref.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <vorplex>

#include "../drivers/core_ops.hpp"
#include "internal.hpp"
#include "test_support.hpp"

namespace {

using namespace std::string_literals;

// Everything the writer put into a temporary file.
template <typename Text>
std::string escaped(const Text& text) {
    // One handle serves both ways: tmpfile opens for update, and the rewind between the last write
    // and the first read is what the C library requires when a stream changes direction. The file
    // disappears when it is closed.
    std::FILE* file = std::tmpfile();
    writeXmlEscaped(file, text);
    std::rewind(file);
    std::string bytes;
    // The variable c stays an int until the comparison with EOF is done. As a char, the byte 0xFF
    // of one of the rows below could be taken for the end of the file and cut the text short.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

struct EscapeCase {
    std::string text;
    std::string written;
};

TEST(VerdictXmlEscaping, EveryByteClass) {
    // Markup characters become entities, the control bytes tried here become one dot each, and the
    // apostrophe and bytes from 0x7F up stay as they are. Text that already looks escaped gets no
    // special treatment, so "&amp;" comes out as "&amp;amp;".
    const std::vector<EscapeCase> cases = {
        {"a<b & \"c\t\"", "a&lt;b &amp; &quot;c.&quot;"},
        {"x>y", "x&gt;y"},
        {"it's", "it's"},
        {"\r\n\x01\x1f ", ".... "},
        {"\x7f\x80\xe9\xff", "\x7f\x80\xe9\xff"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const EscapeCase& row : cases) {
        // No row holds a zero byte, so the string form and the C-string form must write the same
        // bytes.
        EXPECT_EQ(escaped(row.text), row.written) << row.text;
        EXPECT_EQ(escaped(row.text.c_str()), row.written) << row.text;
    }
}

// A message may hold a zero byte (a token can); the string form escapes it with the rest, the
// C-string form stops at it.
TEST(VerdictXmlEscaping, ZeroByte) {
    // The explicit length keeps all three bytes; built from the bare literal, the string would end
    // after "a".
    const std::string text("a\0b", 3);
    EXPECT_EQ(escaped(text), "a.b");
    EXPECT_EQ(escaped(text.c_str()), "a");
}

std::string format(const char* pattern, ...) VORPLEX_PRINTF(1, 2);
std::string format(const char* pattern, ...) {
    std::va_list arguments;
    va_start(arguments, pattern);
    std::string text = vorplex_internal::formatBounded(pattern, arguments);
    va_end(arguments);
    return text;
}

TEST(VerdictBoundedFormat, FormatsOnceAndCutsAtTheBuffer) {
    constexpr std::size_t room = vorplex_internal::formatBufferSize - 1;  // the zero takes one byte
    // Text that comes in as an argument is never read as a pattern again: the "%s" passed here
    // stays in the result. In the next check a second pass would look for an argument that was not
    // given.
    EXPECT_EQ(format("score %d of %s", 13, "%s"), "score 13 of %s");
    EXPECT_EQ(format("%d%%s", 5), "5%s");
    // The result has two bytes, the second of them zero, so its length cannot come from searching
    // for the terminator.
    EXPECT_EQ(format("%c%c", 'a', 0), std::string("a\0", 2));

    // The longest text that still fits whole, exactly at the boundary.
    const std::string fits(room, 'f');
    EXPECT_EQ(format("%s", fits.c_str()), fits);
    const std::string longer(room + 1000, 'l');
    // With its brackets the full text would have room + 1002 characters. The cut keeps the first
    // room of them: "<" and room - 1 letters, while the closing bracket is lost.
    const std::string cut = format("<%s>", longer.c_str());
    ASSERT_EQ(cut.size(), room);
    EXPECT_EQ(cut, "<" + longer.substr(0, room - 1));
}

// A checker's report on the console: the files a row's script binds, the script (see
// core_ops.hpp), the console it leaves and the exit code it ends with ("end" and 0 when the
// script runs out). The process cases keep what only a process shows: the exit status that the
// system reduces to 8 bits, colours on a terminal, result files.
struct ConsoleRow {
    const char* name;
    // File name and exact bytes, written before the script starts; the script binds the files by
    // the same names.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> script;
    std::string shown;
    int exitCode;
};

// For partial scores the exit code is the score itself, up to 2147483642; one more, or -1, ends as
// FAIL with 3. An "ok" is turned into 2 when a token is left, but not when only blanks follow, or
// blanks and then byte 0x1A. The literal with that byte is split because a hex escape takes in
// every hex digit after it and would swallow the 6.
const ConsoleRow consoleRows[] = {
    {"answer_reading_error_names_the_file",
     {{"ans.txt", "x\n"s}},
     {"bind:answer:answer:ans.txt", "expecteoln"},
     "FAIL Expected EOLN (ans.txt)\n"s,
     3},
    {"extra_output_reports_as_presentation_error",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "gquit:4:tail"},
     "wrong output format tail\n"s,
     2},
    {"fail",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "gquit:3:jury is wrong"},
     "FAIL jury is wrong\n"s,
     3},
    {"fail_on_input_stream_keeps_its_message",
     {{"in.txt", "1\n"s}},
     {"bind:input:input:in.txt", "quit:3:broken test"},
     "FAIL broken test\n"s,
     3},
    {"input_reading_error_names_the_file",
     {{"in.txt", "1\r\n"s}},
     {"bind:input:input:in.txt", "skip", "expecteof"},
     "FAIL Expected EOF (in.txt)\n"s,
     3},
    {"message_bytes_pass_unchanged",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", R"(gquit:1:\x01<\xE9\xFF>\x7F)"},
     "wrong answer \x01<\xe9\xff>\x7f\n"s,
     1},
    {"negative_code",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "gquit:-7:lost"},
     "FAIL What is the code ??? \n"s,
     3},
    {"ok_with_a_token_left",
     {{"out.txt", "5\n\n6\n"s}},
     {"bind:output:output:out.txt", "skip", "gquit:0:5 numbers"},
     "wrong output format Extra information in the output file\n"s,
     2},
    {"ok_with_blanks_then_end_mark_then_output",
     {{"out.txt",
       "5\n\n \t\r\n\x1a"
       "6 more output\n"s}},
     {"bind:output:output:out.txt", "skip", "gquit:0:5 numbers"},
     "ok 5 numbers\n"s,
     0},
    {"ok_with_only_blank_lines_left",
     {{"out.txt", "5\n\n \t\r\n\n"s}},
     {"bind:output:output:out.txt", "skip", "gquit:0:5 numbers"},
     "ok 5 numbers\n"s,
     0},
    {"partially_correct_0_exits_0",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "pc:0"},
     "partially correct (0) score 0\n"s,
     0},
    {"partially_correct_13",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "pc:13"},
     "partially correct (13) score 13\n"s,
     13},
    {"partially_correct_250",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "pc:250"},
     "partially correct (250) score 250\n"s,
     250},
    {"partially_correct_greatest",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "pc:2147483642"},
     "partially correct (2147483642) score 2147483642\n"s,
     2147483642},
    {"partially_correct_negative",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "pc:-1"},
     "FAIL _pc(-1): a partial score must be from 0 to 2147483642\n"s,
     3},
    {"partially_correct_overflowing",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "pc:2147483643"},
     "FAIL _pc(2147483643): a partial score must be from 0 to 2147483642\n"s,
     3},
    {"percent_s_as_result_of_ensuref",
     {},
     {"ensure:1:never shown", "ensure:0:got %s%s"},
     "FAIL got %s%s\n"s,
     3},
    {"percent_s_through_report_failure",
     {},
     {"fail:has %s and %d%n"},
     "FAIL has %s and %d%n\n"s,
     3},
    {"presentation_error",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "gquit:2:no dot"},
     "wrong output format no dot\n"s,
     2},
    {"unbound_program_fails_with_empty_parentheses",
     {},
     {"gquit:0:all good"},
     "FAIL all good ()\n"s,
     3},
    {"wrong_answer",
     {{"out.txt", ""s}},
     {"bind:output:output:out.txt", "gquit:1:expected 3, found 4"},
     "wrong answer expected 3, found 4\n"s,
     1},
};

TEST(VerdictConsole, LineAndExitCodeOfEachReport) {
    const test_support::ScratchFolder scratch;
    for (const ConsoleRow& row : consoleRows) {
        // Rows that bind nothing, such as the one expecting empty parentheses, count on no stream
        // being left over from the row before.
        test_support::freshGlobals();
        // Binary mode keeps the "\r\n" of the rows as written on every system. The stream is a
        // temporary, closed at the end of the statement, so the bytes are in the file before the
        // script opens it.
        for (const auto& [name, bytes] : row.files)
            std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
        const test_support::Ending ending = test_support::runCapturingReport([&] {
            core_ops::Runner runner;
            runner.toStandardOutput = true;
            // A passing "ensure:1" lets the script go on to its next step, whereas a verdict has
            // to leave this loop. No row expects "end" on its console, so a script that wrongly
            // ran through would fail the comparison.
            for (const std::string& op : row.script) runner.run(op);
            std::fputs("end\n", stdout);
            // Running out of script is reported by the same exception type as an exit with code 0,
            // so the capture returns an ending in this case too.
            throw vorplex_internal::ProcessEnd{0};
        });
        // EXPECT rather than ASSERT, so a wrong row is reported by name while its files are still
        // removed and the later rows still run.
        EXPECT_EQ(ending.console, row.shown) << row.name;
        EXPECT_EQ(ending.exitCode, row.exitCode) << row.name;
        for (const auto& file : row.files) std::filesystem::remove(file.first);
    }
    // Tests that run later in the same process should not start with the state of the last row.
    test_support::freshGlobals();
}

}  // namespace
