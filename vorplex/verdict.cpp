// The one verdict-and-exit path of the library.
//
//   interactor: the submission's input closed, outputForChecker closed (cannot be written -> Fail)
//      |
//      v
//   verdict --(not Output stream, not Fail)--> Fail, message + " (file name)"
//           --(Ok, tokens left in the output)--> ExtraOutput, "Extra information in the output file"
//           --(negative)--> Fail, "What is the code ??? "
//      |
//      v
//   ICPC checker: feedback_dir/judgemessage.txt (+ score.txt); cannot be written -> console
//   "FAIL Can not write to the feedback file ...", the feedback directory left out of that report
//      |
//      v
//   console: coloured prefix + message      or, with a result file: an empty line
//      |
//      v
//   result file (plain bytes or XML); cannot be written -> console "FAIL Can not write to
//   Result file", exit code 3, the result file left out of that report
//      |
//      v
//   close the three streams -> colour back to normal -> "See file to check exit message"
//      |
//      v
//   exit code by the protocol's table (protocol.cpp): 0, 1, 2 (also extra output), 3, or n for
//   partially correct (n); for the ICPC format 42 and 43
#include <vorplex>

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "internal.hpp"
#include "protocol.hpp"

namespace {

struct VerdictStyle {
    const char* prefix;
    std::uint16_t colour;
};

// Prefix and colour of the fixed verdicts, indexed by value; ExtraOutput reports as a
// presentation error. Partially correct verdicts are formatted separately; exit codes are the
// protocol's.
constexpr VerdictStyle verdictStyles[5] = {
    {"ok ", 0x0A},   {"wrong answer ", 0x0C},        {"wrong output format ", 0x0C},
    {"FAIL ", 0x0C}, {"wrong output format ", 0x0B},
};

constexpr int partiallyCorrectBase = 5;
constexpr unsigned char unmappedInWindows1251 = 0x98;
constexpr std::uint16_t partiallyCorrectColour = 0x0E;

// Writes the result file; false when it cannot be opened, written or closed.
bool writeResultFile(Verdict verdict, const std::string& message) {
    std::FILE* file = std::fopen(resultFile.c_str(), "w");
    if (file == nullptr) return false;
    if (xmlResult) {
        std::fputs("<?xml version=\"1.0\" encoding=\"windows-1251\"?>", file);
        if (verdict >= partiallyCorrectBase) {
            std::fprintf(file, "<result outcome = \"%s\" pctype = \"%d\">",
                         outcomeNames[partiallyCorrectBase], verdict - partiallyCorrectBase);
        } else {
            std::fprintf(file, "<result outcome = \"%s\">", outcomeNames[verdict]);
        }
        writeXmlEscaped(file, message);
        std::fputs("</result>\n", file);
    } else {
        std::fwrite(message.data(), 1, message.size(), file);
    }
    const bool written = std::ferror(file) == 0;
    return (std::fclose(file) == 0) && written;
}

}  // namespace

void InStream::quit(Verdict verdict, const char* message) {
    quit(verdict, std::string(message != nullptr ? message : ""));
}

void InStream::quit(Verdict verdict, const std::string& message) {
    std::string text = message;
    std::string prefix;
    std::uint16_t colour = 0;
    if (vorplex_protocol::isInteractor()) {
        std::string failure = vorplex_internal::endInteraction();
        if (!failure.empty()) {
            verdict = Fail;
            text = std::move(failure);
        }
    }
    // Steps 1 and 2 may restart the report with a new verdict and message.
    for (;;) {
        if (streamMode != Output && verdict != Fail) {
            verdict = Fail;
            text += " (" + fileName + ")";
            continue;
        }
        if (verdict < 0) {
            verdict = Fail;
            text = "What is the code ??? ";
            continue;
        }
        if (verdict == Ok && !outputStream.atFileEndAfterBlanks()) {
            verdict = ExtraOutput;
            text = "Extra information in the output file";
            continue;
        }
        break;
    }
    if (verdict >= partiallyCorrectBase) {
        char formatted[48];
        std::snprintf(formatted, sizeof formatted, "partially correct (%d) ",
                      verdict - partiallyCorrectBase);
        prefix = formatted;
        colour = partiallyCorrectColour;
    } else {
        prefix = verdictStyles[verdict].prefix;
        colour = verdictStyles[verdict].colour;
        if (verdict == ExtraOutput) verdict = PresentationError;
    }

    if (vorplex_protocol::hasFeedbackDirectory()) {
        const std::string failure = vorplex_protocol::writeFeedback(verdict, prefix, text);
        if (!failure.empty()) {
            // Written before the console line, so that this Fail is the only line shown.
            vorplex_protocol::forgetFeedbackDirectory();
            quit(Fail, failure);
        }
    }
    printColoured(colour, prefix);
    if (!resultFile.empty() && !writeResultFile(verdict, text)) {
        // Report on the console alone, so that this report cannot reach the result file again.
        resultFile.clear();
        xmlResult = false;
        quit(Fail, "Can not write to Result file");
    }
    printColoured(vorplex_internal::normalAttribute, text);
    std::fputc('\n', vorplex_internal::console());
    inputStream.closeFile();
    outputStream.closeFile();
    answerStream.closeFile();
    setConsoleColour(vorplex_internal::normalAttribute);
    if (!resultFile.empty())
        std::fputs("See file to check exit message\n", vorplex_internal::console());
    endProcess(vorplex_protocol::exitCode(verdict));
}

