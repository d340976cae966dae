// XML escaping of result-file messages and the bounded formatter behind quitf and ensuref.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <vorplex>

#include "internal.hpp"

namespace {

// Everything the writer put into a temporary file.
template <typename Text>
std::string escaped(const Text& text) {
    std::FILE* file = std::tmpfile();
    writeXmlEscaped(file, text);
    std::rewind(file);
    std::string bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

struct EscapeCase {
    std::string text;
    std::string written;
};

TEST(CoreXmlEscaping, EveryByteClass) {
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
        EXPECT_EQ(escaped(row.text), row.written) << row.text;
        EXPECT_EQ(escaped(row.text.c_str()), row.written) << row.text;
    }
}

// A message may hold a zero byte (a token can); the string form escapes it with the rest, the
// C-string form stops at it.
TEST(CoreXmlEscaping, ZeroByte) {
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

TEST(CoreBoundedFormat, FormatsOnceAndCutsAtTheBuffer) {
    constexpr std::size_t room = vorplex_internal::formatBufferSize - 1;  // the zero takes one byte
    EXPECT_EQ(format("score %d of %s", 13, "%s"), "score 13 of %s");
    EXPECT_EQ(format("%d%%s", 5), "5%s");
    EXPECT_EQ(format("%c%c", 'a', 0), std::string("a\0", 2));

    const std::string fits(room, 'f');
    EXPECT_EQ(format("%s", fits.c_str()), fits);
    const std::string longer(room + 1000, 'l');
    const std::string cut = format("<%s>", longer.c_str());
    ASSERT_EQ(cut.size(), room);
    EXPECT_EQ(cut, "<" + longer.substr(0, room - 1));
}

}  // namespace
