// Compiles only if a user of the library can reach its internal headers, which it must not.
#include <vorplex>

#include "internal.hpp"

int main() { return 0; }
