// What the drivers and the in-process tables share: bytes written in a case's or a row's text
// and shown back in a driver's output.
#ifndef VORPLEX_TESTS_DRIVER_SUPPORT_HPP
#define VORPLEX_TESTS_DRIVER_SUPPORT_HPP

#include <cstdio>
#include <string>

namespace driver_support {

// The bytes a text stands for: \xHH is the byte HH, \n a line feed and \pN; N spaces; any
// other backslash is an ordinary byte.
inline std::string decodeEscapes(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '\\' && i + 1 < text.size();
        if (escape && text[i + 1] == 'x' && i + 3 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (escape && text[i + 1] == 'n') {
            bytes += '\n';
            ++i;
        } else if (escape && text[i + 1] == 'p' && text.find(';', i) != std::string::npos) {
            const std::size_t end = text.find(';', i);
            bytes.append(std::stoul(text.substr(i + 2, end - i - 2)), ' ');
            i = end;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The bytes as a driver shows them: 32 to 126 as they are (the backslash excepted), every
// other byte as \xHH.
inline std::string visible(const std::string& bytes) {
    std::string shown;
    for (const char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c >= 32 && c <= 126 && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace driver_support

#endif  // VORPLEX_TESTS_DRIVER_SUPPORT_HPP