bool vorplex_internal::submissionOutputEnded(InStream& stream) {
    if (stream.streamMode != Output || !vorplex_protocol::isInteractor()) return false;
    // The end itself, not a byte 26 that the end tests also take for one.
    return !stream.hasFile() || (StreamAccess::reachedEnd(stream) &&
                                 StreamAccess::cursor(stream) == StreamAccess::limit(stream));
}

void vorplex_internal::failAtEnd(InStream& stream, const std::string& message) {
    if (submissionOutputEnded(stream))
        stream.quit(WrongAnswer, message + " (the submission's output ended)");
    stream.quit(PresentationError, message);
}

std::string vorplex_internal::endInteraction() {
    static bool ended = false;
    if (ended) return "";
    ended = true;
    // A write to a submission that has gone fails, and changes nothing here.
    std::fflush(stdout);
    // Descriptor 1 stays taken, by /dev/null, so that no file opened later can land on it.
    const int sink = ::open("/dev/null", O_WRONLY);
    if (sink >= 0) {
        ::dup2(sink, STDOUT_FILENO);
        if (sink != STDOUT_FILENO) ::close(sink);
    } else {
        ::close(STDOUT_FILENO);
    }
    if (outputForChecker == nullptr) return "";
    std::FILE* const file = outputForChecker;
    outputForChecker = nullptr;
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    if (std::fclose(file) == 0 && written) return "";
    return "Can not write the output for the checker \"" + outputForCheckerName + "\"";
}

void quit(Verdict verdict, const char* message) { outputStream.quit(verdict, message); }

void quit(Verdict verdict, const std::string& message) { outputStream.quit(verdict, message); }

void quitf(Verdict verdict, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = vorplex_internal::formatBounded(format, arguments);
    va_end(arguments);
    quit(verdict, text);
}

void reportFailure(const std::string& message) { quit(Fail, message); }

void failPartialScore(int n) {
    reportFailure("_pc(" + std::to_string(n) + "): a partial score must be from 0 to 2147483642");
}

void ensuref(bool condition, const char* format, ...) {
    if (condition) return;
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = vorplex_internal::formatBounded(format, arguments);
    va_end(arguments);
    quit(Fail, text);
}

std::string vorplex_internal::formatBounded(const char* format, std::va_list arguments) {
    std::unique_ptr<char[]> buffer(new char[formatBufferSize]);
    const int length = std::vsnprintf(buffer.get(), formatBufferSize, format, arguments);
    if (length < 0) return std::string();
    const std::size_t kept = static_cast<std::size_t>(length) < formatBufferSize
                                 ? static_cast<std::size_t>(length)
                                 : formatBufferSize - 1;
    return std::string(buffer.get(), kept);
}

void setConsoleColour(std::uint16_t attribute) { vorplex_internal::consoleAttribute(attribute); }

void printColoured(std::uint16_t attribute, const char* text) {
    printColoured(attribute, std::string(text != nullptr ? text : ""));
}

void printColoured(std::uint16_t attribute, const std::string& text) {
    if (!resultFile.empty()) return;
    setConsoleColour(attribute);
    std::fwrite(text.data(), 1, text.size(), vorplex_internal::console());
    setConsoleColour(vorplex_internal::normalAttribute);
}

void writeXmlEscaped(std::FILE* file, const char* text) {
    writeXmlEscaped(file, std::string(text != nullptr ? text : ""));
}

void writeXmlEscaped(std::FILE* file, const std::string& text) {
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        switch (c) {
            case '&':
                std::fputs("&amp;", file);
                break;
            case '<':
                std::fputs("&lt;", file);
                break;
            case '>':
                std::fputs("&gt;", file);
                break;
            case '"':
                std::fputs("&quot;", file);
                break;
            // 0x98 is the one byte with no character in windows-1251, the encoding the file
            // declares: written as it is, it makes the whole file ill-formed.
            default:
                std::fputc(c < 0x20 || c == unmappedInWindows1251 ? '.' : c, file);
                break;
        }
    }
}

void endProcess(int code) {
#ifdef VORPLEX_EXIT_SEAM
    // The in-process test build: the report is complete, so the test reads it and goes on.
    std::fflush(stdout);
    std::fflush(stderr);
    throw vorplex_internal::ProcessEnd{code};
#else
    std::exit(code);
#endif
}
