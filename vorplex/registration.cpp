// The entry operations of checkers and validators, the checker's --help text and name, and the
// redirection of a generator's standard output to a numbered test file.
//
// A checker is run as: <input-file> <output-file> <answer-file> [<report-file> [-appes]].
// "--help" as the first argument prints the help text and exits with 0, opening nothing. Any
// other command line of the wrong shape ends with "FAIL " and the usage message on the console
// and exit code 3, before a stream is opened or the result file is set.
//
// Built for the ICPC format (VORPLEX_PROTOCOL_ICPC), a checker is run as:
// <input-file> <answer-file> <feedback-dir> [<flag>...], the output on standard input; the flags
// are kept for opt<T>, and every verdict also goes to <feedback-dir>judgemessage.txt.
//
// An interactor is run as <input-file> <output-file> [<answer-file>] (ejudge's interactor_cmd),
// or, built for the ICPC format, with a checker's command line; in both it reads the submission
// on standard input and writes to it on standard output, so its reports go to standard error.
#include <vorplex>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "internal.hpp"
#include "options.hpp"
#include "protocol.hpp"
#include "vorplex_version.hpp"

namespace {

constexpr const char* libraryVersion = VORPLEX_VERSION_STRING;
constexpr const char* homeAndAuthors = "orvels/vorplex (c) the orvels package developers, 2026";
constexpr const char* usagePrefix = "Program must be run with the following arguments: ";
constexpr const char* classicUsage =
    "<input-file> <output-file> <answer-file> [<report-file> [<-appes>]]";
constexpr const char* icpcUsage =
    "<input-file> <answer-file> <feedback-dir> [<flag>...] < output-file";
constexpr const char* classicInteractorUsage = "<input-file> <output-file> [<answer-file>]";
constexpr const char* icpcInteractorUsage =
    "<input-file> <answer-file> <feedback-dir> [<flag>...] < team-output > team-input";
constexpr std::uint16_t helpColour = 0x0B;

// The test file standard output was last sent to. A write to it that fails is reported on
// standard error, like every report once standard output is a test file.
int activeTest = 0;

[[noreturn]] void failLostTestFile(int test) {
    std::fprintf(stderr, "FAIL Can not write the test file \"%d\"\n", test);
    std::_Exit(3);
}

void flushTestFile() {
    if (!vorplex_internal::standardOutputIsTestFile) return;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) failLostTestFile(activeTest);
}

void failLostStandardOutput() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    std::fputs("FAIL Can not write to standard output\n", stderr);
    std::_Exit(3);
}

const char* usageArguments() {
    if (vorplex_protocol::isInteractor())
        return vorplex_protocol::speaksIcpc() ? icpcInteractorUsage : classicInteractorUsage;
    return vorplex_protocol::speaksIcpc() ? icpcUsage : classicUsage;
}

[[noreturn]] void failUsage(bool withHelpHint) {
    std::string message = std::string(usagePrefix) + usageArguments();
    if (withHelpHint) message += "\nUse \"--help\" to get help information";
    quit(Fail, message);
}

[[noreturn]] void printHelpAndExit() {
    setConsoleColour(helpColour);
    std::printf("VORPLEX %s, %s\n", libraryVersion, homeAndAuthors);
    std::printf("Checker name: \"%s\"\n", checkerTitle.c_str());
    setConsoleColour(vorplex_internal::normalAttribute);
    std::fputs("\n", stdout);
    std::fputs("Latest features: \n", stdout);
    for (const char* note : changeNotes) std::printf("*) %s\n", note);
    std::fputs("\n", stdout);
    std::printf("%s\n", usagePrefix);
    std::printf("    %s\n\n", usageArguments());
    endProcess(0);
}

// A standard handle the judge left closed would be taken by the first file opened: the input
// file on descriptor 0 would then be read as the contestant's output, or a message written into
// a jury file. Nothing is opened with one of them missing; the judge hears of it as a Fail.
void refuseClosedStandardHandles(const char* program) {
    static const char* const names[] = {"standard input", "standard output", "standard error"};
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            quit(Fail, std::string("The ") + program + " was started with its " +
                           names[descriptor] + " (descriptor " + std::to_string(descriptor) +
                           ") closed");
        }
    }
}

// Opens outputForChecker for writing; a file that cannot be created fails the run, as a jury
// file that cannot be read does.
void openOutputForChecker(const char* name) {
    vorplex_internal::outputForCheckerName = name;
    outputForChecker = std::fopen(name, "w");
    if (outputForChecker == nullptr) {
        const std::string why = std::strerror(errno);
        quit(Fail, std::string("Can not create file \"") + name + "\": " + why);
    }
}

