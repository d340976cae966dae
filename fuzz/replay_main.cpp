// Replays fuzz inputs through a fuzz target without a fuzzer: every argument is a file or a
// folder of files, each file one input passed to LLVMFuzzerTestOneInput. It prints how many
// inputs it ran and exits with 0; a broken property or a sanitizer finding aborts the run
// inside the target, naming the input that was being replayed on standard error first.
// It never writes a file and never reads anything but the paths it is given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// Files in a stable order, so that a failure always names the same input first.
std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
    } else {
        inputs.push_back(path);
    }
    return inputs;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::filesystem::exists(argv[i])) {
            std::fprintf(stderr, "replay: no such input: %s\n", argv[i]);
            return 1;
        }
        for (const auto& input : inputsOf(argv[i])) {
            std::fprintf(stderr, "replay: %s\n", input.string().c_str());
            const std::vector<std::uint8_t> bytes = readAll(input);
            // A copy on the heap of exactly the input's size, so that a read past its end is seen.
            std::vector<std::uint8_t> exact(bytes);
            LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
