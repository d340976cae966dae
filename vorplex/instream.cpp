// The byte layer of InStream: the stream's own buffer over the platform's file, put-back into
// the reserve in front of the data, the end-of-file tests and closing.
#include <vorplex>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.hpp"

using vorplex_internal::endOfFileMark;
using vorplex_internal::isBlank;

InStream::InStream() = default;

void InStream::resetReader() {
    reachedEnd = false;
    // Without a file the cursor stays null, so that put-backs are dropped and every read gives -1.
    if (!hasFile()) {
        cursor = limit = nullptr;
        return;
    }
    if (!buffer) buffer.reset(new unsigned char[putBackReserve + bufferSize]);
    cursor = limit = buffer.get() + putBackReserve;
    struct stat status {};
    readsAsArrives = fstat(fileno(fileHandle), &status) == 0 && !S_ISREG(status.st_mode);
}

std::size_t InStream::readFromFile(unsigned char* into, std::size_t room) {
    if (!readsAsArrives) {
        const std::size_t got = std::fread(into, 1, room, fileHandle);
        // A read that fails is no end of the file: what came before it may be only part of the data.
        if (got < room && std::ferror(fileHandle) != 0) failFileAccess("read", errno);
        return got;
    }
    // The stream's own buffer stands in for the file's: the descriptor is read directly, since
    // a buffered read of a pipe waits until it has filled the whole request.
    for (;;) {
        const ssize_t got = ::read(fileno(fileHandle), into, room);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) failFileAccess("read", errno);
    }
}

int InStream::refillAndPeek() {
    if (!hasFile() || reachedEnd) return -1;
    if (cursor == nullptr) resetReader();
    // Bytes that were pushed back in front of the data stay readable: they sit below cursor,
    // so a refill only starts once cursor has reached limit, and then nothing is pending.
    unsigned char* data = buffer.get() + putBackReserve;
    const std::size_t got = readFromFile(data, bufferSize);
    cursor = data;
    limit = data + got;
    if (got == 0) {
        reachedEnd = true;
        return -1;
    }
    return *cursor;
}

void InStream::putBackSlow(int c) {
    if (!hasFile()) return;
    if (cursor == nullptr) resetReader();
    if (cursor > buffer.get()) {
        *--cursor = static_cast<unsigned char>(c);
        reachedEnd = false;
        return;
    }
    quit(Fail, "InStream: too many bytes put back");
}

void InStream::failFileAccess(const char* action, int reason) {
    const std::string why = std::strerror(reason);
    quit(Fail, std::string("Can not ") + action + " file \"" + fileName + "\": " + why);
}

void InStream::closeFile() {
    // Standard output and error still carry the verdict after the streams are closed.
    if (isOpen && fileHandle != nullptr && fileHandle != stdout && fileHandle != stderr)
        std::fclose(fileHandle);
    // A closed handle is forgotten, so that no later reopen or read can reach it.
    if (isOpen) fileHandle = nullptr;
    isOpen = false;
    resetReader();
}

void InStream::skipWhitespace() {
    for (;;) {
        while (cursor != limit && isBlank(*cursor)) ++cursor;
        if (cursor != limit) return;
        const int c = refillAndPeek();
        if (c < 0 || !isBlank(c)) return;
    }
}

bool InStream::atFileEndSlow() {
    if (!hasFile()) return true;
    if (cursor == limit && refillAndPeek() < 0) return true;
    if (*cursor != endOfFileMark) return false;
    ++cursor;
    return true;
}

bool InStream::atFileEndAfterBlanksSlow() {
    if (!hasFile()) return true;
    skipWhitespace();
    return atFileEndSlow();
}
