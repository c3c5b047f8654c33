// --width W and --height H: a size in pixels the picture is fitted inside, its aspect kept, in
// place of a zoom (--scale, --dpi).
#pragma once

#include <string>

#include "convert/fit_size.h"
#include "driver.h"

namespace wpgconv {

// Sets box from --width and --height in parsed (either or both). False with a usage message for a
// value that is not a whole number of pixels from 1 to the widest PNG, or beside --scale or --dpi.
bool ParseFitBox(const ParsedArgs &parsed, vswpgconv::FitBox &box, std::string &error);

}  // namespace wpgconv
