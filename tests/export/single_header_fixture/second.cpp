/*
 * Computes 100 * 20 + 300 = 2300 through file-local names that first.cpp also defines.
 */
#include <vorplex>

#include "shared.hpp"

namespace {

constexpr int base = 20;
struct Box {
    int base = 300;
};
int helper(int x) { return x * base + Box{}.base; }

}  // namespace

int secondValue() { return helper(sharedOffset) + ::firstValue() * 0; }
