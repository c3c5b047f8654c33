// wpgconv convert -o DIR [options] FILE|FOLDER...: the batch form of convert.
#pragma once

#include <string>
#include <vector>

namespace wpgconv {

// Whether the arguments of convert ask for the batch form (they give -o or --output).
bool IsBatch(const std::vector<std::string> &args);

// The help of the batch form, which `wpgconv convert --help` shows after the one-file form's.
const char *BatchHelp();

// Runs the batch; returns the exit status.
int RunBatch(const std::vector<std::string> &args);

}  // namespace wpgconv
