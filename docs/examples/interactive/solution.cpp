// Guess the number: a correct submission, by halving the range of candidates with each question.
#include <cstdio>

int main() {
    int low = 1;
    int high = 0;
    if (std::scanf("%d", &high) != 1) return 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        std::printf("? %d\n", middle);
        std::fflush(stdout);  // the interactor answers only what has reached it
        char reply[2];
        if (std::scanf("%1s", reply) != 1) return 1;
        if (reply[0] == '=') {
            low = high = middle;
        } else if (reply[0] == '<') {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    std::printf("! %d\n", low);
    return 0;
}
