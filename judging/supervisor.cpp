// The run supervisor: carries out one run of a program for judging/runner.py and reports it.
//
//   supervisor --version
//   supervisor --cwd DIR --stdout PATH --stderr PATH --wall SECONDS [--stdin PATH]
//              [--limit RESOURCE:SOFT:HARD]... [--join CGROUP_PROCS]... [--nested]
//              -- PROGRAM [ARGUMENT]...
//   supervisor --inner -- PROGRAM [ARGUMENT]...
//
// --nested: PROGRAM is a sandbox (bubblewrap) that runs `supervisor --inner -- ...` as the init of
// its PID namespace, and a sandbox's exit status cannot tell a program's exit from its signal. The
// inner one starts the program, reaps every process of the namespace while it runs, and writes the
// program's wait status ("S STATUS", or "E ERROR" if it could not be started) on descriptor 3,
// which the outer one gives it as a pipe: that status is the program's.
//
// The program gets this process's environment. --join names a control group's cgroup.procs file
// that the program is put in before its exec (the judge made the group and set its limits).
// The CPU time reported is that of the program and of every process of the run that was reaped
// here or by a process reaped here: orphans, and what was killed at the end, count too. The report is one line on standard output, words
// "key=value" with "-" for none:
//
//   exit_code signal cpu_seconds wall_seconds peak_memory_kib wall_capped (0 or 1)
//   stdout_identity (DEVICE:INODE) left_behind start_error (percent-encoded)
//
// and the exit code is 0 when the report is whole; anything else is a failure of the supervisor.
//
// Two processes of this program are above the run. The one the judge starts (the guard) forks
// the supervisor proper, which forks the program. Both are child subreapers, so that whichever
// one is killed outright (SIGKILL takes no clean-up), the other still has every process of the
// run below it: the guard gets the orphans when the supervisor dies, and the supervisor is told
// by its death signal when the guard dies, and cleans up as after an interrupt.
//
// Between the fork and the exec of the program nothing runs but system calls and this file's
// code: no lock held by some other thread at the fork can be waited for.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The report's form; the judge checks it at its first use of a supervisor binary.
constexpr const char* kVersion = "judge-supervisor 3";
// How long a process keeps killing what is below it before it gives up on a stubborn one (one in
// uninterruptible sleep); the supervisor reports those as left behind.
constexpr double kCleanUpSeconds = 2.0;
// ppoll takes a timespec: a cap of weeks, or none, is waited for in steps of a day.
constexpr double kLongestStep = 86400.0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Where a nested supervisor writes the program's status.
constexpr int kStatusFd = 3;

struct Setting {
    int resource;
    rlim_t soft;
    rlim_t hard;
};

struct Request {
    const char* cwd = nullptr;
    const char* stdin_path = "/dev/null";
    const char* stdout_path = nullptr;
    const char* stderr_path = nullptr;
    double wall_seconds = -1.0;
    std::vector<Setting> settings;
    std::vector<const char*> groups;
    bool nested = false;
    char** command = nullptr;
};

volatile sig_atomic_t stop_asked = 0;
sigset_t stop_signals;
sigset_t waiting_mask;  // the mask while waiting: the stop signals come through only then

void on_stop(int) { stop_asked = 1; }

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

timespec span(double seconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    return t;
}

bool parse_limit(const char* text, rlim_t* value, char end, const char** rest) {
    if (std::strncmp(text, "inf", 3) == 0 && text[3] == end) {
        *value = RLIM_INFINITY;
        *rest = text + 3;
        return true;
    }
    if (*text < '0' || *text > '9') return false;
    char* stop = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text, &stop, 10);
    if (errno != 0 || *stop != end) return false;
    *value = static_cast<rlim_t>(number);
    *rest = stop;
    return true;
}

