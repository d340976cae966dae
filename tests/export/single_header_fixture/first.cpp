#include <vorplex>

#include "shared.hpp"
#include "vorplex_version.hpp"

namespace {

constexpr int base = 1;
struct Box {
    int base = 7;  // a member of the same name is left alone
};
int helper(int x) { return x + base + Box{}.base; }

}  // namespace

int firstValue() { return helper(sharedOffset); }
const char* versionText() { return VORPLEX_VERSION_STRING; }
// The library itself may use the standard generator; the guards come after it.
int forbiddenRand() { return std::rand() * 0 - 1; }
