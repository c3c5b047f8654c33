// A shape (convert/shape.h) as SVG, in the output pixels the document's user units are: one path
// with its fill rule, fill, stroke, width, dashes, caps and joins (the mitre limit is the root
// element's, as for every item). A gradient goes before it, as a definition in user space:
// a linear one from end to end in pixels, a radial one about 0, 0 under a gradientTransform, both
// padded beyond their ends.
#pragma once

#include <cstdint>
#include <string>

#include "convert/pixels/pixel_space.h"

namespace vswpgconv {

// Appends the shape's elements to out (nothing when it draws nothing). gradients counts the
// document's gradients: each is named "gradient" and its number.
void AppendSvgShape(std::string &out, const PixelShape &shape, uint64_t &gradients);

}  // namespace vswpgconv
