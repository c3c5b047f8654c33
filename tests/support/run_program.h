// Runs a program (no shell) and collects its exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace wpgtest {

struct ProgramResult {
    int status = -1;  // the exit status; 128 + the signal when it was killed; -1 when not started
    std::string out;
    std::string err;
};

// argv[0] is the program's path.
ProgramResult RunProgram(const std::vector<std::string> &argv);

}  // namespace wpgtest
