// Seeding of the random source and the guards that keep the standard generator out of programs
// built on the library. The step and the bounded draws are inline in the header, so that a
// generator's inner loop compiles to a few integer operations.
#include <vorplex>

namespace {

constexpr std::uint64_t defaultState = 0x363296344BF00A53ULL;
constexpr std::uint64_t multiplier = 0x5DEECE66DULL;
constexpr std::uint64_t addend = 0xBULL;
constexpr std::uint64_t argumentAddend = 0x88A12C38ULL;
constexpr std::uint64_t stateMask = 0xFFFFFFFFFFFFULL;

// A byte as a signed char widened to 32 bits and read back unsigned: bytes 0x80 to 0xFF carry the
// sign bits 0xFFFFFF00 into the seed. Spelled out on the unsigned byte, so that the result is the
// same whatever the signedness of char on the platform.
std::uint64_t seedValueOf(char byte) {
    const std::uint32_t value = static_cast<unsigned char>(byte);
    return value < 0x80u ? value : value + 0xFFFFFF00u;
}

}  // namespace

void random_t::failNonPositive() { reportFailure("random_t::next(int n): n must be positive"); }

void registerGen(int argc, char* argv[]) {
    std::uint64_t state = defaultState;
    for (int i = 1; i < argc; ++i) {
        for (const char* byte = argv[i]; *byte != '\0'; ++byte) {
            state = state * (seedValueOf(*byte) * multiplier) + addend;
        }
        // Applied to an empty argument too, so "" and no argument seed differently.
        state += argumentAddend;
    }
    rnd.state = state & stateMask;
}

void forbiddenSrand(unsigned int) {
    quitf(Fail, "%s", "Don't use srand(), you should use 'registerGen(argc, argv);' to initialize generator seed");
}

int forbiddenRand() { quitf(Fail, "%s", "Don't use rand(), use rnd.next()"); }
