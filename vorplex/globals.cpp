// Every global of the library, defined here in start-up order: C++ fixes the order of dynamic
// initialisation only within one translation unit.
#include <vorplex>

#include "internal.hpp"

// 1. Outcome words of the XML result file; entry 4 is unused (extra output reports as a
//    presentation error) and entry 5 serves every partially-correct verdict.
const char* const outcomeNames[6] = {
    "accepted", "wrong-answer",       "presentation-error",
    "fail",     "presentation-error", "partially-correct",
};

// 2. The three streams, unbound: no file, empty name, Input mode, flags clear.
InStream inputStream;
InStream outputStream;
InStream answerStream;

// 3. The result file: none.
std::string resultFile;
bool xmlResult = false;

// 4. The checker's default name.
std::string checkerTitle = "untitled checker";

// 5. The random source with its default state (the full 64-bit value; only the low 48 bits
//    ever reach an output).
random_t rnd = {random_t::defaultState};

// 6. The interactor's file for the checker: none until registerInteraction opens it.
std::FILE* outputForChecker = nullptr;
std::string vorplex_internal::outputForCheckerName;

// Set by startTest; constant-initialised, so it is false before any dynamic initialisation.
bool vorplex_internal::standardOutputIsTestFile = false;

// Set by registerInteraction, as constant-initialised.
bool vorplex_internal::standardOutputIsSubmission = false;

// Printed by --help, in this order.
const char* const changeNotes[20] = {
    "Verdicts end the run in one place: console line, result file, closed streams, exit code.",
    "Result files in plain text or XML (-appes), with every message byte escaped or kept as is.",
    "Colours only on a terminal: files and pipes receive exactly the verdict text.",
    "Messages are formatted into a bounded buffer and never used as a format again.",
    "A result file that cannot be written is reported on the console with exit code 3.",
    "Streams read through their own buffer with 16 bytes of put-back and no system call per byte.",
    "White space is exactly tab, line feed, carriage return and space.",
    "The byte 26 ends a file in the end tests, in line reading and at the start of a token.",
    "Strict mode for validators: nothing is skipped and a line must end with the platform's line end.",
    "Integers are read in canonical decimal form only: no plus sign, no leading zeros, no -0.",
    "64-bit integers are checked for wrap-around, 32-bit ones for their range, with the token quoted.",
    "Reals are accepted exactly as the C library's %lf reads them, and faster.",
    "Range checks name the parameter and print the values as the output stream would.",
    "withinPrecision and precisionError compare reals by absolute or relative error.",
    "Patterns such as [a-z]{1,10} or (yes|no) check lines and tokens in linear time.",
    "Patterns generate random strings from the seeded source, the same for the same seed.",
    "Long lines and tokens are abbreviated in messages to their first 30 and last 31 bytes.",
    "registerGen seeds the 48-bit generator from the whole command line; rand and srand are barred.",
    "registerValidation reads standard input strictly; startTest sends output to a numbered file.",
    "Checkers register with registerCheckerArgs or registerCheckerFiles and print --help.",
};
