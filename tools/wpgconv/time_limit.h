// The time one conversion may take (--timeout S of `wpgconv convert FILE OUT`): when it is up the
// process ends at once, with one line on standard error and exit status 1, and the temporary file
// of OUT is removed, so that OUT stays as it was. A batch keeps its own clock for each worker.
#pragma once

#include <string>

namespace wpgconv {

// Starts the clock; line is what standard error then gets (without its newline).
void StartTimeLimit(double seconds, const std::string &line);
// Stops it.
void StopTimeLimit();

}  // namespace wpgconv
