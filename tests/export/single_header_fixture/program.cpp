/*
 * Prints 108 and 2300, the version text and rand()'s result.
 */
#include <cstdio>

#include <vorplex>

int main() {
    std::printf("%d %d %s %d\n", firstValue(), secondValue(), versionText(), rand());
    return 0;
}