// The feedback directory is set before any file is opened, so that a jury file that cannot be
// read is reported there too. An empty one would leave nowhere to put the message and a partial
// score, which the judge would then miss without a word.
void registerIcpcChecker(int argc, char* argv[], vorplex_protocol::Role role) {
    const bool interactor = role == vorplex_protocol::Role::Interactor;
    if (argc - 1 < 3) failUsage(true);
    vorplex_protocol::setRole(role);
    if (argv[3][0] == '\0') {
        quit(Fail,
             "The feedback directory (the third argument) is empty: the verdict's files "
             "could not be written");
    }
    vorplex_protocol::setFeedbackDirectory(argv[3]);
    refuseClosedStandardHandles(interactor ? "interactor" : "checker");
    std::vector<char*> flags{argv[0]};
    flags.insert(flags.end(), argv + 4, argv + argc);
    vorplex_options::keepArguments(static_cast<int>(flags.size()), flags.data());
    inputStream.openFile(argv[1], Input);
    // No checker runs after an interactor in this format: what is written for one is dropped.
    if (interactor) openOutputForChecker("/dev/null");
    outputStream.attachHandle(stdin, Output);
    answerStream.openFile(argv[2], Answer);
}

}  // namespace

void registerCheckerArgs(int argc, char* argv[]) {
    const int count = argc - 1;
    if (count >= 1 && std::strcmp(argv[1], "--help") == 0) printHelpAndExit();
    if (vorplex_protocol::speaksIcpc()) {
        registerIcpcChecker(argc, argv, vorplex_protocol::Role::Checker);
        return;
    }
    if (count < 3 || count > 5) failUsage(true);
    if (count == 5 && std::strcmp(argv[5], "-appes") != 0 && std::strcmp(argv[5], "-APPES") != 0)
        failUsage(false);
    resultFile = count >= 4 ? argv[4] : "";
    xmlResult = count == 5;
    inputStream.openFile(argv[1], Input);
    outputStream.openFile(argv[2], Output);
    answerStream.openFile(argv[3], Answer);
}

void registerCheckerFiles(int count, ...) {
    if (count < 3 || (count > 5 && !vorplex_protocol::speaksIcpc())) failUsage(false);
    std::vector<char*> arguments;
    arguments.reserve(static_cast<std::size_t>(count) + 1);
    char noProgramName[] = "";
    arguments.push_back(noProgramName);
    std::va_list names;
    va_start(names, count);
    for (int k = 0; k < count; ++k)
        arguments.push_back(const_cast<char*>(va_arg(names, const char*)));
    va_end(names);
    registerCheckerArgs(count + 1, arguments.data());
}

void registerInteraction(int argc, char* argv[]) {
    // Before anything can be reported: from here on no report reaches standard output.
    vorplex_internal::standardOutputIsSubmission = true;
    vorplex_protocol::setRole(vorplex_protocol::Role::Interactor);
    std::signal(SIGPIPE, SIG_IGN);
    const int count = argc - 1;
    if (count >= 1 && std::strcmp(argv[1], "--help") == 0) printHelpAndExit();
    if (vorplex_protocol::speaksIcpc()) {
        registerIcpcChecker(argc, argv, vorplex_protocol::Role::Interactor);
        return;
    }
    if (count < 2 || count > 3) failUsage(true);
    refuseClosedStandardHandles("interactor");
    vorplex_options::keepArguments(1, argv);
    inputStream.openFile(argv[1], Input);
    openOutputForChecker(argv[2]);
    outputStream.attachHandle(stdin, Output);
    if (count == 3) {
        answerStream.openFile(argv[3], Answer);
    } else {
        // Read all the same, it is an empty jury file: a Fail that names the missing file.
        answerStream.fileName = "no answer file";
        answerStream.streamMode = Answer;
    }
}

void registerValidation() {
    vorplex_protocol::setRole(vorplex_protocol::Role::Validator);
    inputStream.attachHandle(stdin, Input);
    inputStream.strictMode = true;
}

void registerValidation(int argc, char* argv[]) {
    registerValidation();
    vorplex_options::keepArguments(argc, argv);
}

void setName(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    checkerTitle = vorplex_internal::formatBounded(format, arguments);
    va_end(arguments);
}

void vorplex_internal::checkStandardOutputAtExit() {
    static bool registered = false;
    if (!registered) std::atexit(failLostStandardOutput);
    registered = true;
}

void startTest(int test) {
    const std::string name = std::to_string(test);
    // The file is created before standard output lets go of its old target, and then takes its
    // place in one step: a file that cannot be created is reported on the console, which is the
    // old standard output before the first test and standard error after it, so that the test
    // finished last keeps its bytes.
    flushTestFile();
    std::fflush(stdout);
    const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0) quit(Fail, "Can not create the test file \"" + name + "\"");
    const bool replaced = ::dup2(file, STDOUT_FILENO) >= 0;
    ::close(file);
    if (!replaced) quit(Fail, "Can not send standard output to the test file \"" + name + "\"");
    std::clearerr(stdout);
    // The last test file is flushed when the program ends; a failure there must not end as success.
    if (!vorplex_internal::standardOutputIsTestFile) std::atexit(flushTestFile);
    vorplex_internal::standardOutputIsTestFile = true;
    activeTest = test;
}
