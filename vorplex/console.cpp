// The console layer: a text attribute of the verdict and help colours becomes an ANSI SGR
// sequence, written only when standard output is a terminal.
#include <cstdio>
#include <unistd.h>

#include "internal.hpp"

namespace {

// Attribute bits: blue 0x1, green 0x2, red 0x4, intensity 0x8; ANSI numbers red 1, green 2, blue 4.
int ansiColourOf(std::uint16_t attribute) {
    return ((attribute & 0x4) ? 1 : 0) | ((attribute & 0x2) ? 2 : 0) | ((attribute & 0x1) ? 4 : 0);
}

}  // namespace

void vorplex_internal::consoleAttribute(std::uint16_t attribute) {
    std::FILE* const out = console();
    if (isatty(fileno(out)) == 0) return;
    if ((attribute & 0x0F) == normalAttribute) {
        std::fputs("\033[0m", out);
        return;
    }
    const int base = (attribute & 0x8) ? 90 : 30;
    std::fprintf(out, "\033[%dm", base + ansiColourOf(attribute));
}
