/*
 * Forwards glyph queries through the drawing table, asked for at each query, and turns a null
 * table into false or an empty outline.
 */
#include "convert/pixels/glyph_outline.h"

#include "convert/pixels/drawing.h"

namespace vswpgconv {

bool CairoAvailable() { return Drawing() != nullptr; }

void ReleaseCairoCaches() { ReleaseDrawingCaches(); }

bool GlyphIndices(Face face, std::string_view latin1, std::vector<unsigned long> &indices) {
    // Cleared before the lookup, so that without a table no indices of an earlier text remain.
    indices.clear();
    const DrawingTable *drawing = Drawing();
    return drawing != nullptr && drawing->glyphIndices(face, latin1, indices);
}

std::vector<Segment> GlyphOutline(Face face, unsigned long index) {
    const DrawingTable *drawing = Drawing();
    return drawing != nullptr ? drawing->glyphOutline(face, index) : std::vector<Segment>{};
}

}  // namespace vswpgconv
