// harness: runs one program of this folder under conditions a case folder cannot hold by itself,
// then ends as the program ended (its exit code, or the same signal).
//
//   harness [option]... -- <program> [<argument>]...
//
//   --fill <path> <count> <text>  append <text> (escapes as in driver_support.hpp) <count> times to <path>
//   --chmod <path> <octal mode>   change the mode of <path>
//   --no-dac                      run without root's power to pass file permissions
//                                 (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that mode 000 refuses
//   --nofile <n>                  at most n open file descriptors (RLIMIT_NOFILE)
//   --stdin <path>                standard input opened on <path>, which may be a directory
//   --stdin-endless <text>        standard input a pipe that <text> is written into over and over
//                                 until the program stops reading
//   --stdout <path>               standard output opened for writing on <path>, such as /dev/full
//   --close-stdout                standard output closed
//   --close <fd>                  descriptor <fd> closed (0, 1 or 2: a standard handle missing)
//   --rss-below <KiB>             the program's peak resident size must stay below this
//
// The program is looked up in the harness's own folder. The harness writes nothing itself but
// its complaints on standard error: a peak size that is not below the bound (exit 125), an
// option it cannot carry out (exit 126), and, when root cannot be refused a file, the line
// "harness: root cannot be refused a file here, skipped" (exit 77).
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver_support.hpp"

namespace {

struct Options {
    bool noDac = false;
    long nofile = -1;
    std::string standardInput;
    std::string endlessInput;
    std::string standardOutput;
    bool closeStandardOutput = false;
    std::vector<int> closed;
    long rssBelowKiB = -1;
    std::vector<char*> program;
};

[[noreturn]] void complain(const std::string& text, int code) {
    std::fprintf(stderr, "harness: %s\n", text.c_str());
    std::exit(code);
}

void fill(const std::string& path, long count, const std::string& text) {
    const std::string unit = driver_support::decodeEscapes(text);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) complain("cannot fill " + path, 126);
    // Written a block at a time: a count of 10^8 single bytes takes a moment, not minutes.
    std::string block;
    long inBlock = 0;
    while (inBlock < count && block.size() < (1u << 20)) {
        block += unit;
        ++inBlock;
    }
    for (long done = 0; done < count; done += inBlock) {
        const long now = std::min(inBlock, count - done);
        if (std::fwrite(block.data(), unit.size(), static_cast<std::size_t>(now), file) !=
            static_cast<std::size_t>(now)) {
            complain("cannot fill " + path, 126);
        }
    }
    if (std::fclose(file) != 0) complain("cannot fill " + path, 126);
}

// Root passes file permissions by two capabilities; dropped from the bounding set, they are gone
// for the program it starts as well.
bool dropPermissionOverride() {
    if (geteuid() != 0) return true;  // permissions already apply
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << capability;
        data[0].effective &= ~bit;
        data[0].permitted &= ~bit;
        data[0].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

void redirect(const std::string& path, int flags, int target) {
    const int file = ::open(path.c_str(), flags, 0666);
    if (file < 0 || dup2(file, target) < 0) complain("cannot open " + path, 126);
    if (file != target) ::close(file);
}

std::string ownFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) complain("cannot find its own folder", 126);
    std::string text(path, static_cast<std::size_t>(length));
    return text.substr(0, text.rfind('/') + 1);
}

Options parse(int argc, char* argv[]) {
    Options options;
    int i = 1;
    auto value = [&](int k) -> std::string {
        if (i + k >= argc) complain(std::string("missing value after ") + argv[i], 126);
        return argv[i + k];
    };
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string option = argv[i];
        if (option == "--fill") {
            fill(value(1), std::stol(value(2)), value(3));
            i += 3;
        } else if (option == "--chmod") {
            if (chmod(value(1).c_str(), static_cast<mode_t>(std::stol(value(2), nullptr, 8))) !=
                0) {
                complain("cannot change the mode of " + value(1), 126);
            }
            i += 2;
        } else if (option == "--no-dac") {
            options.noDac = true;
        } else if (option == "--nofile") {
            options.nofile = std::stol(value(1));
            ++i;
        } else if (option == "--stdin") {
            options.standardInput = value(1);
            ++i;
        } else if (option == "--stdin-endless") {
            options.endlessInput = driver_support::decodeEscapes(value(1));
            ++i;
        } else if (option == "--stdout") {
            options.standardOutput = value(1);
            ++i;
        } else if (option == "--close-stdout") {
            options.closeStandardOutput = true;
        } else if (option == "--close") {
            options.closed.push_back(std::stoi(value(1)));
            ++i;
        } else if (option == "--rss-below") {
            options.rssBelowKiB = std::stol(value(1));
            ++i;
        } else {
            complain("unknown option " + option, 126);
        }
    }
    if (i + 1 >= argc) complain("no program after --", 126);
    for (++i; i < argc; ++i) options.program.push_back(argv[i]);
    options.program.push_back(nullptr);
    return options;
}

// A writer that never stops: it ends when the program's end of the pipe closes (SIGPIPE).
void feedEndlessly(const std::string& text) {
    int ends[2];
    if (text.empty() || pipe(ends) != 0) complain("cannot make the endless input", 126);
    const pid_t writer = fork();
    if (writer < 0) complain("cannot fork", 126);
    if (writer == 0) {
        // Holding none of the program's other channels, so that they end when the program does.
        ::close(ends[0]);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        std::signal(SIGPIPE, SIG_DFL);
        std::string block;
        while (block.size() < 65536) block += text;
        for (;;) {
            if (::write(ends[1], block.data(), block.size()) < 0) std::_Exit(0);
        }
    }
    ::close(ends[1]);
    if (dup2(ends[0], STDIN_FILENO) < 0) complain("cannot make the endless input", 126);
    ::close(ends[0]);
}

[[noreturn]] void runProgram(const Options& options) {
    if (options.noDac && !dropPermissionOverride())
        complain("root cannot be refused a file here, skipped", 77);
    if (!options.standardInput.empty()) redirect(options.standardInput, O_RDONLY, STDIN_FILENO);
    if (!options.endlessInput.empty()) feedEndlessly(options.endlessInput);
    if (!options.standardOutput.empty())
        redirect(options.standardOutput, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    if (options.closeStandardOutput) ::close(STDOUT_FILENO);
    for (const int descriptor : options.closed) ::close(descriptor);
    if (options.nofile >= 0) {
        const rlimit limit{static_cast<rlim_t>(options.nofile),
                           static_cast<rlim_t>(options.nofile)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) complain("cannot limit the open files", 126);
    }
    const std::string path = ownFolder() + options.program[0];
    execv(path.c_str(), options.program.data());
    complain("cannot run " + path, 126);
}

}  // namespace

int main(int argc, char* argv[]) {
    const Options options = parse(argc, argv);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) complain("cannot fork", 126);
    if (child == 0) runProgram(options);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) complain("lost the program", 126);
    if (options.rssBelowKiB >= 0 && usage.ru_maxrss >= options.rssBelowKiB) {
        complain("peak resident size " + std::to_string(usage.ru_maxrss) + " KiB, not below " +
                     std::to_string(options.rssBelowKiB) + " KiB",
                 125);
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    return WEXITSTATUS(status);
}
