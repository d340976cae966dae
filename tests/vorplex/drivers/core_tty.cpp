// core_tty <pty|pipe|file> <program> [arguments...]
//
// Runs <program> (looked up beside this driver) with its standard output on a pseudo-terminal,
// a pipe or a regular file, then prints everything it wrote there, bytes outside 32..126 shown
// as \xHH (so an escape sequence reads \x1B[92m), followed by "exit <status>". Standard input of
// the program is empty; its standard error is passed through. The terminal's output processing
// is switched off, so the bytes are exactly those the program wrote.
// Exit code 0 once the program has been run and reported; 100 when it could not be run.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_ops.hpp"

namespace {

[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "core_tty: %s: %s\n", what, std::strerror(errno));
    std::exit(100);
}

std::string besideThisDriver(const std::string& program) {
    std::vector<char> self(4096);
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) giveUp("readlink");
    std::string path(self.data(), static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + program;
}

std::string readAll(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return bytes;  // end of file, or EIO once the terminal's last writer has gone
        }
    }
}

// Opens the terminal pair; the master end is returned, the slave end through `slave`.
int openTerminal(int& slave) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) giveUp("posix_openpt");
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) giveUp("open slave");
    termios settings{};
    if (tcgetattr(slave, &settings) != 0) giveUp("tcgetattr");
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (tcsetattr(slave, TCSANOW, &settings) != 0) giveUp("tcsetattr");
    return master;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: core_tty <pty|pipe|file> <program> [arguments...]\n", stderr);
        return 100;
    }
    const std::string where = argv[1];
    const std::string program = besideThisDriver(argv[2]);
    const char* const capture = "core_tty.stdout";

    int readEnd = -1;
    int writeEnd = -1;
    if (where == "pty") {
        readEnd = openTerminal(writeEnd);
    } else if (where == "pipe") {
        int ends[2];
        if (pipe(ends) != 0) giveUp("pipe");
        readEnd = ends[0];
        writeEnd = ends[1];
    } else {
        writeEnd = open(capture, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (writeEnd < 0) giveUp("open capture file");
    }

    const pid_t child = fork();
    if (child < 0) giveUp("fork");
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(writeEnd, 1) < 0) _exit(101);
        if (readEnd >= 0) close(readEnd);
        execv(program.c_str(), argv + 2);
        _exit(102);
    }
    close(writeEnd);
    std::string written;
    if (readEnd >= 0) {
        written = readAll(readEnd);
        close(readEnd);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) giveUp("waitpid");
    if (readEnd < 0) {
        const int file = open(capture, O_RDONLY);
        if (file < 0) giveUp("open capture file");
        written = readAll(file);
        close(file);
        unlink(capture);
    }
    std::printf("%s\nexit %d\n", core_ops::visible(written).c_str(),
                WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    return 0;
}
