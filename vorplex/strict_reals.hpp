// The plain decimal form that the strict real readers accept, as a pure test on the token.
#ifndef VORPLEX_STRICT_REALS_HPP
#define VORPLEX_STRICT_REALS_HPP

#include <cstddef>

namespace vorplex_strict {

// Whether the bytes are -?(0|[1-9][0-9]*)(\.[0-9]{minAfterPoint,maxAfterPoint})?, the point
// present exactly when digits follow it, and not a negative zero such as -0 or -0.00.
bool isStrictDecimal(const char* token, std::size_t length, int minAfterPoint, int maxAfterPoint);

}  // namespace vorplex_strict

#endif  // VORPLEX_STRICT_REALS_HPP
