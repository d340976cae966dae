// Shared by the fuzz targets: a stream over the fuzzer's bytes, and a loud failure for a broken
// property (abort, which every fuzzer and the replay programs report as a crash).
#ifndef VORPLEX_FUZZ_SUPPORT_HPP
#define VORPLEX_FUZZ_SUPPORT_HPP

#include <vorplex>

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
    std::FILE* file = size == 0 ? std::fopen("/dev/null", "rb") : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    require(file != nullptr, "no stream over the input");
    return file;
}

// Binds the stream to the bytes as a checker would bind a file: open, untranslated, unread.
inline void bindToBytes(InStream& stream, const std::uint8_t* data, std::size_t size, StreamMode mode, bool strict) {
    stream.closeFile();
    stream.attachHandle(fileWithBytes(data, size), mode);
    stream.strictMode = strict;
}

// The whole of a driver's input file.
inline std::string readWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fuzz_support

#endif  // VORPLEX_FUZZ_SUPPORT_HPP
