// Shared by the library's sources, never by its users. The platform is POSIX (Linux) with gcc
// or clang.
#ifndef VORPLEX_INTERNAL_HPP
#define VORPLEX_INTERNAL_HPP

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <vorplex>

// How the library's hot and cold paths are compiled.
#if defined(__GNUC__) || defined(__clang__)
#define VORPLEX_NOINLINE __attribute__((noinline))
#define VORPLEX_COLD __attribute__((noinline, cold))
#define VORPLEX_HOT_INLINE inline __attribute__((always_inline))
#else
#define VORPLEX_NOINLINE
#define VORPLEX_COLD
#define VORPLEX_HOT_INLINE inline
#endif

namespace vorplex_internal {

// The one way past an InStream's public operations, for the library's readers (which work on
// the buffer in place) and for the tests that look at the buffer's edges.
struct StreamAccess {
    static constexpr std::size_t bufferSize = InStream::bufferSize;
    static constexpr unsigned char fileEndMark = InStream::fileEndMark;
    static unsigned char*& cursor(InStream& stream) { return stream.cursor; }
    static unsigned char*& limit(InStream& stream) { return stream.limit; }
    static bool& reachedEnd(InStream& stream) { return stream.reachedEnd; }
    // Where a refill puts the file's bytes, past the put-back reserve.
    static unsigned char* data(InStream& stream) {
        return stream.buffer.get() + InStream::putBackReserve;
    }
    static int refillAndPeek(InStream& stream) { return stream.refillAndPeek(); }
    static std::size_t readFromFile(InStream& stream, unsigned char* into, std::size_t room) {
        return stream.readFromFile(into, room);
    }
    [[noreturn]] static void failFileAccess(InStream& stream, const char* action, int reason) {
        stream.failFileAccess(action, reason);
    }
};

// Size of the buffer a formatted message is written into, terminating zero included.
constexpr std::size_t formatBufferSize = 2097152;

// Formats printf-style into the bounded buffer; a longer text is cut at the buffer's end. Its
// callers carry the format checks, so the format reaching it is theirs, checked at their call.
std::string formatBounded(const char* format, std::va_list arguments) VORPLEX_PRINTF(1, 0);

// Console layer: the attribute as an ANSI SGR sequence, written only when the console is a
// terminal. Files and pipes get exactly the texts the library prints.
void consoleAttribute(std::uint16_t attribute);

// A generator's test is its standard output: from the call on, a program whose standard output
// could not be written ends with "FAIL Can not write to standard output" on standard error and
// exit code 3, whatever it would have ended with.
void checkStandardOutputAtExit();

// Whether startTest has sent standard output to a test file.
extern bool standardOutputIsTestFile;

// Whether registerInteraction has made standard output the submission's input.
extern bool standardOutputIsSubmission;

// Where reports go: standard output, or standard error once standard output is a test file or
// the submission's input, so that no report is written into a test or read by a submission.
inline std::FILE* console() {
    return standardOutputIsTestFile || standardOutputIsSubmission ? stderr : stdout;
}

// Whether the stream is an interactor's outputStream and the submission's output has ended.
bool submissionOutputEnded(InStream& stream);

// A read that met the end of the stream where it wanted more bytes: a presentation error (Fail
// on a jury file), except on an interactor's outputStream, where the submission has ended its
// output early, and that is a wrong answer that says so.
[[noreturn]] void failAtEnd(InStream& stream, const std::string& message);

// An interactor's part of every verdict, before anything is reported: what it wrote to the
// submission is flushed and the submission's input closed, so that a submission waiting for
// more sees the end instead of waiting while the interactor waits for the end of its output;
// outputForChecker is closed. The empty string, or the Fail message when outputForChecker could
// not be written whole.
std::string endInteraction();

// The name outputForChecker was opened by, for the message when it cannot be written.
extern std::string outputForCheckerName;

// The strict reading mode accepts only the platform's own text-file line end: on POSIX a lone LF.
constexpr bool strictLineEndIsCrLf = false;

// The normal console text attribute, which every coloured text returns to.
constexpr std::uint16_t normalAttribute = 0x07;

// White space is exactly these four bytes; <cctype> isspace also takes 11 and 12.
constexpr bool isBlank(int c) { return c == 32 || c == 10 || c == 9 || c == 13; }

// The byte that also marks the end of a file (Ctrl-Z).
constexpr int endOfFileMark = StreamAccess::fileEndMark;

// A token or line longer than this is quoted in a message by its first and last bytes only.
constexpr std::size_t longestQuotedWhole = 64;
constexpr std::size_t quotedHead = 30;
constexpr std::size_t quotedTail = 31;

// The text as a message quotes it: whole up to 64 bytes, else its first 30 bytes, "..." and
// its last 31 bytes.
inline std::string abbreviated(const char* text, std::size_t length) {
    if (length <= longestQuotedWhole) return std::string(text, length);
    return std::string(text, quotedHead) + "..." +
           std::string(text + length - quotedTail, quotedTail);
}

// Ends the run with a presentation error (Fail on a jury file) when a token or line of more
// than `held` bytes cannot be given memory; the caller has let go of what it held.
[[noreturn]] void failNoMemory(InStream& stream, const char* what, std::size_t held);

#ifdef VORPLEX_EXIT_SEAM
// Thrown by endProcess in the library's in-process test build only, once the report is written
// (console, result file, streams closed): a test catches it in place of the process's exit.
struct ProcessEnd {
    int code;
};
#endif

}  // namespace vorplex_internal

#endif  // VORPLEX_INTERNAL_HPP
