// The conversions behind the number readers, shared by tokens.cpp and numbers.cpp. They take the
// token with its length, so that a zero byte inside a token is part of what is judged.
#ifndef VORPLEX_NUMBERS_HPP
#define VORPLEX_NUMBERS_HPP

#include <vorplex>

#include <cstddef>

namespace vorplex_numbers {

// Reports prefix + DQ + token + DQ + " found" as a presentation error on the stream.
[[noreturn]] void refuseToken(InStream& stream, const char* prefix, const char* token, std::size_t length);

// A canonical decimal 64-bit integer, by the one-pass rules with the wrap test from 19 bytes on.
long long parseInteger(InStream& stream, const char* token, std::size_t length);

// A real exactly as "%lf%s" reads it; token[length] must be a zero byte.
double parseReal(InStream& stream, const char* token, std::size_t length);

}  // namespace vorplex_numbers

#endif  // VORPLEX_NUMBERS_HPP
