// The protocol tables behind the verdict path, the ICPC feedback files and the readable form of
// a message written into them.
//
//   verdict -> exit code:   Ok  WrongAnswer  PresentationError  Fail  ExtraOutput  PartiallyCorrect(n)
//     the library's own      0       1               2            3        2        n
//     ICPC checker          42      43              43            3       43        42, score.txt holds n
//     ICPC interactor       the checker's row
//     ICPC validator        43      43              43           43       43        43
//
// An ICPC validator only ever refuses through a verdict (every report on standard input is a
// Fail); its "valid" is the end of main, which the exit hook below turns from 0 into 42.
#include "protocol.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

struct ExitCodes {
    int fixed[5];         // Ok, WrongAnswer, PresentationError, Fail, ExtraOutput
    bool partialIsScore;  // PartiallyCorrect(n) exits with n itself
    int partial;          // else with this code
};

constexpr ExitCodes classicCodes = {{0, 1, 2, 3, 2}, true, 0};
constexpr ExitCodes icpcCheckerCodes = {{42, 43, 43, 3, 43}, false, 42};
constexpr ExitCodes icpcValidatorCodes = {{43, 43, 43, 43, 43}, false, 43};

constexpr int icpcValid = 42;
constexpr int partiallyCorrectBase = 5;

// Constant-initialised, so the program's choice made during its dynamic initialisation stands
// whichever translation unit starts first.
JudgeProtocol selectedProtocol = JudgeProtocol::Classic;
vorplex_protocol::Role registeredRole = vorplex_protocol::Role::Unregistered;
std::string feedbackDirectory;

const ExitCodes& activeCodes() {
    if (selectedProtocol != JudgeProtocol::Icpc) return classicCodes;
    switch (registeredRole) {
        case vorplex_protocol::Role::Checker:
        case vorplex_protocol::Role::Interactor:
            return icpcCheckerCodes;
        case vorplex_protocol::Role::Validator:
            return icpcValidatorCodes;
        case vorplex_protocol::Role::Unregistered:
            break;
    }
    return classicCodes;
}

// A validator that returns 0 from main (or calls exit(0)) has accepted its input: 42 for the
// judge. Every other status is already a refusal to the format and stays as it is.
[[maybe_unused]] void reportCleanExitAsValid(int status, void*) {
    if (status != 0) return;
    std::fflush(nullptr);
    std::_Exit(icpcValid);
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool written = std::ferror(file) == 0;
    return (std::fclose(file) == 0) && written;
}

// The length of the valid UTF-8 sequence of a printable character at `at`, or 0.
std::size_t validSequenceLength(const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(at);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The second byte's narrower ranges rule out overlong forms, surrogates and values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

void selectJudgeProtocol(JudgeProtocol protocol) { selectedProtocol = protocol; }

bool vorplex_protocol::speaksIcpc() { return selectedProtocol == JudgeProtocol::Icpc; }

void vorplex_protocol::setRole(Role role) {
    registeredRole = role;
#ifndef VORPLEX_EXIT_SEAM
    static bool hooked = false;
    if (role == Role::Validator && speaksIcpc() && !hooked)
        hooked = ::on_exit(reportCleanExitAsValid, nullptr) == 0;
#endif
}

bool vorplex_protocol::isInteractor() { return registeredRole == Role::Interactor; }

int vorplex_protocol::exitCode(Verdict verdict) {
    const ExitCodes& codes = activeCodes();
    if (verdict >= partiallyCorrectBase)
        return codes.partialIsScore ? verdict - partiallyCorrectBase : codes.partial;
    return codes.fixed[verdict];
}

void vorplex_protocol::setFeedbackDirectory(const std::string& directory) {
    feedbackDirectory = directory;
    // The format promises a trailing separator; a directory named without one still works.
    if (!feedbackDirectory.empty() && feedbackDirectory.back() != '/') feedbackDirectory += '/';
}

bool vorplex_protocol::hasFeedbackDirectory() { return !feedbackDirectory.empty(); }

void vorplex_protocol::forgetFeedbackDirectory() { feedbackDirectory.clear(); }

std::string vorplex_protocol::writeFeedback(Verdict verdict, const std::string& prefix,
                                            const std::string& message) {
    const std::string judgeMessage = feedbackDirectory + "judgemessage.txt";
    if (!writeWholeFile(judgeMessage, readableText(prefix + message) + "\n")) {
        return "Can not write to the feedback file " + judgeMessage;
    }
    if (verdict >= partiallyCorrectBase) {
        const std::string score = feedbackDirectory + "score.txt";
        if (!writeWholeFile(score, std::to_string(verdict - partiallyCorrectBase) + "\n")) {
            return "Can not write to the feedback file " + score;
        }
    }
    return "";
}

std::string vorplex_protocol::readableText(const std::string& bytes) {
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\\') {
            text += "\\\\";
            ++at;
            continue;
        }
        const std::size_t length = validSequenceLength(bytes, at);
        if (length > 0) {
            text.append(bytes, at, length);
            at += length;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[at++]);
        text += "\\x";
        text += hexDigits[c >> 4];
        text += hexDigits[c & 0x0F];
    }
    return text;
}
