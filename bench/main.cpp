// vorplex_bench: the library's readers timed side by side with the C and C++ standard readers
// and with the practical limit, a mapped file parsed in place.
//
//   vorplex_bench [--repeat N] [--only SECTION] [--keep DIR]
//
// Writes every section's input into a fresh temporary folder (or into DIR, kept afterwards),
// reads it once to bring it into the page cache, then runs each reader N times (default 3) in a
// process of its own (this program again, with --child) and keeps the best time. Prints one row
// per reader: the best time, its ratio to the limit and to scanf, the peak resident memory of its
// process (VmHWM) and the checksum, which must agree within a section. A row for an empty run
// shows the memory every process starts with. Exit code 0, or 1 when checksums disagree or a
// child fails. Never asserts a time.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench.hpp"

extern char** environ;

namespace {

struct Measurement {
    double seconds = 0;
    std::uint64_t checksum = 0;
    long peakKiB = 0;
    bool ok = false;
};

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

const bench::Section* findSection(const std::string& name) {
    for (const bench::Section& section : bench::sections()) {
        if (name == section.name) return &section;
    }
    return nullptr;
}

// The child: one reader over one file, reporting "seconds checksum peak".
int runChild(const std::string& sectionName, const std::string& readerName, const char* path) {
    std::uint64_t checksum = 0;
    double seconds = 0;
    if (sectionName != "-") {
        const bench::Section* section = findSection(sectionName);
        if (section == nullptr) return 2;
        for (const bench::Reader& reader : section->readers) {
            if (readerName != reader.name) continue;
            const auto start = std::chrono::steady_clock::now();
            checksum = reader.read(path);
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    std::fprintf(stderr, "%.6f %llu %ld\n", seconds, static_cast<unsigned long long>(checksum),
                 peakResidentKiB());
    return 0;
}

Measurement measure(const std::string& self, const std::string& section, const std::string& reader,
                    const std::string& path) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 2);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    std::vector<std::string> words = {self, "--child", section, reader, path};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    std::string report;
    char chunk[256];
    ssize_t got = 0;
    while ((got = read(channel[0], chunk, sizeof chunk)) > 0)
        report.append(chunk, static_cast<std::size_t>(got));
    close(channel[0]);
    if (spawned != 0) return {};
    int status = 0;
    waitpid(child, &status, 0);
    Measurement m;
    unsigned long long checksum = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        std::sscanf(report.c_str(), "%lf %llu %ld", &m.seconds, &checksum, &m.peakKiB) == 3) {
        m.checksum = checksum;
        m.ok = true;
    }
    return m;
}

void warmCache(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    std::vector<char> block(1 << 20);
    while (std::fread(block.data(), 1, block.size(), file) == block.size()) {
    }
    std::fclose(file);
}

std::string ratio(double time, double base) {
    if (base <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", time / base);
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], argv[3], argv[4]);

    int repeat = 3;
    std::string only, keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
        if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    }
    char selfPath[4096] = {};
    if (readlink("/proc/self/exe", selfPath, sizeof selfPath - 1) <= 0) return 1;
    std::string folder = keep;
    if (folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/vorplex_bench_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        folder = pattern;
    }

    std::vector<bench::Section> ordered = bench::sections();
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.order < b.order; });

    const Measurement empty = measure(selfPath, "-", "-", "-");
    std::printf("%-16s %-18s %10s %9s %9s %11s  %s\n", "input", "reader", "seconds", "vs limit",
                "vs scanf", "peak KiB", "checksum");
    std::printf("%-16s %-18s %10s %9s %9s %11ld  %s\n", "(none)", "empty process", "-", "-", "-",
                empty.peakKiB, "-");
    bool allAgree = true;
    for (const bench::Section& section : ordered) {
        if (!only.empty() && only != section.name) continue;
        const std::string path = folder + "/" + section.name + ".txt";
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) return 1;
            section.writeInput(file);
            std::fclose(file);
        }
        warmCache(path);
        std::vector<Measurement> best(section.readers.size());
        for (int round = 0; round < repeat; ++round) {
            for (std::size_t i = 0; i < section.readers.size(); ++i) {
                const Measurement m =
                    measure(selfPath, section.name, section.readers[i].name, path);
                if (!m.ok) allAgree = false;
                if (!best[i].ok || (m.ok && m.seconds < best[i].seconds)) best[i] = m;
                best[i].peakKiB = std::max(best[i].peakKiB, m.peakKiB);
            }
        }
        double limit = 0, scanf = 0;
        for (std::size_t i = 0; i < section.readers.size(); ++i) {
            if (section.readers[i].role == bench::Role::Limit) limit = best[i].seconds;
            if (section.readers[i].role == bench::Role::Scanf) scanf = best[i].seconds;
        }
        for (std::size_t i = 0; i < section.readers.size(); ++i) {
            const bool agrees = best[i].ok && best[i].checksum == best[0].checksum;
            allAgree = allAgree && agrees;
            std::printf(
                "%-16s %-18s %10.3f %9s %9s %11ld  %llu%s\n", section.name, section.readers[i].name,
                best[i].seconds, ratio(best[i].seconds, limit).c_str(),
                ratio(best[i].seconds, scanf).c_str(), best[i].peakKiB,
                static_cast<unsigned long long>(best[i].checksum), agrees ? "" : "  MISMATCH");
            std::fflush(stdout);
        }
        if (keep.empty()) std::remove(path.c_str());
    }
    if (keep.empty()) rmdir(folder.c_str());
    return allAgree ? 0 : 1;
}
