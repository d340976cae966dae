// The sections of vorplex_bench. Each bench/*.cpp registers its sections here at start-up; the
// main program writes every section's input once, then runs each reader of the section in a
// fresh process of its own, so that its time and its peak memory are its alone.
#ifndef VORPLEX_BENCH_HPP
#define VORPLEX_BENCH_HPP

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// What a reader stands for in the table: the ratios are taken to the Limit and the Scanf reader.
enum class Role { Library, Scanf, Other, Limit };

struct Reader {
    const char* name;
    Role role;
    // Reads the whole file; the result is a checksum that every reader of the section must share.
    using Read = std::uint64_t (*)(const char* path);
    Read read;
};

struct Section {
    int order;         // sections are run by this number, whatever file registered them
    const char* name;  // also the input's file name
    void (*writeInput)(std::FILE* file);
    std::vector<Reader> readers;
};

inline std::vector<Section>& sections() {
    static std::vector<Section> all;
    return all;
}

struct Registration {
    explicit Registration(Section section) { sections().push_back(std::move(section)); }
};

// Writes through a large buffer of our own; inputs run to hundreds of megabytes.
struct Writer {
    std::FILE* file;
    std::string pending;
    explicit Writer(std::FILE* f) : file(f) { pending.reserve(1 << 20); }
    ~Writer() { flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void flush() {
        std::fwrite(pending.data(), 1, pending.size(), file);
        pending.clear();
    }
    void put(const char* data, std::size_t size) {
        pending.append(data, size);
        if (pending.size() >= (1 << 20)) flush();
    }
    void put(char c) { put(&c, 1); }
};

// The whole file mapped read-only: the practical limit of any reader.
struct MappedFile {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::size_t size = 0;
    explicit MappedFile(const char* path) {
        const int descriptor = ::open(path, O_RDONLY);
        struct stat status {};
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0) std::abort();
        size = static_cast<std::size_t>(status.st_size);
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
        ::close(descriptor);
        if (data == MAP_FAILED) std::abort();
        begin = static_cast<const char*>(data);
        end = begin + size;
    }
    ~MappedFile() { ::munmap(const_cast<char*>(begin), size); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
};

// Calls line(begin, end, last) on every line of the mapped file, without its LF; last tells the
// file's final line when it has no line end.
template <typename Line>
void forEachMappedLine(const MappedFile& file, Line line) {
    const char* p = file.begin;
    while (p != file.end) {
        const char* end =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(file.end - p)));
        const bool last = end == nullptr;
        if (last) end = file.end;
        line(p, end, last);
        p = last ? end : end + 1;
    }
}

inline bool isBlankByte(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The two letter inputs that the line and the pattern sections share in shape: 1,000,000 lines of
// 1 to 100 letters, and one line of 50,000,000 letters; the seed tells the sections' files apart.
constexpr int letterLineCount = 1000000;
constexpr std::size_t longLineLength = 50000000;

inline void writeLetterLines(std::FILE* file, std::uint64_t seed) {
    Writer out(file);
    std::mt19937_64 engine(seed);
    std::uniform_int_distribution<int> length(1, 100);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string line;
    for (int i = 0; i < letterLineCount; ++i) {
        line.assign(static_cast<std::size_t>(length(engine)), ' ');
        for (char& c : line) c = static_cast<char>(letter(engine));
        line += '\n';
        out.put(line.data(), line.size());
    }
}

inline void writeLongLetterLine(std::FILE* file, std::uint64_t seed) {
    Writer out(file);
    std::mt19937_64 engine(seed);
    std::uniform_int_distribution<int> letter('a', 'z');
    char block[4096];
    for (std::size_t written = 0; written < longLineLength; written += sizeof block) {
        for (char& c : block) c = static_cast<char>(letter(engine));
        out.put(block, std::min(sizeof block, longLineLength - written));
    }
    out.put('\n');
}

}  // namespace bench

#endif  // VORPLEX_BENCH_HPP
