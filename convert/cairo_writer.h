// PNG and PDF output of the picture model through Cairo. A build without Cairo keeps these
// functions; they then refuse with a one-line reason and CairoAvailable() says false.
//
// The drawing follows the conventions at the top of picture.h: y flipped, the frame filled with the
// picture's background colour and clipping what lies outside it, items in the order they came.
// A PDF holds every page of a vector picture (or the one asked for); a PNG holds one page.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/font_metrics.h"
#include "convert/interpreter.h"
#include "convert/output_sink.h"
#include "convert/picture.h"

namespace vswpghost {

// Bounds of a PNG raster: Cairo's widest image side, and the pixels the converter rasterises at
// most (the size of the bitmap sections it accepts, too).
constexpr uint32_t kMaxRasterSide = 32767;
constexpr uint64_t kMaxRasterPixels = 100000000;

bool CairoAvailable();

// Hands back the caches Cairo and its font configuration keep for the process. Call once when no
// more drawing follows (the end of a program, of a test); drawing afterwards starts them anew.
void ReleaseCairoCaches();

// The raster size of a PNG of the picture at the scale: each side rounded, at least 1.
struct RasterSize {
    uint64_t width = 0;
    uint64_t height = 0;
};
RasterSize PngSize(const Picture &picture, double scale);

// The drawing a PNG of the picture costs, estimated from the areas its items cover, the rows
// their edges cross and the crossings a fill may hold, in nanoseconds of Cairo's image backend on a
// current machine (a release build). Strokes of long outlines are drawn in pieces to keep their
// crossings few.
double PngWork(const Picture &picture, const RenderOptions &options);

// The part of that estimate one item (of window) costs on a raster of size, and one bitmap of the
// picture: every pixel of its box, however few pixels the bitmap has.
double ItemWork(const VectorPicture &window, const Item &item, const RasterSize &size);
double PlacedBitmapWork(const VectorPicture &frame, const PlacedBitmap &bitmap, const RasterSize &size);

// The bound of that estimate grows with what the user gives and asks for: three seconds of drawing,
// and a microsecond more for each byte of the file and 50 ns for each pixel of the PNG. An honest
// picture stays below it however big; a hostile one of many large items, dashes or crossing edges
// meets it within seconds. SVG and PDF are not bounded by it: they do not rasterise.
constexpr double kMaxPngWork = 3e9;
constexpr double kPngWorkPerInputByte = 1000;
constexpr double kPngWorkPerPixel = 50;
double PngWorkBound(const RenderOptions &options, const RasterSize &size);

// Whether a PNG of the picture fits the raster bounds and the work bound; false with a one-line
// reason in error.
bool PngFits(const Picture &picture, const RenderOptions &options, std::string &error);

// False with a one-line reason in error when the picture cannot be drawn (no Cairo, a raster above
// the bounds, a page that does not exist, a Cairo failure).
bool WritePng(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error);
bool WritePdf(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error);

// The faces' glyphs for writers that draw text as shapes (PDF, and text too large for glyphs):
// the glyph index of each character of a Latin-1 text in face, and a glyph's outline at
// kGlyphLayoutSize pixels to the em, unhinted, its origin at 0, 0 and y down. False (and no
// outline) without Cairo.
constexpr double kGlyphLayoutSize = 1000;
bool GlyphIndices(vswpgconv::Face face, std::string_view latin1, std::vector<unsigned long> &indices);
std::vector<Segment> GlyphOutline(vswpgconv::Face face, unsigned long index);

// The PNG of page options.page of a vector picture, drawn as the interpreter passes the items on,
// in horizontal bands, a thread each, and encoded into out by the PNG encoder. Null in a build
// without Cairo.
std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &options, vswpgconv::OutputSink &out);

}  // namespace vswpghost
