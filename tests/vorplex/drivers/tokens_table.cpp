// tokens_table: runs a table of reading cases, each in its own child process.
//
// Reads the file named by its one argument. Each non-empty line not starting with # is a case:
//   <stream> <mode> <operations> <input>
// stream: output, input or answer (the file is bound in that stream mode as "case.txt"), or
// none (the stream stays without a file); mode: loose or strict; operations: comma-separated
// token, long, int, double, long[min;max;name], int[...], double[...], char:<byte>,
// charof:<hex> (the byte passed as a char), space;
// input: the file's bytes, with \xNN for any byte, \\ for a backslash and \pN; for N spaces.
// For each case it writes "> " and the case line, then what the child printed: on success the
// results separated by blanks and "next=<the next byte or -1>", otherwise the verdict line of
// the library; then "= " and the child's exit status. Writes case.txt in the working directory.
// Exits 0 when the table was run, 1 when it cannot be read.
#include <vorplex>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string decodeInput(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
        } else if (text[i + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (text[i + 1] == 'p') {
            const std::size_t end = text.find(';', i);
            bytes.append(std::stoul(text.substr(i + 2, end - i - 2)), ' ');
            i = end;
        } else {
            bytes += text[++i];
        }
    }
    return bytes;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// "int[1;100;n]" -> {"1", "100", "n"}
std::vector<std::string> rangeOf(const std::string& operation) {
    const std::size_t open = operation.find('[');
    return split(operation.substr(open + 1, operation.size() - open - 2), ';');
}

std::string doubleText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string runOperation(InStream& stream, const std::string& operation) {
    const bool ranged = operation.find('[') != std::string::npos;
    if (operation == "token") return "\"" + stream.scanToken() + "\"";
    if (operation == "space") return std::to_string(stream.expectSpace());
    if (operation.rfind("char:", 0) == 0) return std::to_string(stream.expectChar(std::stoi(operation.substr(5))));
    if (operation.rfind("charof:", 0) == 0) {
        // As a program writes expectChar('\xe9'): the argument is a char, negative where char is signed.
        return std::to_string(stream.expectChar(static_cast<char>(std::stoi(operation.substr(7), nullptr, 16))));
    }
    if (operation.rfind("long", 0) == 0) {
        if (!ranged) return toText(stream.readLong());
        const std::vector<std::string> r = rangeOf(operation);
        return toText(stream.readLong(std::stoll(r[0]), std::stoll(r[1]), r.size() > 2 ? r[2] : ""));
    }
    if (operation.rfind("int", 0) == 0) {
        if (!ranged) return toText(stream.readInt());
        const std::vector<std::string> r = rangeOf(operation);
        return toText(stream.readInt(std::stoi(r[0]), std::stoi(r[1]), r.size() > 2 ? r[2] : ""));
    }
    if (operation.rfind("double", 0) == 0) {
        if (!ranged) return doubleText(stream.readDouble());
        const std::vector<std::string> r = rangeOf(operation);
        return doubleText(stream.readDouble(std::stod(r[0]), std::stod(r[1]), r.size() > 2 ? r[2] : ""));
    }
    std::fprintf(stderr, "unknown operation %s\n", operation.c_str());
    std::exit(1);
}

[[noreturn]] void runCase(const std::string& streamName, const std::string& mode, const std::string& operations) {
    InStream& stream = streamName == "input" ? inputStream : streamName == "answer" ? answerStream : outputStream;
    if (streamName != "none") {
        const StreamMode streamMode = streamName == "input" ? Input : streamName == "answer" ? Answer : Output;
        stream.openFile("case.txt", streamMode);
    } else {
        stream.streamMode = Output;
    }
    stream.strictMode = mode == "strict";
    std::string results;
    for (const std::string& operation : split(operations, ',')) results += runOperation(stream, operation) + " ";
    std::printf("%snext=%d\n", results.c_str(), stream.peekChar());
    std::exit(0);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) return 1;
    std::ifstream table(argv[1], std::ios::binary);
    if (!table) return 1;
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string streamName, mode, operations;
        fields >> streamName >> mode >> operations;
        std::string input;
        std::getline(fields, input);
        if (!input.empty()) input.erase(0, 1);
        {
            std::ofstream file("case.txt", std::ios::binary | std::ios::trunc);
            file << decodeInput(input);
        }
        std::printf("> %s\n", line.c_str());
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) runCase(streamName, mode, operations);
        int status = 0;
        waitpid(child, &status, 0);
        std::printf("= %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    }
    return 0;
}
