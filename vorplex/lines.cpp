// Binding a stream to a named file or a standard handle, the end-of-line tests, line reading and
// the expect-the-end operations of validators.
#include <vorplex>

#include "internal.hpp"

using vorplex_internal::endOfFileMark;

namespace {

constexpr int lineFeed = 10;
constexpr int carriageReturn = 13;

const char* standardHandleName(std::FILE* handle) {
    if (handle == stdin) return "stdin";
    if (handle == stdout) return "stdout";
    if (handle == stderr) return "stderr";
    return nullptr;
}

}  // namespace

// Binding again starts from a closed stream: a file the stream opened by name would otherwise
// stay open unreachable, while a standard handle is left as it is.
void InStream::releaseOwnedFile() {
    if (isOpen && !isStandardHandle) closeFile();
}

void InStream::openFile(const std::string& name, StreamMode mode) {
    releaseOwnedFile();
    isOpen = false;
    fileName = name;
    isStandardHandle = false;
    streamMode = mode;
    reopen();
}

void InStream::attachHandle(std::FILE* handle, StreamMode mode) {
    releaseOwnedFile();
    isOpen = false;
    const char* standardName = standardHandleName(handle);
    fileName = standardName != nullptr ? standardName : "untitled";
    // Any attached handle is read as given and, like a standard handle, cannot be reopened
    // by name: there is no file called "untitled" to open in its place.
    isStandardHandle = true;
    fileHandle = handle;
    streamMode = mode;
    reopen();
}

void InStream::reopen() {
    if (isOpen) {
        if (isStandardHandle) quit(Fail, "Can't reset standard handle");
        closeFile();
    }
    if (!isStandardHandle) {
        fileHandle = std::fopen(fileName.c_str(), "rb");
        if (fileHandle == nullptr && streamMode == Output) {
            quit(PresentationError, "File not found: \"" + fileName + "\"");
        }
    }
    isOpen = true;
    // POSIX reads every handle untranslated: CR LF pairs reach the reader unchanged as they are.
    resetReader();
}

bool InStream::atLineEnd() {
    if (!hasFile()) return true;
    const int c = takeChar();
    if (strictMode && !vorplex_internal::strictLineEndIsCrLf) {
        if (c == lineFeed) return true;
        putBackChar(c);
        return false;
    }
    if (!strictMode && (c < 0 || c == endOfFileMark || c == lineFeed)) return true;
    if (c == carriageReturn) {
        const int d = takeChar();
        if (d == lineFeed) return true;
        // A lone CR is read again first; readLine moves past it.
        putBackChar(d);
        putBackChar(c);
        return false;
    }
    putBackChar(c);
    return false;
}

bool InStream::atLineEndAfterSpaces() {
    if (!hasFile()) return true;
    int c = takeChar();
    while (c == ' ' || c == '\t') c = takeChar();
    putBackChar(c);
    return atLineEnd();
}

std::string InStream::readLine() {
    if (!hasFile()) quit(PresentationError, "Expected line");
    std::string line;
    for (;;) {
        unsigned char* start = cursor;
        while (cursor != limit && *cursor != lineFeed && *cursor != carriageReturn && *cursor != endOfFileMark) {
            ++cursor;
        }
        line.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(cursor - start));
        if (cursor != limit) break;  // the terminating byte stays unread
        if (refillAndPeek() < 0) break;
    }
    if (strictMode) {
        expectLineEnd();
    } else if (!atLineEnd() && peekChar() == carriageReturn) {
        skipOneChar();
    }
    return line;
}

void InStream::nextLine() { readLine(); }

void InStream::expectFileEnd() {
    if (!atFileEnd()) quit(PresentationError, "Expected EOF");
}

void InStream::expectLineEnd() {
    if (!atLineEnd()) quit(PresentationError, "Expected EOLN");
}
