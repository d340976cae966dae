// A checker that meets faults in its files while it runs: it registers with the first three
// arguments (input, output, answer), then carries out the remaining arguments in order:
//   remove:<path>    the file disappears while the streams may hold it open
//   truncate:<path>  the file is cut to nothing
//   mkdir:<path>     a directory takes the name
//   reopen:<stream>  input, output or answer is reopened from the start
//   int:<stream>     one 32-bit integer is read from that stream
//   long:<stream>    one 64-bit integer is read from that stream
//   ints:<stream>    32-bit integers are read from that stream up to its end
//   closefd:<stream> the descriptor under the stream is closed, so that its next read fails
//   ok               the run ends with Ok, "read to the end"
// Standard output carries only the library's verdict line; the exit code is the verdict's. An
// argument it does not know ends the run with Fail. It never writes a file itself.
#include <vorplex>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

InStream& streamNamed(const std::string& name) {
    if (name == "input") return inputStream;
    if (name == "answer") return answerStream;
    if (name == "output") return outputStream;
    quit(Fail, "fault_streams: no stream " + name);
}

void carryOut(const std::string& action) {
    const std::size_t colon = action.find(':');
    const std::string verb = action.substr(0, colon);
    const std::string operand = colon == std::string::npos ? "" : action.substr(colon + 1);
    if (verb == "remove") {
        std::remove(operand.c_str());
    } else if (verb == "truncate") {
        if (::truncate(operand.c_str(), 0) != 0)
            quit(Fail, "fault_streams: cannot truncate " + operand);
    } else if (verb == "mkdir") {
        if (::mkdir(operand.c_str(), 0755) != 0)
            quit(Fail, "fault_streams: cannot make " + operand);
    } else if (verb == "reopen") {
        streamNamed(operand).reopen();
    } else if (verb == "int") {
        streamNamed(operand).readInt();
    } else if (verb == "long") {
        streamNamed(operand).readLong();
    } else if (verb == "ints") {
        InStream& stream = streamNamed(operand);
        while (!stream.atFileEndAfterBlanks()) stream.readInt();
    } else if (verb == "closefd") {
        ::close(fileno(streamNamed(operand).fileHandle));
    } else if (verb == "ok") {
        quit(Ok, "read to the end");
    } else {
        quit(Fail, "fault_streams: unknown action " + action);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    registerCheckerFiles(3, argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "",
                         argc > 3 ? argv[3] : "");
    for (int i = 4; i < argc; ++i) carryOut(argv[i]);
    return 0;
}
