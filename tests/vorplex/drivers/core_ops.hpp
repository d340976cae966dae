// A small script of stream and verdict operations, one operation a word, shared by the core_ops
// driver (run as a process on case folders) and the in-process byte tables.
//
// Each operation that returns something appends "<op>=<result>\n" to the runner's text; bytes
// outside 32..126 are shown as \xHH. Messages and paths may hold \xHH escapes themselves.
//
//   bind:<stream>:<mode>:<path>     openFile on input|output|answer in mode input|output|answer
//   attach:<stream>:<mode>:<handle> attachHandle with stdin|stdout|stderr
//   on:<stream>                     the stream later operations act on (input at the start)
//   strict  result:<path>  xml      strictMode, resultFile, xmlResult
//   peek take skip putback:<n> ws eof eofb eoln eolnsp line nextline lines expecteof expecteoln
//   reopen close state
//   quit:<v>:<msg>   this stream's quit     gquit:<v>:<msg>   the global quit
//   pc:<n>           quitf(_pc(n), "score %d", n)
//   fail:<msg>       reportFailure          ensure:<0|1>:<msg>   ensuref(cond, "%s", msg)
#ifndef VORPLEX_TESTS_CORE_OPS_HPP
#define VORPLEX_TESTS_CORE_OPS_HPP

#include <vorplex>

#include <cstdio>
#include <string>

#include "driver_support.hpp"

namespace core_ops {

using driver_support::visible;

inline std::string unescape(const std::string& text) { return driver_support::decodeEscapes(text); }

inline InStream& streamNamed(const std::string& name) {
    if (name == "output") return outputStream;
    if (name == "answer") return answerStream;
    return inputStream;
}

inline StreamMode modeNamed(const std::string& name) {
    if (name == "output") return Output;
    if (name == "answer") return Answer;
    return Input;
}

inline std::FILE* handleNamed(const std::string& name) {
    if (name == "stdout") return stdout;
    if (name == "stderr") return stderr;
    return stdin;
}

struct Runner {
    InStream* current = &inputStream;
    std::string text;

    void show(const std::string& op, const std::string& result) {
        text += op + "=" + result + "\n";
    }
    void show(const std::string& op, bool result) { show(op, std::string(result ? "1" : "0")); }
    void show(const std::string& op, int result) { show(op, std::to_string(result)); }

    // Field `index` of "name:a:b:..."; rest() is everything from field `index` on, colons included.
    static std::string field(const std::string& op, int index) {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) {
            const std::size_t colon = op.find(':', start);
            if (colon == std::string::npos) return std::string();
            start = colon + 1;
        }
        const std::size_t end = op.find(':', start);
        return op.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    static std::string rest(const std::string& op, int index) {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) {
            const std::size_t colon = op.find(':', start);
            if (colon == std::string::npos) return std::string();
            start = colon + 1;
        }
        return op.substr(start);
    }

    void run(const std::string& op) {
        const std::string name = field(op, 0);
        InStream& s = *current;
        if (name == "bind") {
            current = &streamNamed(field(op, 1));
            current->openFile(unescape(rest(op, 3)), modeNamed(field(op, 2)));
        } else if (name == "attach") {
            current = &streamNamed(field(op, 1));
            current->attachHandle(handleNamed(field(op, 3)), modeNamed(field(op, 2)));
        } else if (name == "on") {
            current = &streamNamed(field(op, 1));
        } else if (name == "strict") {
            s.strictMode = true;
        } else if (name == "result") {
            resultFile = unescape(rest(op, 1));
        } else if (name == "xml") {
            xmlResult = true;
        } else if (name == "peek") {
            show(op, s.peekChar());
        } else if (name == "take") {
            show(op, s.takeChar());
        } else if (name == "skip") {
            s.skipOneChar();
        } else if (name == "putback") {
            s.putBackChar(std::stoi(field(op, 1)));
        } else if (name == "ws") {
            s.skipWhitespace();
        } else if (name == "eof") {
            show(op, s.atFileEnd());
        } else if (name == "eofb") {
            show(op, s.atFileEndAfterBlanks());
        } else if (name == "eoln") {
            show(op, s.atLineEnd());
        } else if (name == "eolnsp") {
            show(op, s.atLineEndAfterSpaces());
        } else if (name == "line") {
            show(op, "[" + visible(s.readLine()) + "]");
        } else if (name == "nextline") {
            s.nextLine();
        } else if (name == "lines") {
            // Bounded, so that a loop that never reaches the end shows up as a wrong count.
            for (int i = 0; i < 100 && !s.atFileEnd(); ++i)
                show(op, "[" + visible(s.readLine()) + "]");
            show(op, std::string(s.atFileEnd() ? "end" : "stuck"));
        } else if (name == "expecteof") {
            s.expectFileEnd();
        } else if (name == "expecteoln") {
            s.expectLineEnd();
        } else if (name == "reopen") {
            s.reopen();
        } else if (name == "close") {
            s.closeFile();
        } else if (name == "state") {
            show(op, "name [" + visible(s.fileName) + "] open " + (s.isOpen ? "1" : "0") +
                         " standard " + (s.isStandardHandle ? "1" : "0") + " file " +
                         (s.hasFile() ? "1" : "0"));
        } else if (name == "quit") {
            flushIfProcess();
            s.quit(static_cast<Verdict>(std::stoi(field(op, 1))), unescape(rest(op, 2)));
        } else if (name == "gquit") {
            flushIfProcess();
            quit(static_cast<Verdict>(std::stoi(field(op, 1))), unescape(rest(op, 2)));
        } else if (name == "pc") {
            flushIfProcess();
            const int n = std::stoi(field(op, 1));
            quitf(_pc(n), "score %d", n);
        } else if (name == "fail") {
            flushIfProcess();
            reportFailure(unescape(rest(op, 1)));
        } else if (name == "ensure") {
            flushIfProcess();
            ensuref(field(op, 1) == "1", "%s", unescape(rest(op, 2)).c_str());
        } else {
            show(op, std::string("unknown operation"));
        }
        flushIfProcess();
    }

    // Set by the driver: results go to standard output as they come, ahead of any verdict line.
    bool toStandardOutput = false;
    void flushIfProcess() {
        if (!toStandardOutput) return;
        std::fwrite(text.data(), 1, text.size(), stdout);
        text.clear();
    }
};

}  // namespace core_ops

#endif  // VORPLEX_TESTS_CORE_OPS_HPP