bool parse_setting(const char* text, Setting* setting) {
    char* stop = nullptr;
    errno = 0;
    long number = std::strtol(text, &stop, 10);
    if (errno != 0 || stop == text || *stop != ':' || number < 0 || number >= RLIM_NLIMITS) {
        return false;
    }
    setting->resource = static_cast<int>(number);
    const char* rest = nullptr;
    return parse_limit(stop + 1, &setting->soft, ':', &rest) &&
           parse_limit(rest + 1, &setting->hard, '\0', &rest);
}

bool parse(int argc, char** argv, Request* request) {
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        if (std::strcmp(argv[i], "--nested") == 0) {
            request->nested = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(name, "--cwd") == 0) {
            request->cwd = value;
        } else if (std::strcmp(name, "--stdin") == 0) {
            request->stdin_path = value;
        } else if (std::strcmp(name, "--stdout") == 0) {
            request->stdout_path = value;
        } else if (std::strcmp(name, "--stderr") == 0) {
            request->stderr_path = value;
        } else if (std::strcmp(name, "--wall") == 0) {
            char* stop = nullptr;
            request->wall_seconds = std::strtod(value, &stop);
            if (*value == '\0' || *stop != '\0' || !(request->wall_seconds >= 0)) return false;
        } else if (std::strcmp(name, "--join") == 0) {
            request->groups.push_back(value);
        } else if (std::strcmp(name, "--limit") == 0) {
            Setting setting{};
            if (!parse_setting(value, &setting)) return false;
            request->settings.push_back(setting);
        } else {
            return false;
        }
    }
    if (i + 1 >= argc || request->cwd == nullptr || request->stdout_path == nullptr ||
        request->stderr_path == nullptr || request->wall_seconds < 0) {
        return false;
    }
    request->command = argv + i + 1;
    return true;
}

void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        data += done;
        size -= static_cast<size_t>(done);
    }
}

void close_from(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    rlim_t last =
        files.rlim_cur == RLIM_INFINITY ? 65536 : std::min<rlim_t>(files.rlim_cur, 1 << 20);
    for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd) close(static_cast<int>(fd));
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits, without reaping it, until the child has ended (false) or the deadline has passed
// (true). A stop signal that comes meanwhile is handed to stop(child), and the wait goes on.
bool wait_until(pid_t child, double deadline, void (*stop)(pid_t)) {
    int pidfd = open_pidfd(child);
    for (;;) {
        if (stop_asked) {
            stop_asked = 0;
            stop(child);
        }
        double remaining = deadline - now();
        if (remaining <= 0) {
            if (pidfd >= 0) close(pidfd);
            return true;
        }
        timespec step = span(std::min(remaining, kLongestStep));
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            if (ppoll(&ended, 1, &step, &waiting_mask) > 0) {
                close(pidfd);
                return false;
            }
            continue;
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            return false;
        }
        timespec pause = span(std::min(remaining, 0.002));
        sigprocmask(SIG_SETMASK, &waiting_mask, nullptr);
        nanosleep(&pause, nullptr);
        sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
    }
}

void kill_run(pid_t program) {
    // Apart: a program that has moved itself into another group leaves no group of its number to
    // kill, and must be killed all the same.
    kill(-program, SIGKILL);
    kill(program, SIGKILL);
}

// A supervisor that a run has stopped (SIGSTOP) is let go on first: it is to clean up.
void stop_supervisor(pid_t supervisor) {
    kill(supervisor, SIGCONT);
    kill(supervisor, SIGTERM);
}

void read_children(const char* path, std::vector<pid_t>* into) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    const char* at = text.c_str();
    for (;;) {
        char* stop = nullptr;
        long pid = std::strtol(at, &stop, 10);
        if (stop == at) break;
        into->push_back(static_cast<pid_t>(pid));
        at = stop;
    }
}

