// What the in-process tables share: scratch files, the escapes their rows write bytes in, fresh
// global streams, and the capture of a report that would end the process in a program.
#ifndef VORPLEX_TESTS_UNIT_TEST_SUPPORT_HPP
#define VORPLEX_TESTS_UNIT_TEST_SUPPORT_HPP

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <vorplex>

#include "../drivers/driver_support.hpp"
#include "internal.hpp"

namespace test_support {

// A file holding exactly the given bytes, removed again when it goes out of scope.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        static int made = 0;
        path = (std::filesystem::temp_directory_path() /
                ("vorplex_unit_" + std::to_string(getpid()) + "_" + std::to_string(++made)))
                   .string();
        std::ofstream(path, std::ios::binary) << bytes;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { std::filesystem::remove(path); }
};

// A scratch folder that is the working directory while it lives, for messages that name a file
// by the relative name a program would give.
struct ScratchFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    ScratchFolder() {
        path = std::filesystem::temp_directory_path() /
               ("vorplex_scratch_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

using driver_support::decodeEscapes;

// Bytes as a test name: letters and digits as they are, every other byte a word of its own
// between underscores, so that a name is readable, the same in every run, and tells its row
// from the others. Rows whose texts differ only in such bytes still get different names.
inline std::string nameOfBytes(const std::string& bytes) {
    static const struct {
        char byte;
        const char* word;
    } words[] = {{' ', "space"},  {'[', "open"},   {']', "close"}, {'(', "lparen"}, {')', "rparen"},
                 {'{', "lbrace"}, {'}', "rbrace"}, {'-', "dash"},  {'^', "caret"},  {'|', "or"},
                 {'*', "star"},   {'+', "plus"},   {'?', "query"}, {',', "comma"},  {'\\', "bs"},
                 {'.', "dot"},    {'_', "us"},     {'#', "hash"},  {'\t', "tab"}};
    static const char hexDigits[] = "0123456789abcdef";
    std::string name;
    bool inWord = false;  // the last piece was a word, so a letter or digit needs a separator
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z')) {
            if (inWord) name += '_';
            name += c;
            inWord = false;
            continue;
        }
        std::string word = std::string("x") + hexDigits[byte >> 4] + hexDigits[byte & 15];
        for (const auto& entry : words) {
            if (entry.byte == c) word = entry.word;
        }
        if (!name.empty()) name += '_';
        name += word;
        inWord = true;
    }
    return name.empty() ? "empty" : name;
}

// The three global streams and the report settings as a program finds them at its start.
inline void freshGlobals() {
    for (InStream* stream : {&inputStream, &outputStream, &answerStream}) {
        stream->closeFile();
        *stream = InStream();
    }
    resultFile.clear();
    xmlResult = false;
}

// What a piece of a program wrote on standard output, and the exit code its report ended with
// (-1 when it returned without a report).
struct Ending {
    std::string console;
    int exitCode = -1;
};

// Runs the body with standard output sent to a scratch file, catching the report's end.
template <typename Body>
Ending runCapturingReport(Body&& body) {
    // Standard output comes back even when the body throws something else.
    struct Redirect {
        std::FILE* capture = std::tmpfile();
        int saved = -1;
        Redirect() {
            std::fflush(stdout);
            saved = dup(fileno(stdout));
            dup2(fileno(capture), fileno(stdout));
        }
        Redirect(const Redirect&) = delete;
        Redirect& operator=(const Redirect&) = delete;
        ~Redirect() {
            std::fflush(stdout);
            dup2(saved, fileno(stdout));
            close(saved);
            std::fclose(capture);
        }
    };
    Ending ending;
    Redirect redirect;
    try {
        std::forward<Body>(body)();
    } catch (const vorplex_internal::ProcessEnd& end) {
        ending.exitCode = end.code;
    }
    std::fflush(stdout);
    std::FILE* const capture = redirect.capture;
    std::rewind(capture);
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, capture)) > 0)
        ending.console.append(block, got);
    return ending;
}

}  // namespace test_support

#endif  // VORPLEX_TESTS_UNIT_TEST_SUPPORT_HPP
