// The faces' glyphs as outlines, for writers that draw text as shapes: the PDF (every text, so that
// every viewer shows the same faces without fonts in the file), and the SVG for text too large for
// renderers to draw as glyphs. They come from Cairo's font engine over fontconfig, through the
// drawing table (convert/pixels/drawing.h); a build without Cairo has none (GlyphIndices is false,
// and CairoAvailable says so).
#pragma once

#include <string_view>
#include <vector>

#include "convert/model/picture.h"
#include "convert/pixels/font_metrics.h"

namespace vswpgconv {

// Whether this program can draw through Cairo: its glyph outlines here, and the PNG of vector
// pictures (convert/raster/png_sink.h). Loads the drawing where it is a library of its own.
bool CairoAvailable();

// Hands back the caches Cairo and its font configuration keep for the process, if it drew. Call
// once when no more drawing follows (the end of a program, of a test); drawing afterwards starts
// them anew.
void ReleaseCairoCaches();

// The glyph index of each character of a Latin-1 text in face, and a glyph's outline at
// kGlyphLayoutSize pixels to the em, unhinted, its origin at 0, 0 and y down. False (and no
// outline) without Cairo.
constexpr double kGlyphLayoutSize = 1000;
bool GlyphIndices(Face face, std::string_view latin1, std::vector<unsigned long> &indices);
std::vector<Segment> GlyphOutline(Face face, unsigned long index);

}  // namespace vswpgconv
