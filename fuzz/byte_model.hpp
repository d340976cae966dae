// The contract of InStream's byte and line layer as a plain model: bytes, a position and a stack
// of put-back bytes. The fuzz targets run every operation on a stream and on this model and
// demand the same answers.
#ifndef VORPLEX_FUZZ_BYTE_MODEL_HPP
#define VORPLEX_FUZZ_BYTE_MODEL_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace fuzz_support {

constexpr int endOfFile = -1;
constexpr int endOfFileMark = 26;

inline bool isBlank(int c) { return c == 9 || c == 10 || c == 13 || c == 32; }

struct ModelStream {
    const std::string* file = nullptr;  // shared, so that a probe copy is cheap
    std::size_t position = 0;
    std::vector<int> putBack;
    bool strict = false;

    int take() {
        if (!putBack.empty()) {
            const int c = putBack.back();
            putBack.pop_back();
            return c;
        }
        if (position < file->size()) return static_cast<unsigned char>((*file)[position++]);
        return endOfFile;
    }
    void unread(int c) {
        if (c != endOfFile) putBack.push_back(c);
    }
    int peek() {
        const int c = take();
        unread(c);
        return c;
    }
    void skipWhitespace() {
        int c = take();
        while (isBlank(c)) c = take();
        unread(c);
    }
    bool atFileEnd() {
        const int c = take();
        if (c == endOfFile || c == endOfFileMark) return true;
        unread(c);
        return false;
    }
    bool atFileEndAfterBlanks() {
        skipWhitespace();
        return atFileEnd();
    }
    bool atLineEnd() {
        const int c = take();
        if (strict) {
            if (c == 10) return true;
            unread(c);
            return false;
        }
        if (c == endOfFile || c == endOfFileMark || c == 10) return true;
        if (c == 13) {
            const int d = take();
            if (d == 10) return true;
            unread(d);
            unread(c);
            return false;
        }
        unread(c);
        return false;
    }
    bool atLineEndAfterSpaces() {
        int c = take();
        while (c == 32 || c == 9) c = take();
        unread(c);
        return atLineEnd();
    }
    // The line's bytes; the terminator is left unread.
    std::string lineBody() {
        std::string line;
        for (;;) {
            const int c = take();
            if (c == endOfFile) return line;
            if (c == 10 || c == 13 || c == endOfFileMark) {
                unread(c);
                return line;
            }
            line.push_back(static_cast<char>(c));
        }
    }
    // Non-strict readLine: the line end is consumed, and so is a lone CR after the line.
    std::string readLine() {
        std::string line = lineBody();
        if (!atLineEnd() && peek() == 13) take();
        return line;
    }
};

}  // namespace fuzz_support

#endif  // VORPLEX_FUZZ_BYTE_MODEL_HPP
