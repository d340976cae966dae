// The ICPC protocol in-process, through the library build whose exit throws once the report is
// written: the readable form of a feedback message, and each verdict's exit code and feedback
// files, the partial score included, which the problem's own checker never gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <vorplex>

#include "internal.hpp"
#include "protocol.hpp"

namespace {

using namespace std::string_literals;

struct ReadableCase {
    std::string bytes;
    std::string text;
};

TEST(IcpcReadableText, KeepsValidUtf8AndEscapesEverythingElse) {
    const std::vector<ReadableCase> cases = {
        {"plain text, 42 ~", "plain text, 42 ~"},
        {"a\\b", "a\\\\b"},
        {"\x00\t\n\r\x1f\x7f"s, "\\x00\\x09\\x0A\\x0D\\x1F\\x7F"},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\xef\xbf\xbf\xf4\x8f\xbf\xbf"},  // U+FFFF and U+10FFFF
        {"\x80\xbf", "\\x80\\xBF"},                                      // continuation bytes alone
        {"\xc0\x80\xc1\xbf", "\\xC0\\x80\\xC1\\xBF"},                    // overlong two-byte forms
        {"\xe0\x80\x80", "\\xE0\\x80\\x80"},                             // overlong three-byte form
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                             // a surrogate
        {"\xf4\x90\x80\x80\xf5\x80", "\\xF4\\x90\\x80\\x80\\xF5\\x80"},  // past U+10FFFF
        {"\xe2\x82"
         "A",
         "\\xE2\\x82A"},               // cut short by a character
        {"x\xe2\x82", "x\\xE2\\x82"},  // cut short by the end
        {"\xff\xfe", "\\xFF\\xFE"},
    };
    for (const ReadableCase& row : cases)
        EXPECT_EQ(vorplex_protocol::readableText(row.bytes), row.text) << row.text;
}

std::optional<std::string> fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A feedback directory of its own, and the protocol back to the library's own afterwards.
class IcpcVerdicts : public ::testing::Test {
protected:
    std::filesystem::path feedback =
        std::filesystem::temp_directory_path() / ("vorplex_icpc_" + std::to_string(getpid()));

    void SetUp() override {
        std::filesystem::create_directories(feedback);
        selectJudgeProtocol(JudgeProtocol::Icpc);
        outputStream.streamMode = Output;
    }
    void TearDown() override {
        selectJudgeProtocol(JudgeProtocol::Classic);
        vorplex_protocol::setRole(vorplex_protocol::Role::Unregistered);
        vorplex_protocol::forgetFeedbackDirectory();
        outputStream.streamMode = Input;
        std::filesystem::remove_all(feedback);
    }

    // The exit code of the report, which the seam throws in place of the exit.
    int report(Verdict verdict, const std::string& message) {
        try {
            quit(verdict, message);
        } catch (const vorplex_internal::ProcessEnd& end) {
            return end.code;
        }
        ADD_FAILURE() << "quit returned";
        return -1;
    }
};

struct VerdictCase {
    Verdict verdict;
    int exitCode;
    std::string judgeMessage;
    std::optional<std::string> score;
};

TEST_F(IcpcVerdicts, CheckerExitCodesAndFeedbackFiles) {
    const std::vector<VerdictCase> cases = {
        {Ok, 42, "ok m\\x00\n", std::nullopt},
        {WrongAnswer, 43, "wrong answer m\\x00\n", std::nullopt},
        {PresentationError, 43, "wrong output format m\\x00\n", std::nullopt},
        {ExtraOutput, 43, "wrong output format m\\x00\n", std::nullopt},
        {Fail, 3, "FAIL m\\x00\n", std::nullopt},
        {_pc(30), 42, "partially correct (30) m\\x00\n", "30\n"},
        {_pc(0), 42, "partially correct (0) m\\x00\n", "0\n"},
        {_pc(300), 42, "partially correct (300) m\\x00\n", "300\n"},
    };
    for (const VerdictCase& row : cases) {
        std::filesystem::remove(feedback / "score.txt");
        vorplex_protocol::setRole(vorplex_protocol::Role::Checker);
        vorplex_protocol::setFeedbackDirectory(feedback.string());
        EXPECT_EQ(report(row.verdict, "m\0"s), row.exitCode) << row.judgeMessage;
        EXPECT_EQ(fileBytes(feedback / "judgemessage.txt"), row.judgeMessage);
        EXPECT_EQ(fileBytes(feedback / "score.txt"), row.score) << row.judgeMessage;
    }
}

// A validator refuses with 43 whatever the verdict; its acceptance is the end of main.
TEST_F(IcpcVerdicts, ValidatorRefusesWith43) {
    for (const Verdict verdict : {Ok, WrongAnswer, PresentationError, Fail, _pc(7)}) {
        vorplex_protocol::setRole(vorplex_protocol::Role::Validator);
        EXPECT_EQ(report(verdict, "refused"), 43) << verdict;
    }
    EXPECT_FALSE(std::filesystem::exists(feedback / "judgemessage.txt"));
}

// The library's own protocol is untouched by the choice of role, and a partial score that the
// 8-bit status cuts down stays the program's own affair.
TEST_F(IcpcVerdicts, ClassicCodesForEveryRole) {
    selectJudgeProtocol(JudgeProtocol::Classic);
    for (const auto role : {vorplex_protocol::Role::Checker, vorplex_protocol::Role::Validator}) {
        vorplex_protocol::setRole(role);
        EXPECT_EQ(report(Ok, "m"), 0);
        EXPECT_EQ(report(WrongAnswer, "m"), 1);
        EXPECT_EQ(report(ExtraOutput, "m"), 2);
        EXPECT_EQ(report(Fail, "m"), 3);
        EXPECT_EQ(report(_pc(300), "m"), 300);
    }
}

}  // namespace
