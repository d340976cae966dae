// The two protocols a checker or validator can speak to its judge, as tables of the one verdict
// path: the library's own (exit codes 0-3 and n, an optional result file) and the ICPC problem
// package format's (exit 42 accepted, 43 rejected, messages in feedback_dir/judgemessage.txt).
// The program picks one when it is built (VORPLEX_PROTOCOL_ICPC, see the public header); the
// registrations tell which kind of program is running; the verdict path asks here for the exit
// code and the feedback files.
#ifndef VORPLEX_PROTOCOL_HPP
#define VORPLEX_PROTOCOL_HPP

#include <string>

#include <vorplex>

namespace vorplex_protocol {

// Which registration ran; the ICPC format gives checkers and validators different codes, and
// an interactor the checker's.
enum class Role { Unregistered, Checker, Validator, Interactor };

bool speaksIcpc();
void setRole(Role role);
// Whether registerInteraction ran: standard output then leads to the submission.
bool isInteractor();

// The exit code of a verdict that is not negative.
int exitCode(Verdict verdict);

// The feedback directory of an ICPC checker; none (empty) until the checker registers, and
// after a write into it has failed.
void setFeedbackDirectory(const std::string& directory);
bool hasFeedbackDirectory();
void forgetFeedbackDirectory();

// Writes judgemessage.txt (the console line: prefix and message, escaped) and, for a partially
// correct verdict, score.txt. The empty string on success, else the Fail message to report.
std::string writeFeedback(Verdict verdict, const std::string& prefix, const std::string& message);

// The bytes as readable text: valid UTF-8 printable characters as they are, a backslash doubled,
// and every control byte (0-31, 127) and byte of an invalid UTF-8 sequence as \xNN.
std::string readableText(const std::string& bytes);

}  // namespace vorplex_protocol

#endif  // VORPLEX_PROTOCOL_HPP
