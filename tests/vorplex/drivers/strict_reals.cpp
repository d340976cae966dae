// A validator of one line of reals in plain decimal form:
//   strict_reals MIN MAX MIN_AFTER_POINT MAX_AFTER_POINT [-name NAME] [-loose true] [-token TEXT]
// reads blank-separated reals with readStrictDouble until the line ends and prints each with 17
// significant digits. -loose true reads without strict mode; -token TEXT converts TEXT with
// stringToStrictDouble instead of reading. A refusal ends the run inside the library.
#include <vorplex>

#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
    registerValidation(argc, argv);
    const double min = opt<double>(1);
    const double max = opt<double>(2);
    const int minAfterPoint = opt<int>(3);
    const int maxAfterPoint = opt<int>(4);
    if (hasOpt("token")) {
        const std::string token = opt<std::string>("token");
        std::printf("%.17g\n",
                    stringToStrictDouble(inputStream, token.c_str(), minAfterPoint, maxAfterPoint));
        return 0;
    }
    inputStream.strictMode = !opt<bool>("loose", false);
    const std::string name = opt<std::string>("name", "");
    for (bool first = true; first || !inputStream.atLineEnd(); first = false) {
        if (!first) inputStream.expectSpace();
        std::printf("%.17g\n",
                    inputStream.readStrictDouble(min, max, minAfterPoint, maxAfterPoint, name));
    }
    return 0;
}
