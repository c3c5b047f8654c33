// A shape (convert/shape.h) as PDF content, in the output pixels the page's drawing is in: its
// path filled by its rule (f or f*, B or B* with the stroke), a gradient painted as a shading
// inside the path's clip, and the stroke with its width, dashes (d), caps (J) and joins (j); the
// mitre limit is PDF's own 10, as for every item. The whole lies between q and Q, so that the
// colours and line state the writer keeps for the next item stay in force.
#pragma once

#include <string>
#include <string_view>

#include "convert/pixels/pixel_space.h"

namespace vswpgconv {

// Appends the shape's content to out (nothing when it draws nothing). shading: the resource name
// of the shading its gradient paints ("/Sh0"), for a gradient fill.
void AppendPdfShape(std::string &out, const PixelShape &shape, std::string_view shading);

// The shading dictionary of a gradient fill, in the space AppendPdfShape paints it in: an axial
// shading between the gradient's ends in pixels, or a radial one about 0, 0 under the gradient's
// space; extended beyond both ends, its colours a function of the stops.
std::string PdfShading(const PixelPaint &paint);

}  // namespace vswpgconv
