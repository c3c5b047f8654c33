// The drawing's one entry point, the table that the drawing library exports and that a program
// linking the drawing takes at once (convert/pixels/drawing.h).
#include "convert/raster/drawing_table.h"

#include "convert/raster/glyph_faces.h"
#include "convert/raster/png_sink.h"

extern "C" const vswpgconv::DrawingTable *VswpgDrawingTable() {
    static const vswpgconv::DrawingTable table = {&vswpgconv::NewPngSink, &vswpgconv::CairoGlyphIndices,
                                                  &vswpgconv::CairoGlyphOutline, &vswpgconv::ReleaseCairoState,
                                                  &vswpgconv::NewPngWorkCheck};
    return &table;
}
