// Fuzz target: the byte and line layer of InStream, in both reading modes, against a plain
// model of a byte stream with put-back.
//
// Input: byte 0 chooses the mode (bit 0: strict) and, when bits 6 and 7 are set, how close to
// the end of the stream's first buffer the data starts (bits 1-5), so that refills fall between
// a CR and its LF and under put-back (a quarter of the inputs: the padding is slow to read); bytes 1 to 16 are a script of operations; the rest is the file.
// Every operation runs on the stream and on the model, and every answer and byte must agree.
// Operations that would end the process (strict readLine at a bad line end, expectFileEnd,
// expectLineEnd when they fail) are run only where the model says they pass: ending the
// process there is itself a finding. The run always ends with a loop of readLine calls that
// must reach the end of the file in at most one call per byte.
#include "byte_model.hpp"
#include "fuzz_support.hpp"
#include "internal.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzz_support::ModelStream;
using fuzz_support::require;

namespace {

enum Operation {
    TakeChar,
    PeekChar,
    PutBackTwo,
    SkipWhitespace,
    AtFileEnd,
    AtFileEndAfterBlanks,
    AtLineEnd,
    AtLineEndAfterSpaces,
    ReadLine,
    ExpectLineEnd,
    ExpectFileEnd,
    OperationCount
};

void runOperation(int operation, InStream& stream, ModelStream& model) {
    switch (operation) {
        case TakeChar:
            require(stream.takeChar() == model.take(), "takeChar");
            break;
        case PeekChar:
            require(stream.peekChar() == model.peek(), "peekChar");
            break;
        case PutBackTwo: {
            // Two bytes taken and put back in reverse order are read again as they came.
            const int first = model.take();
            const int second = model.take();
            require(stream.takeChar() == first && stream.takeChar() == second,
                    "takeChar before put-back");
            stream.putBackChar(second);
            stream.putBackChar(first);
            model.unread(second);
            model.unread(first);
            require(stream.peekChar() == model.peek(), "peekChar after put-back");
            break;
        }
        case SkipWhitespace:
            stream.skipWhitespace();
            model.skipWhitespace();
            break;
        case AtFileEnd:
            require(stream.atFileEnd() == model.atFileEnd(), "atFileEnd");
            break;
        case AtFileEndAfterBlanks:
            require(stream.atFileEndAfterBlanks() == model.atFileEndAfterBlanks(),
                    "atFileEndAfterBlanks");
            break;
        case AtLineEnd:
            require(stream.atLineEnd() == model.atLineEnd(), "atLineEnd");
            break;
        case AtLineEndAfterSpaces:
            require(stream.atLineEndAfterSpaces() == model.atLineEndAfterSpaces(),
                    "atLineEndAfterSpaces");
            break;
        case ReadLine:
            if (model.strict) {
                ModelStream probe = model;
                const std::string line = probe.lineBody();
                if (!probe.atLineEnd()) break;  // this call would end the run with "Expected EOLN"
                model = probe;
                require(stream.readLine() == line, "strict readLine");
            } else {
                require(stream.readLine() == model.readLine(), "readLine");
            }
            break;
        case ExpectLineEnd: {
            ModelStream probe = model;
            if (!probe.atLineEnd()) break;
            model = probe;
            stream.expectLineEnd();
            break;
        }
        case ExpectFileEnd: {
            ModelStream probe = model;
            if (!probe.atFileEnd()) break;
            model = probe;
            stream.expectFileEnd();
            break;
        }
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t scriptLength = 16;
    if (size < 1 + scriptLength) return 0;
    const bool strict = (data[0] & 1) != 0;
    // Padding (a line of its own) that ends up to 32 bytes before the end of the first buffer.
    const std::size_t padding =
        (data[0] & 0xc0) == 0xc0
            ? vorplex_internal::StreamAccess::bufferSize - ((data[0] >> 1) & 0x1f)
            : 0;

    std::string file;
    if (padding != 0) {
        file.assign(padding - 1, 'a');
        file.push_back('\n');
    }
    file.append(reinterpret_cast<const char*>(data) + 1 + scriptLength, size - 1 - scriptLength);
    ModelStream model;
    model.file = &file;
    model.strict = strict;

    InStream stream;
    fuzz_support::bindToBytes(stream, reinterpret_cast<const std::uint8_t*>(file.data()),
                              file.size(), Output, strict);
    if (padding != 0) {
        require(stream.readLine().size() == padding - 1, "padding line");
        model.position = padding;
    }
    for (std::size_t i = 0; i < scriptLength; ++i)
        runOperation(data[1 + i] % OperationCount, stream, model);

    // A loop of readLine calls, with the end-of-file test before each, reaches the end of the
    // file: every round consumes at least one byte, a mark 26 included.
    stream.strictMode = false;
    model.strict = false;
    const std::size_t roundLimit = file.size() + 2;
    std::size_t rounds = 0;
    while (model.position < file.size() || !model.putBack.empty()) {
        require(++rounds <= roundLimit, "readLine loop does not reach the end of the file");
        const bool atEnd = model.atFileEnd();
        require(stream.atFileEnd() == atEnd, "atFileEnd in the readLine loop");
        if (!atEnd) require(stream.readLine() == model.readLine(), "readLine loop");
    }
    require(stream.atFileEnd(), "atFileEnd after the last line");
    require(stream.readLine().empty() && stream.readLine().empty(), "readLine at end of file");
    stream.closeFile();
    return 0;
}
