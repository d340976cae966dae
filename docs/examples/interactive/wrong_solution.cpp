// Guess the number: a wrong submission. It reads "<" as "greater", so it searches the wrong half
// and ends with a wrong answer, or with too many questions.
#include <cstdio>

int main() {
    int low = 1;
    int high = 0;
    if (std::scanf("%d", &high) != 1) return 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        std::printf("? %d\n", middle);
        std::fflush(stdout);
        char reply[2];
        if (std::scanf("%1s", reply) != 1) return 1;
        if (reply[0] == '=') {
            low = high = middle;
        } else if (reply[0] == '>') {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    std::printf("! %d\n", low);
    return 0;
}
