// Sections for line reading: 1,000,000 lines of 1 to 100 letters, and one line of 50,000,000
// letters, read by vorplex's readLine in a checker's loop, by POSIX getline (in the scanf
// column), by std::getline and by memchr over the mapped file. The one long line has a limit of
// its own: what returning it as a fresh string costs at the least.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <random>
#include <string>

#include "bench.hpp"

#include <vorplex>

namespace {

void writeLines(std::FILE* file) { bench::writeLetterLines(file, 6); }

void writeLongLine(std::FILE* file) { bench::writeLongLetterLine(file, 7); }

// Lines and their bytes, so that every reader must see the same line breaks.
std::uint64_t tally(std::uint64_t sum, const char* data, std::size_t size) {
    return sum + 1000000007ULL * size +
           (size > 0 ? static_cast<unsigned char>(data[size - 1]) : 0) + 1;
}

std::uint64_t vorplexLines(const char* path) {
    outputStream.openFile(path, Output);
    std::uint64_t sum = 0;
    while (!outputStream.atFileEnd()) {
        const std::string line = outputStream.readLine();
        sum = tally(sum, line.data(), line.size());
    }
    return sum;
}

std::uint64_t posixGetline(const char* path) {
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) std::abort();
    char* line = nullptr;
    std::size_t capacity = 0;
    std::uint64_t sum = 0;
    ssize_t got = 0;
    while ((got = getline(&line, &capacity, file)) > 0) {
        const std::size_t size = static_cast<std::size_t>(got) - (line[got - 1] == '\n' ? 1 : 0);
        sum = tally(sum, line, size);
    }
    std::free(line);
    std::fclose(file);
    return sum;
}

std::uint64_t standardGetline(const char* path) {
    if (std::freopen(path, "r", stdin) == nullptr) std::abort();
    std::ios::sync_with_stdio(false);
    std::uint64_t sum = 0;
    std::string line;
    while (std::getline(std::cin, line)) sum = tally(sum, line.data(), line.size());
    return sum;
}

std::uint64_t limitLines(const char* path) {
    const bench::MappedFile file(path);
    std::uint64_t sum = 0;
    bench::forEachMappedLine(file, [&](const char* p, const char* end, bool) {
        sum = tally(sum, p, static_cast<std::size_t>(end - p));
    });
    return sum;
}

// The limit with each line made a fresh string, as a reader that returns one must: what the
// allocation, the copy and the release of the strings add to finding the lines.
std::uint64_t limitLinesAsStrings(const char* path) {
    const bench::MappedFile file(path);
    std::uint64_t sum = 0;
    bench::forEachMappedLine(file, [&](const char* p, const char* end, bool) {
        const std::string line(p, static_cast<std::size_t>(end - p));
        sum = tally(sum, line.data(), line.size());
    });
    return sum;
}

// What a fresh string of each line costs in memory alone, without finding the line (the mapped
// walk of the limit) or copying it: a block of the line's size got from operator new and given
// back, for every line longer than the 15 bytes a string holds in itself. Any reader that
// returns each line as a fresh std::string pays this much on top of finding the lines.
std::uint64_t limitLinesAllocated(const char* path) {
    const bench::MappedFile file(path);
    std::uint64_t sum = 0;
    bench::forEachMappedLine(file, [&](const char* p, const char* end, bool) {
        const std::size_t size = static_cast<std::size_t>(end - p);
        if (size > 15) {
            void* const block = ::operator new(size + 1);
            __asm__ volatile("" : : "r"(block) : "memory");  // kept, though never used
            ::operator delete(block);
        }
        sum = tally(sum, p, size);
    });
    return sum;
}

// The least a reader that returns the line as a fresh string can do: one string of the file's
// size, filled with one read(2) (looped only if the kernel returns less), no scan for the end.
std::uint64_t floorLongLine(const char* path) {
    const int descriptor = ::open(path, O_RDONLY);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) std::abort();
    std::string line(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < line.size()) {
        const ssize_t got = ::read(descriptor, &line[filled], line.size() - filled);
        if (got <= 0) std::abort();
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    const std::size_t size = line.size() - (!line.empty() && line.back() == '\n' ? 1 : 0);
    return tally(0, line.data(), size);
}

using bench::Role;

const bench::Registration linesSection({40,
                                        "lines",
                                        writeLines,
                                        {{"vorplex readLine", Role::Library, vorplexLines},
                                         {"POSIX getline", Role::Scanf, posixGetline},
                                         {"std::getline", Role::Other, standardGetline},
                                         {"memchr + string", Role::Other, limitLinesAsStrings},
                                         {"memchr + new", Role::Other, limitLinesAllocated},
                                         {"memchr (limit)", Role::Limit, limitLines}}});

const bench::Registration longLineSection({50,
                                           "long_line",
                                           writeLongLine,
                                           {{"vorplex readLine", Role::Library, vorplexLines},
                                            {"POSIX getline", Role::Scanf, posixGetline},
                                            {"std::getline", Role::Other, standardGetline},
                                            {"memchr", Role::Other, limitLines},
                                            {"read(2) (limit)", Role::Limit, floorLongLine}}});

}  // namespace