std::vector<pid_t> descendants() {
    std::vector<pid_t> found;
    std::vector<pid_t> pending{getpid()};
    while (!pending.empty()) {
        pid_t parent = pending.back();
        pending.pop_back();
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(parent));
        DIR* tasks = opendir(path);
        if (tasks == nullptr) continue;
        std::vector<pid_t> children;
        while (dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.') continue;
            read_children((std::string(path) + "/" + task->d_name + "/children").c_str(),
                          &children);
        }
        closedir(tasks);
        found.insert(found.end(), children.begin(), children.end());
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return found;
}

double seconds_of(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Kills and reaps everything below this process (a subreaper: the run's orphans are its
// children); the number of processes still there after `patience` seconds. The CPU time of what
// it reaps is added to *cpu: a run's workers that outlive the program spent the run's time.
int kill_the_rest(double patience, double* cpu) {
    double give_up = now() + patience;
    for (;;) {
        for (;;) {
            rusage usage{};
            pid_t reaped = wait4(-1, nullptr, WNOHANG, &usage);
            if (reaped < 0 && errno == ECHILD) return 0;
            if (reaped <= 0) break;
            *cpu += seconds_of(usage);
        }
        std::vector<pid_t> below = descendants();
        for (pid_t pid : below) kill(pid, SIGKILL);
        if (now() > give_up) return static_cast<int>(descendants().size());
        timespec pause = span(0.0005);
        nanosleep(&pause, nullptr);
    }
}

// In the forked child: streams, folder, limits, then the program. Writes "DEVICE INODE CPU" on
// `exec_report` before the exec (the output's identity is taken before the program runs, as it
// may put a link in its place; the CPU time spent here is not the program's), and "\nERROR" if
// the program could not be started.
[[noreturn]] void start_program(const Request& request, int exec_report, int status_report) {
    setpgid(0, 0);
    // The judge ignores some signals (SIGPIPE, SIGXFSZ), which an exec would pass on.
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const char* failed = nullptr;
    int out_flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
    // The control groups first: every process the program starts is born in them.
    for (const char* group : request.groups) {
        int fd = open(group, O_WRONLY | O_CLOEXEC);
        if (fd < 0 || write(fd, "0\n", 2) != 2) failed = "cannot join its control group";
        if (fd >= 0) close(fd);
    }
    int streams[3] = {open(request.stdin_path, O_RDONLY), -1, -1};
    if (streams[0] >= 0) streams[1] = open(request.stdout_path, out_flags, 0644);
    if (streams[1] >= 0) streams[2] = open(request.stderr_path, out_flags, 0644);
    struct stat info {};
    if (failed == nullptr && (streams[2] < 0 || fstat(streams[1], &info) != 0)) {
        failed = std::strerror(errno);
    }
    for (int number = 0; failed == nullptr && number < 3; ++number) {
        if (dup2(streams[number], number) < 0) failed = std::strerror(errno);
    }
    for (int fd : streams) {
        if (fd > 2) close(fd);
    }
    if (failed == nullptr && status_report >= 0) {
        // The nested supervisor's descriptor 3, left open across the exec.
        if (exec_report == kStatusFd)
            exec_report = fcntl(exec_report, F_DUPFD_CLOEXEC, kStatusFd + 1);
        if (exec_report < 0 || dup2(status_report, kStatusFd) < 0) failed = std::strerror(errno);
    }
    if (failed == nullptr && chdir(request.cwd) != 0) failed = std::strerror(errno);
    for (const Setting& setting : request.settings) {
        rlimit value{setting.soft, setting.hard};
        if (failed == nullptr && setrlimit(setting.resource, &value) != 0) {
            failed = std::strerror(errno);
        }
    }
    if (failed == nullptr) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        double cpu = static_cast<double>(before.ru_utime.tv_sec + before.ru_stime.tv_sec) +
                     static_cast<double>(before.ru_utime.tv_usec + before.ru_stime.tv_usec) * 1e-6;
        char line[96];
        int size = std::snprintf(line, sizeof line, "%llu %llu %.6f",
                                 static_cast<unsigned long long>(info.st_dev),
                                 static_cast<unsigned long long>(info.st_ino), cpu);
        write_all(exec_report, line, static_cast<size_t>(size));
        execve(request.command[0], request.command, environ);
        failed = std::strerror(errno);
    }
    std::string error = std::string("\n") + request.command[0] + ": " + failed;
    write_all(exec_report, error.data(), error.size());
    _exit(127);
}

std::string percent_encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::strchr("._/:,-", c) != nullptr) {
            out += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        }
    }
    return out;
}

