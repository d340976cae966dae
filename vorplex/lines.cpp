// Binding a stream to a named file or a standard handle, the end-of-line tests, line reading and
// the expect-the-end operations of validators.
#include <vorplex>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "internal.hpp"
#include "linescan.hpp"

using vorplex_internal::endOfFileMark;
using vorplex_internal::findFarLineStop;
using vorplex_internal::findLineStop;
using vorplex_internal::StreamAccess;

namespace {

constexpr int lineFeed = 10;
constexpr int carriageReturn = 13;

const char* standardHandleName(std::FILE* handle) {
    if (handle == stdin) return "stdin";
    if (handle == stdout) return "stdout";
    if (handle == stderr) return "stderr";
    return nullptr;
}

// Whether an LF alone ends a line: always, but in strict reading where the strict end is CR LF.
bool loneLineFeedEnds(const InStream& stream) {
    return !stream.strictMode || !vorplex_internal::strictLineEndIsCrLf;
}

// After a line's bytes: its end, consumed as the reading mode demands. The usual ends, lying
// whole in the buffer, are taken here; the rest goes through the end-of-line test.
void consumeLineEnd(InStream& stream) {
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char*& limit = StreamAccess::limit(stream);
    if (cursor != limit) {
        const unsigned char* const next = cursor;
        if (*next == lineFeed && loneLineFeedEnds(stream)) {
            ++cursor;
            return;
        }
        if (*next == carriageReturn && !stream.strictMode && limit - next >= 2 &&
            next[1] == lineFeed) {
            cursor += 2;
            return;
        }
    }
    if (stream.strictMode) {
        stream.expectLineEnd();
    } else if (!stream.atLineEnd() && stream.peekChar() == carriageReturn) {
        stream.skipOneChar();  // a lone CR is moved past, so that a loop of readLine moves on
    }
}

// A directory opens for reading on POSIX, and its first read fails.
bool isDirectory(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// The rest of a line that is already this long is read straight into the line's own storage:
// one copy of each byte, and the buffer's bytes are not copied again.
constexpr std::size_t directReadLength = vorplex_internal::StreamAccess::bufferSize;

// The bytes a regular file holds past the reader's position, or 0 when the file cannot say.
std::size_t unreadFileBytes(std::FILE* file) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    const off_t position = ftello(file);
    if (position < 0 || position >= status.st_size) return 0;
    return static_cast<std::size_t>(status.st_size - position);
}

// Makes room for a long line: the whole rest of a regular file at once, with one byte to spare
// so that the end of the file is met inside the storage, or else twice the current capacity.
// Only address space is taken at once: the pages are touched as the line is read into them, and
// a line that ends early gives the excess back. Where the whole rest cannot be had (a limit on
// the address space), doubling goes on as for any other file, so a line that fits in memory
// never fails for the size of the file around it. Doubling alone copies the line at every step
// and faults in a third more pages on a line of 50 MB.
void reserveForLongLine(const InStream& stream, std::string& line) {
    const std::size_t size = line.size();
    const std::size_t doubled =
        std::max(2 * line.capacity(), size + vorplex_internal::StreamAccess::bufferSize);
    const std::size_t unread = unreadFileBytes(stream.fileHandle);
    if (unread != 0 && size + unread + 1 > doubled) {
        try {
            line.reserve(size + unread + 1);
            return;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    line.reserve(doubled);
}

// Reads the rest of a long line into `line` from the file itself, at most a buffer's length at
// a time; the bytes read after the line's end are moved back into the stream's buffer.
void readRestOfLongLine(InStream& stream, std::string& line) {
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char*& limit = StreamAccess::limit(stream);
    bool& reachedEnd = StreamAccess::reachedEnd(stream);
    unsigned char* const data = StreamAccess::data(stream);
    std::size_t size = line.size();
    for (;;) {
        if (size == line.capacity()) reserveForLongLine(stream, line);
        const std::size_t room = std::min(StreamAccess::bufferSize, line.capacity() - size);
        line.resize(size + room);
        unsigned char* const space = reinterpret_cast<unsigned char*>(&line[size]);
        const std::size_t got = StreamAccess::readFromFile(stream, space, room);
        const unsigned char* const stop = findFarLineStop(space, space + got);
        const std::size_t taken = static_cast<std::size_t>(stop - space);
        const std::size_t rest = got - taken;
        std::memcpy(data, stop, rest);
        cursor = data;
        limit = data + rest;
        size += taken;
        line.resize(size);
        if (got == 0) reachedEnd = true;
        if (got == 0 || rest != 0) break;
    }
    // A line that ended well short of the reservation keeps no more than doubling would leave.
    if (line.capacity() / 2 > size) line.shrink_to_fit();
}

// A line that goes on past the bytes in the buffer.
std::string readLineAcrossRefills(InStream& stream) {
    unsigned char*& cursor = StreamAccess::cursor(stream);
    unsigned char*& limit = StreamAccess::limit(stream);
    const bool& reachedEnd = StreamAccess::reachedEnd(stream);
    std::string line;
    try {
        line.assign(reinterpret_cast<const char*>(cursor),
                    static_cast<std::size_t>(limit - cursor));
        cursor = limit;
        while (line.size() < directReadLength) {
            if (StreamAccess::refillAndPeek(stream) < 0) break;
            const unsigned char* const stop = findLineStop(cursor, limit);
            line.append(reinterpret_cast<const char*>(cursor),
                        static_cast<std::size_t>(stop - cursor));
            cursor += stop - cursor;
            if (stop != limit) break;
        }
        if (line.size() >= directReadLength && cursor == limit && !reachedEnd) {
            readRestOfLongLine(stream, line);
        }
    } catch (const std::bad_alloc&) {
        const std::size_t held = line.size();
        std::string().swap(line);
        vorplex_internal::failNoMemory(stream, "line", held);
    }
    // A checker reads empty lines at the end of its file; an interactor reading the lines of a
    // submission that has gone would read them for ever.
    if (line.empty() && vorplex_internal::submissionOutputEnded(stream))
        vorplex_internal::failAtEnd(stream, "Unexpected end of file - line expected");
    consumeLineEnd(stream);
    return line;
}

}  // namespace

void vorplex_internal::failNoMemory(InStream& stream, const char* what, std::size_t held) {
    stream.quit(PresentationError, std::string("Can not hold a ") + what + " of more than " +
                                       std::to_string(held) + " bytes in memory");
}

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

// Only a contestant's output file that does not exist is the contestant's fault; any other
// failure to open a file (no permission, no descriptor left, a directory) fails the check, so
// that a jury file that cannot be read is never taken for an empty one.
void InStream::openNamedFile() {
    fileHandle = std::fopen(fileName.c_str(), "rb");
    if (fileHandle == nullptr) {
        const int reason = errno;
        if (reason == ENOENT && streamMode == Output)
            quit(PresentationError, "File not found: \"" + fileName + "\"");
        failFileAccess("open", reason);
    }
    if (isDirectory(fileHandle)) {
        std::fclose(fileHandle);
        fileHandle = nullptr;
        failFileAccess("open", EISDIR);
    }
}

void InStream::reopen() {
    if (isOpen) {
        if (isStandardHandle) quit(Fail, "Can't reset standard handle");
        closeFile();
    }
    if (!isStandardHandle) openNamedFile();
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
    const unsigned char* const stop = findLineStop(cursor, limit);
    if (stop == limit) return readLineAcrossRefills(*this);
    // The whole line is in the buffer: built with one allocation of its exact size, in place
    // when a lone LF ends it.
    const char* const first = reinterpret_cast<const char*>(cursor);
    const std::size_t length = static_cast<std::size_t>(stop - cursor);
    cursor += length;
    if (*cursor == lineFeed && loneLineFeedEnds(*this)) {
        ++cursor;
        return std::string(first, length);
    }
    std::string line(first, length);  // before the end is consumed, which may refill the buffer
    consumeLineEnd(*this);
    return line;
}

void InStream::nextLine() { readLine(); }

void InStream::expectFileEnd() {
    if (!atFileEnd()) quit(PresentationError, "Expected EOF");
}

void InStream::expectLineEnd() {
    if (!atLineEnd()) quit(PresentationError, "Expected EOLN");
}
