// A generator that answers questions about its own command line: registerGen(argc, argv), then
// each word of the environment variable QUERIES, in order, is one lookup whose result goes to
// standard output on its own line.
//   int:NAME long:NAME double:NAME string:NAME bool:NAME   opt<T>("NAME")
//   int:I long:I ...                                       opt<T>(I) when I is a number
//   has:NAME                                               hasOpt("NAME")
//   intOr:NAME:FALLBACK                                    opt<int>("NAME", FALLBACK)
// With UNREGISTERED=1 in the environment it skips registerGen. A refused option ends the run
// inside the library with "FAIL ..." and exit code 3, after the lines already printed.
#include <vorplex>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

bool isIndex(const std::string& key) {
    return !key.empty() && key.find_first_not_of("-0123456789") == std::string::npos;
}

template <typename T>
T lookUp(const std::string& key) {
    return isIndex(key) ? opt<T>(std::atoi(key.c_str())) : opt<T>(key);
}

}  // namespace

int main(int argc, char* argv[]) {
    const char* unregistered = std::getenv("UNREGISTERED");
    if (unregistered == nullptr || std::string(unregistered) != "1") registerGen(argc, argv);
    const char* queries = std::getenv("QUERIES");
    std::istringstream words(queries != nullptr ? queries : "");
    std::string word;
    while (words >> word) {
        const std::size_t colon = word.find(':');
        const std::string kind = word.substr(0, colon);
        const std::string key = colon == std::string::npos ? "" : word.substr(colon + 1);
        if (kind == "int") {
            std::printf("%s = %d\n", word.c_str(), lookUp<int>(key));
        } else if (kind == "long") {
            std::printf("%s = %lld\n", word.c_str(), lookUp<long long>(key));
        } else if (kind == "double") {
            std::printf("%s = %.17g\n", word.c_str(), lookUp<double>(key));
        } else if (kind == "string") {
            std::printf("%s = [%s]\n", word.c_str(), lookUp<std::string>(key).c_str());
        } else if (kind == "bool") {
            std::printf("%s = %s\n", word.c_str(), lookUp<bool>(key) ? "true" : "false");
        } else if (kind == "has") {
            std::printf("%s = %s\n", word.c_str(), hasOpt(key) ? "true" : "false");
        } else if (kind == "intOr") {
            const std::size_t second = key.find(':');
            std::printf("%s = %d\n", word.c_str(),
                        opt<int>(key.substr(0, second), std::atoi(key.c_str() + second + 1)));
        } else {
            std::printf("unknown query %s\n", word.c_str());
            return 1;
        }
    }
    return 0;
}
