// `wpgconv info FILE...`: each file described in turn by the one-file form, as `identify *` would,
// a blank line between the text blocks (JSON Lines need none).
#pragma once

#include <string>
#include <vector>

#include "driver.h"

namespace wpgconv {

// Runs describe once for each file of parsed, with parsed's options; a file that fails is reported
// by describe and the next one follows. The worst exit status, or the first usage error's at once.
int EachFile(const ParsedArgs &parsed, int (*describe)(const std::vector<std::string> &args));

}  // namespace wpgconv
