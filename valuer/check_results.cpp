#include "check_results.hpp"

#include <exception>
#include <stdexcept>

#include "decimal.hpp"

namespace {

// One integer by the rules of fscanf's "%d": white space (line breaks included) is skipped, an
// optional sign, then at least one digit. The byte after the number is put back, so nothing past
// the last record is consumed. False when the input ends or the next byte cannot start a number.
bool readDecimal(std::FILE* input, std::int32_t& value) {
    int c = std::getc(input);
    while (c != EOF && valuer_decimal::isCSpace(c)) c = std::getc(input);
    valuer_decimal::SaturatingDecimal number;
    if (c == '+' || c == '-') {
        number.negative = c == '-';
        c = std::getc(input);
    }
    if (!valuer_decimal::isDigit(c)) {
        if (c != EOF) std::ungetc(c, input);
        return false;
    }
    for (; valuer_decimal::isDigit(c); c = std::getc(input)) number.addDigit(c);
    if (c != EOF) std::ungetc(c, input);
    value = number.value();
    return true;
}

// Reports the problem on its own line and leaves through the constructor's one failure path.
[[noreturn]] void failReading(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    throw std::runtime_error(line);
}

}  // namespace

CheckResults::CheckResults(std::FILE* input) {
    try {
        if (!readDecimal(input, resultCount) || resultCount <= 0) {
            failReading("invalid amount of tests");
        }
        // The bits grow with the records actually read rather than being sized up front, so a
        // huge announced count costs no memory until its records arrive.
        for (std::int32_t i = 0; i < resultCount; ++i) {
            std::int32_t status = 0;
            std::int32_t score = 0;
            std::int32_t time = 0;
            if (!readDecimal(input, status) || !readDecimal(input, score) ||
                !readDecimal(input, time)) {
                failReading("can`t read check result");
            }
            passedTests.push_back(status == 0);
        }
    } catch (const std::exception&) {
        // Records read before the failure are discarded too: a partial result scores nothing.
        resultCount = 0;
        passedTests.clear();
        passedTests.shrink_to_fit();
        std::fputs("! ejudge check result wasn`t read", stderr);
    }
}
