// --background COLOUR|none: what a vector picture is drawn on. By default it is the colour the
// picture's header names, as whoever made the picture saw it; none leaves the PNG transparent and
// the SVG and PDF without a ground, for clip art laid over something else.
#pragma once

#include <string>

#include "convert/model/picture.h"

namespace wpgconv {

// "none", "white", "black", "#RRGGBB" or "#RGB" (hex digits in any case) into backdrop. False with
// a usage message in error for anything else.
bool ParseBackdrop(const std::string &text, vswpgconv::Backdrop &backdrop, std::string &error);

}  // namespace wpgconv
