// What the four solutions share around their arithmetic: the problem's limits, the start-up
// that moves the standard streams onto the problem's files, the reading of one value and the
// writing of one result line. The range checks are not here: each program makes its own, so
// that its assertion reports name its own source.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

constexpr char problem_name[] = "orvels";
constexpr int kmax = 1000;
constexpr int amax = 1000;

// Judges of the ICPC package format give a submission its test on standard input and take its
// output from standard output: the package's submissions are these programs built with
// ORVELS_STANDARD_STREAMS defined, which leaves the standard streams where they are.
#ifdef ORVELS_STANDARD_STREAMS
constexpr bool keepStandardStreams = true;
#else
constexpr bool keepStandardStreams = false;
#endif

// Standard input on orvels.in, standard output on orvels.out (created or truncated). The
// standard stream objects stay synchronised with stdio, so they serve the reopened files. A
// file that cannot be opened leaves its stdio stream closed; the stream object is detached
// from it then, so that nothing reads or writes a closed stream: reading it fails and the
// results cannot be written, which the exit status reports.
inline void openProblemFiles() {
    const std::string name = problem_name;
    if (keepStandardStreams || name.empty()) {
        return;
    }
    if (std::freopen((name + ".in").c_str(), "rt", stdin) == nullptr) {
        std::cin.rdbuf(nullptr);
    }
    if (std::freopen((name + ".out").c_str(), "wt", stdout) == nullptr) {
        std::cout.rdbuf(nullptr);
    }
}

// The next integer of the test. Whatever cannot be read -- no input file, a token that is not
// an integer or out of int range, the end of the input -- comes back as -1, a value every range
// check refuses: a failed read fails the check of the value being read, and no variable is
// ever left without a value.
inline int readValue() {
    int value = 0;
    if (std::cin >> value) {
        return value;
    }
    return -1;
}

// One result line: the value, a newline, a flush.
template <typename Number>
void writeLine(const Number& value) {
    std::cout << value << '\n' << std::flush;
}

// The exit status once the results are written: 0 only if they all reached the file.
inline int finish() { return std::cout ? EXIT_SUCCESS : EXIT_FAILURE; }
