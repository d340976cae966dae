// A generator that draws as its arguments say, seeded by registerGen from no arguments: each
// argument is one operation, and every result goes to standard output on its own line (lists
// separated by blanks).
//   int:A:B            rnd.next(A, B) with int ends
//   long:A:B           rnd.next(A, B) with long long ends
//   unsigned:A:B       rnd.next(A, B) with unsigned long long ends
//   sized:A:B          rnd.next(A, B) with an int A and a size_t B, as in next(0, v.size() - 1)
//   real:A:B           rnd.next(A, B) with double ends, printed with 17 significant digits
//   perm:N             rnd.perm(N)
//   distinct:K:A:B     rnd.distinct(K, A, B)
//   any:V,V,...        rnd.any of the listed ints ("any:" is the empty list)
//   weighted:W,W,...   rnd.weighted of the listed long long weights
//   weightedReal:W,... rnd.weighted of the listed double weights
// A refused draw ends the run inside the library with "FAIL ..." and exit code 3, after the lines
// already printed.
#include <vorplex>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fields(const char* text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    parts.push_back(part);
    return parts;
}

long long whole(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

unsigned long long unsignedWhole(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 10);
}

double real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

template <typename T>
void printList(const std::vector<T>& values) {
    std::string line;
    for (const T& value : values) line += (line.empty() ? "" : " ") + std::to_string(value);
    std::printf("%s\n", line.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    registerGen(1, argv);
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::string> op = fields(argv[i], ':');
        const std::vector<std::string> list = op.size() > 1 && !op[1].empty()
                                                  ? fields(op[1].c_str(), ',')
                                                  : std::vector<std::string>{};
        if (op[0] == "int" && op.size() == 3) {
            std::printf("%d\n",
                        rnd.next(static_cast<int>(whole(op[1])), static_cast<int>(whole(op[2]))));
        } else if (op[0] == "unsigned" && op.size() == 3) {
            std::printf("%llu\n", rnd.next(unsignedWhole(op[1]), unsignedWhole(op[2])));
        } else if (op[0] == "sized" && op.size() == 3) {
            std::printf("%lld\n", rnd.next(static_cast<int>(whole(op[1])),
                                           static_cast<std::size_t>(unsignedWhole(op[2]))));
        } else if (op[0] == "long" && op.size() == 3) {
            std::printf("%lld\n", rnd.next(whole(op[1]), whole(op[2])));
        } else if (op[0] == "real" && op.size() == 3) {
            std::printf("%.17g\n", rnd.next(real(op[1]), real(op[2])));
        } else if (op[0] == "perm" && op.size() == 2) {
            printList(rnd.perm(static_cast<int>(whole(op[1]))));
        } else if (op[0] == "distinct" && op.size() == 4) {
            printList(rnd.distinct(static_cast<int>(whole(op[1])), whole(op[2]), whole(op[3])));
        } else if (op[0] == "any" && op.size() == 2) {
            std::vector<int> items;
            for (const std::string& item : list) items.push_back(static_cast<int>(whole(item)));
            std::printf("%d\n", rnd.any(items));
        } else if (op[0] == "weighted" && op.size() == 2) {
            std::vector<long long> weights;
            for (const std::string& item : list) weights.push_back(whole(item));
            std::printf("%zu\n", rnd.weighted(weights));
        } else if (op[0] == "weightedReal" && op.size() == 2) {
            std::vector<double> weights;
            for (const std::string& item : list) weights.push_back(real(item));
            std::printf("%zu\n", rnd.weighted(weights));
        } else {
            std::printf("unknown operation %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
