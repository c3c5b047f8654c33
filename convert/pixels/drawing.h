// What the converter draws through Cairo, reached through one table: the PNG of a vector picture
// (convert/raster/png_sink.h) and the faces' glyph outlines (convert/pixels/glyph_outline.h), which
// the SVG and PDF writers take. Cairo and its font and X libraries are many and take milliseconds to
// load, and info and trace never draw: wpgconv loads the table from its drawing library
// (libvswpgdraw.so, convert/raster/) at the first conversion that draws; the tests, the fuzzers and
// the benchmarks link it in. Which way a program goes is the library it links:
// vswpg_drawing_loaded, vswpg_drawing_linked or vswpg_drawing_none (a build without Cairo, the
// browser's page).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/model/picture.h"
#include "convert/model/picture_sink.h"
#include "convert/pixels/font_metrics.h"

namespace vswpgconv {

class OutputSink;

struct DrawingTable {
    // The PNG of page options.page of a vector picture, into out.
    std::unique_ptr<PictureSink> (*newPngSink)(const RenderOptions &options, OutputSink &out);
    // As GlyphIndices and GlyphOutline of glyph_outline.h.
    bool (*glyphIndices)(Face face, std::string_view latin1, std::vector<unsigned long> &indices);
    std::vector<Segment> (*glyphOutline)(Face face, unsigned long index);
    // Hands back what Cairo and fontconfig keep for the process.
    void (*releaseCaches)();
    // The estimate of that PNG's drawing alone, read before it is drawn (NewPngWorkCheck).
    std::unique_ptr<PictureSink> (*newPngWorkCheck)(const RenderOptions &options);
};

// The drawing, loaded at the first call where it is a library of its own; null when this build
// draws nothing or the library cannot be loaded (DrawingMissing says why).
const DrawingTable *Drawing();
std::string DrawingMissing();

// Hands back the caches of the drawing, if it was loaded (a program that never drew loads nothing
// for this).
void ReleaseDrawingCaches();

}  // namespace vswpgconv
