// memory_capped: a checker whose every single allocation of more than <cap> bytes fails with
// std::bad_alloc, as it would under a memory limit, with the same bytes on every machine.
//
//   memory_capped <cap> <stream> <reader> <input-file> <output-file> <answer-file>
//
// <stream> is output or answer; <reader> is token, line, int or double: one scanToken,
// readLine, readInt or readDouble on that stream, then Ok "read <n> bytes". Standard output
// carries only the library's verdict line; the exit code is the verdict's.
#include <vorplex>

#include <cstdlib>
#include <new>
#include <string>

namespace {

std::size_t allocationCap = static_cast<std::size_t>(-1);

}  // namespace

void* operator new(std::size_t size) {
    if (size > allocationCap) throw std::bad_alloc();
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

int main(int argc, char* argv[]) {
    if (argc != 7) return 126;
    const std::string streamName = argv[2];
    const std::string reader = argv[3];
    registerCheckerFiles(3, argv[4], argv[5], argv[6]);
    allocationCap = std::strtoull(argv[1], nullptr, 10);
    InStream& stream = streamName == "answer" ? answerStream : outputStream;
    std::size_t length = 0;
    if (reader == "token") length = stream.scanToken().size();
    if (reader == "line") length = stream.readLine().size();
    if (reader == "int") length = std::to_string(stream.readInt()).size();
    if (reader == "double") length = std::to_string(stream.readDouble()).size();
    // The verdict's own strings are small; the cap is lifted so that only reading meets it.
    allocationCap = static_cast<std::size_t>(-1);
    quitf(Ok, "read %zu bytes", length);
}
