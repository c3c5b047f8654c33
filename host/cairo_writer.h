// PNG and PDF output of the picture model through Cairo. A build without Cairo keeps these
// functions; they then refuse with a one-line reason and CairoAvailable() says false.
//
// The drawing follows the conventions at the top of picture.h: y flipped, the frame filled with the
// picture's background colour and clipping what lies outside it, items in the order they came.
// A PDF holds every page of a vector picture (or the one asked for); a PNG holds one page.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "host/picture.h"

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

// False with a one-line reason in error when the picture cannot be drawn (no Cairo, a raster above
// the bounds, a page that does not exist, a Cairo failure).
bool WritePng(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error);
bool WritePdf(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error);

}  // namespace vswpghost
