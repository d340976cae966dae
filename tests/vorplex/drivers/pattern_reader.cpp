// A validator that reads standard input strictly against the pattern of its second argument:
//   line <pattern> [<name>]    every line up to the end of the input
//   token <pattern> [<name>]   one token, then the line end and the end of the input
// Writes nothing and exits with 0 when the input fits; otherwise the library reports on standard
// output ("FAIL ... (stdin)") and the exit code is 3.
#include <vorplex>

#include <cstring>
#include <string>

int main(int argc, char* argv[]) {
    if (argc < 3) return 2;
    registerValidation();
    // Tokens take the pattern as a string, lines as the C string a validator writes.
    const std::string name = argc > 3 ? argv[3] : "";
    if (std::strcmp(argv[1], "token") == 0) {
        inputStream.scanToken(std::string(argv[2]), name);
        inputStream.expectLineEnd();
    } else {
        while (!inputStream.atFileEnd()) inputStream.readLine(argv[2], name);
    }
    inputStream.expectFileEnd();
    return 0;
}
