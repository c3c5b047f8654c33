// Runs a program (no shell) and collects its exit status, standard output and standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wpgtest {

struct ProgramResult {
    int status = -1;  // the exit status; 128 + the signal when it was killed; -1 when not started
    std::string out;
    std::string err;
};

// Where the program's standard streams go and what bounds it runs under.
struct RunOptions {
    std::string stdinPath;    // empty: the test's own standard input
    std::string stdoutPath;   // empty: collected into ProgramResult::out
    uint64_t addressSpace = 0;  // RLIMIT_AS in bytes; 0: unchanged
};

// argv[0] is the program's path.
ProgramResult RunProgram(const std::vector<std::string> &argv);
ProgramResult RunProgram(const std::vector<std::string> &argv, const RunOptions &options);

// This build's wpgconv with args (VSWPG_WPGCONV, which the tests are given where wpgconv is
// built; an empty path, which does not start, elsewhere). Static: each test program has its own.
#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif
[[maybe_unused]] static ProgramResult Wpgconv(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {VSWPG_WPGCONV};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

}  // namespace wpgtest
