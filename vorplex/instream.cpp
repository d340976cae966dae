// The byte layer of InStream: the stream's own buffer over the platform's file, put-back into
// the reserve in front of the data, the end-of-file tests and closing.
#include <vorplex>

#include "internal.hpp"

using vorplex_internal::endOfFileMark;
using vorplex_internal::isBlank;

InStream::InStream() = default;

void InStream::resetReader() {
    if (!buffer) buffer.reset(new unsigned char[putBackReserve + bufferSize]);
    cursor = limit = buffer.get() + putBackReserve;
    reachedEnd = false;
}

int InStream::refillAndPeek() {
    if (!hasFile() || reachedEnd) return -1;
    if (!buffer) resetReader();
    // Bytes that were pushed back in front of the data stay readable: they sit below cursor,
    // so a refill only starts once cursor has reached limit, and then nothing is pending.
    unsigned char* data = buffer.get() + putBackReserve;
    const std::size_t got = std::fread(data, 1, bufferSize, fileHandle);
    cursor = data;
    limit = data + got;
    if (got == 0) {
        reachedEnd = true;
        return -1;
    }
    return *cursor;
}

void InStream::putBackSlow(int c) {
    if (!buffer) resetReader();
    if (cursor > buffer.get()) {
        *--cursor = static_cast<unsigned char>(c);
        reachedEnd = false;
        return;
    }
    quit(Fail, "InStream: too many bytes put back");
}

void InStream::closeFile() {
    if (isOpen && fileHandle != nullptr) std::fclose(fileHandle);
    isOpen = false;
}

void InStream::skipWhitespace() {
    for (;;) {
        while (cursor != limit && isBlank(*cursor)) ++cursor;
        if (cursor != limit) return;
        const int c = refillAndPeek();
        if (c < 0 || !isBlank(c)) return;
    }
}

bool InStream::atFileEnd() {
    if (!hasFile()) return true;
    if (reachedEnd && cursor == limit) return true;
    const int c = takeChar();
    if (c < 0 || c == endOfFileMark) return true;
    putBackChar(c);
    return false;
}

bool InStream::atFileEndAfterBlanks() {
    if (!hasFile()) return true;
    skipWhitespace();
    return atFileEnd();
}
