// The faces' glyphs from Cairo's font engine over fontconfig: what the drawing table gives the
// writers as glyph outlines (convert/pixels/glyph_outline.h says what they are).
#pragma once

#include <string_view>
#include <vector>

#include "convert/model/picture.h"
#include "convert/pixels/font_metrics.h"

namespace vswpgconv {

bool CairoGlyphIndices(Face face, std::string_view latin1, std::vector<unsigned long> &indices);
std::vector<Segment> CairoGlyphOutline(Face face, unsigned long index);

// Hands back the static data Cairo and fontconfig keep for the process.
void ReleaseCairoState();

}  // namespace vswpgconv
