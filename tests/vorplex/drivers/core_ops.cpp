// Runs a script of stream and verdict operations given as its arguments (see core_ops.hpp) and
// prints each result on standard output as it comes.
//
// Reads only the files the script binds; writes standard output and, when the script names one,
// the result file. Ends with exit code 0 and the line "end" when the script runs out; a verdict
// operation or a reading error ends it earlier with that verdict's line and exit code instead.
// It never registers as a checker, so the streams keep whatever the script binds.
#include "core_ops.hpp"

int main(int argc, char* argv[]) {
    core_ops::Runner runner;
    runner.toStandardOutput = true;
    for (int i = 1; i < argc; ++i) runner.run(argv[i]);
    std::fputs("end\n", stdout);
    return 0;
}