// The supervisor proper: runs the program, cleans up, writes the report on standard output.
int supervise(const Request& request) {
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) return 1;
    int status_pipe[2] = {-1, -1};
    if (request.nested && pipe2(status_pipe, O_CLOEXEC) != 0) return 1;
    double start = now();
    pid_t program = fork();
    if (program < 0) return 1;
    if (program == 0) {
        close(exec_pipe[0]);
        if (status_pipe[0] >= 0) close(status_pipe[0]);
        start_program(request, exec_pipe[1], status_pipe[1]);
    }
    close(exec_pipe[1]);
    if (status_pipe[1] >= 0) close(status_pipe[1]);
    std::string exec_report;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(exec_pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        exec_report.append(buffer, static_cast<size_t>(got));
    }
    close(exec_pipe[0]);
    size_t newline = exec_report.find('\n');
    std::string first = exec_report.substr(0, newline);
    std::string error = newline == std::string::npos ? "" : exec_report.substr(newline + 1);
    unsigned long long device = 0, inode = 0;
    double before_exec = 0.0;
    int fields = std::sscanf(first.c_str(), "%llu %llu %lf", &device, &inode, &before_exec);

    bool capped = wait_until(program, start + request.wall_seconds, kill_run);
    if (capped) kill_run(program);
    int status = 0;
    rusage usage{};
    while (wait4(program, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double wall = now() - start;
    double ended = start + wall;
    kill(-program, SIGKILL);  // the program's own group, whatever is still in it
    double cpu = seconds_of(usage);
    int left = kill_the_rest(kCleanUpSeconds, &cpu);
    if (status_pipe[0] >= 0) {
        // Every process that held the pipe is gone: this read ends.
        std::string said;
        for (;;) {
            ssize_t got = read(status_pipe[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            said.append(buffer, static_cast<size_t>(got));
        }
        close(status_pipe[0]);
        int inner_status = 0;
        double inner_ended = 0.0;
        double inner_cpu = 0.0;
        if (said.compare(0, 2, "E ") == 0) {
            if (error.empty()) error = said.substr(2);
        } else {
            int got =
                std::sscanf(said.c_str(), "S %d %lf %lf", &inner_status, &inner_ended, &inner_cpu);
            if (got >= 1) status = inner_status;
            // The program ended when the namespace's init reaped it, before the sandbox came down.
            if (got >= 2) ended = inner_ended;
            // The init's count of the run's CPU time leaves out bwrap's own work.
            if (got == 3) {
                cpu = inner_cpu;
                before_exec = 0.0;
            }
        }
    }

    char exit_code[16] = "-", signal_number[16] = "-", identity[48] = "-";
    if (WIFEXITED(status)) std::snprintf(exit_code, sizeof exit_code, "%d", WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        std::snprintf(signal_number, sizeof signal_number, "%d", WTERMSIG(status));
    if (fields >= 2) std::snprintf(identity, sizeof identity, "%llu:%llu", device, inode);
    if (fields < 3) before_exec = 0.0;
    char line[512];
    std::snprintf(
        line, sizeof line,
        "exit_code=%s signal=%s cpu_seconds=%.6f wall_seconds=%.6f ended_at=%.6f "
        "peak_memory_kib=%ld wall_capped=%d stdout_identity=%s left_behind=%d start_error=",
        exit_code, signal_number, std::max(0.0, cpu - before_exec), wall, ended,
        static_cast<long>(usage.ru_maxrss), capped ? 1 : 0, identity, left);
    std::string report = line + (error.empty() ? std::string("-") : percent_encoded(error)) + "\n";
    write_all(STDOUT_FILENO, report.data(), report.size());
    return 0;
}

// The init of a sandbox's PID namespace: the program as its child, every process of the namespace
// reaped as it ends, the program's status on kStatusFd. Signals from inside the namespace cannot
// end an init that has no handlers; its death ends every process of the namespace.
int inner(char** command) {
    fcntl(kStatusFd, F_SETFD, FD_CLOEXEC);
    pid_t program = fork();
    if (program < 0) return 1;
    if (program == 0) {
        for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(command[0], command, environ);
        std::string error = std::string("E ") + command[0] + ": " + std::strerror(errno);
        write_all(kStatusFd, error.data(), error.size());
        _exit(127);
    }
    for (;;) {
        int status = 0;
        pid_t ended = wait(&status);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) return 1;
        if (ended == program) {
            double at = now();
            // The rest of the namespace ends with the program, as a run's processes do without
            // the sandbox, and is reaped here, so that the CPU time reported is the run's own:
            // every process of it, and nothing of the sandbox that bwrap set up around it.
            kill(-1, SIGKILL);
            while (wait(nullptr) >= 0 || errno == EINTR) {
            }
            rusage usage{};
            getrusage(RUSAGE_CHILDREN, &usage);
            char line[96];
            int size =
                std::snprintf(line, sizeof line, "S %d %.6f %.6f", status, at, seconds_of(usage));
            write_all(kStatusFd, line, static_cast<size_t>(size));
            return 0;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", kVersion);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--inner") == 0 && std::strcmp(argv[2], "--") == 0) {
        return inner(argv + 3);
    }
    Request request;
    if (!parse(argc, argv, &request)) {
        std::fprintf(
            stderr,
            "usage: supervisor --cwd DIR --stdout PATH --stderr PATH --wall SECONDS "
            "[--stdin PATH] [--limit RESOURCE:SOFT:HARD]... [--join CGROUP_PROCS]... -- PROGRAM "
            "[ARGUMENT]...\n");
        return 2;
    }
    // Descriptors of other runs that the judge let through must not be held here: a reader
    // waiting for the end of its report would wait for this run too.
    close_from(3);
    // Whatever the judge's own dispositions: children are waited for, and the report's write to a
    // judge that is gone fails quietly.
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    // A stop signal (Ctrl-C reaches the judge's whole process group) must not end a supervisor
    // before it has cleaned up: it stops the run instead, and the clean-up goes on as usual. The
    // signals are blocked but while waiting, so the handler only ever sets a flag.
    sigemptyset(&stop_signals);
    for (int number : kStopSignals) sigaddset(&stop_signals, number);
    sigprocmask(SIG_BLOCK, &stop_signals, &waiting_mask);
    for (int number : kStopSignals) sigdelset(&waiting_mask, number);
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigfillset(&action.sa_mask);
    for (int number : kStopSignals) sigaction(number, &action, nullptr);

    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    pid_t guard = getpid();
    pid_t supervisor = fork();
    if (supervisor == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
        if (getppid() != guard) stop_asked = 1;  // the guard died before the death signal was set
        _exit(supervise(request));
    }
    if (supervisor < 0) return 1;
    wait_until(supervisor, std::numeric_limits<double>::infinity(), stop_supervisor);
    int status = 0;
    while (waitpid(supervisor, &status, 0) < 0 && errno == EINTR) {
    }
    bool whole = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // After a whole report the supervisor has cleaned up, and what it could not kill is counted
    // in it: one round here. Else the run's processes are all below this one now.
    double unused = 0.0;
    kill_the_rest(whole ? 0.0 : kCleanUpSeconds, &unused);
    return whole ? 0 : 1;
}
