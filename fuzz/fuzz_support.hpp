// Shared by the fuzz targets: a stream over the fuzzer's bytes, and a loud failure for a broken
// property (abort, which every fuzzer and the replay programs report as a crash).
#ifndef VORPLEX_FUZZ_SUPPORT_HPP
#define VORPLEX_FUZZ_SUPPORT_HPP

#include <vorplex>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz_support {

// Ends the run at once; the message names the property that failed.
[[noreturn]] inline void propertyFailed(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void require(bool holds, const char* what) {
    if (!holds) propertyFailed(what);
}

// A read-only stdio stream over the bytes (which must outlive it), positioned at their start.
inline std::FILE* fileWithBytes(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = size == 0 ? std::fopen("/dev/null", "rb")
                                : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    require(file != nullptr, "no stream over the input");
    return file;
}

// Binds the stream to the bytes as a checker would bind a file: open, untranslated, unread.
inline void bindToBytes(InStream& stream, const std::uint8_t* data, std::size_t size,
                        StreamMode mode, bool strict) {
    stream.closeFile();
    stream.attachHandle(fileWithBytes(data, size), mode);
    stream.strictMode = strict;
}

// The report a driver's run must end with. The drivers end inside the library's report, so
// standard output is captured from the start and compared at exit with what was announced.
struct ReportCapture {
    std::FILE* output = nullptr;
    std::string expected;
    bool announced = false;
    bool prefixOnly = false;       // only the start is known; the line ends with a quote
    const char* unannounced = "";  // the property broken by a report nobody announced
};

inline ReportCapture reportCapture;

// The report from here on: the whole console line, or only its start.
inline void expectReport(const std::string& line, bool prefixOnly = false) {
    reportCapture.expected = line;
    reportCapture.announced = true;
    reportCapture.prefixOnly = prefixOnly;
}

// From here on the run must go on: a report now breaks the property.
inline void expectNoReport() { reportCapture.announced = false; }

inline void checkReportAtExit() {
    const ReportCapture& capture = reportCapture;
    if (!capture.announced) propertyFailed(capture.unannounced);
    std::fflush(stdout);
    std::rewind(capture.output);
    std::string printed;
    for (int c = std::fgetc(capture.output); c != EOF; c = std::fgetc(capture.output))
        printed.push_back(static_cast<char>(c));
    const std::string& expected = capture.expected;
    const bool same = capture.prefixOnly ? printed.compare(0, expected.size(), expected) == 0 &&
                                               printed.size() >= expected.size() + 2 &&
                                               printed.compare(printed.size() - 2, 2, "\"\n") == 0
                                         : printed == expected;
    if (!same) {
        std::fprintf(stderr, "expected report: [%s]\nprinted report:  [%s]\n", expected.c_str(),
                     printed.c_str());
        propertyFailed("report differs from the reference");
    }
}

// Sends standard output to a scratch file and checks the report when the run ends; `unannounced`
// names the property that a report nobody announced breaks.
inline void captureReport(const char* unannounced) {
    reportCapture.unannounced = unannounced;
    reportCapture.output = std::tmpfile();
    require(
        reportCapture.output != nullptr && dup2(fileno(reportCapture.output), STDOUT_FILENO) >= 0,
        "capture output");
    std::atexit(checkReportAtExit);
}

// The whole of a driver's input file.
inline std::string readWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz_support

#endif  // VORPLEX_FUZZ_SUPPORT_HPP
