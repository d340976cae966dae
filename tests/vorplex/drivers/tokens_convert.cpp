// tokens_convert <long|double> <input|output|answer> <file> <token>...
//
// Calls stringToLongLong or stringToDouble directly, as a checker does on a token it has taken
// apart itself, with the named stream as the one that reports a refusal. The stream is bound to
// <file> in its own mode (the file is created empty first, so every stream opens alike). Each
// token's value is written on its own line as it is converted: integers in decimal, reals with
// %.17g. A refusal ends the run through the stream's verdict, so the lines before it show which
// tokens passed.
// Exit code 0 when every token converts; otherwise the verdict's code. 1 for a bad command line.
#include <vorplex>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc < 4) return 1;
    const bool integer = std::strcmp(argv[1], "long") == 0;
    const char* const streamName = argv[2];
    InStream& stream = std::strcmp(streamName, "input") == 0    ? inputStream
                       : std::strcmp(streamName, "answer") == 0 ? answerStream
                                                                : outputStream;
    const StreamMode mode = &stream == &inputStream ? Input : &stream == &answerStream ? Answer : Output;
    std::FILE* created = std::fopen(argv[3], "w");
    if (created == nullptr || std::fclose(created) != 0) return 1;
    stream.openFile(argv[3], mode);
    for (int k = 4; k < argc; ++k) {
        if (integer) {
            std::printf("%lld\n", stringToLongLong(stream, argv[k]));
        } else {
            std::printf("%.17g\n", stringToDouble(stream, argv[k]));
        }
        std::fflush(stdout);
    }
    return 0;
}
