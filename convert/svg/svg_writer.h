// SVG output of the picture model, with no library beyond the C++ standard one.
//
// A vector page becomes an SVG document whose user units are output pixels (convert/pixel_space.h):
// width and height are the picture in pixels at 96 per inch times the scale, and so is the view
// box. Each item becomes one element: line, rect, ellipse, polyline, polygon, path (arcs, chords,
// pies, Bézier curves, rotated shapes, degenerate boxes) or text (one text element a string, each
// character that draws at its origin, in a tspan after the first); hatched brushes are patterns of
// whole pixels in defs. Bitmaps, the picture's own and those a vector picture holds, are images of
// whole pixels, each a PNG in a data URI.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "convert/model/picture_sink.h"
#include "convert/model/picture.h"

namespace vswpgconv {

// Encodes a PNG of 8-bit RGB rows into out (rowRgb(y, buffer) fills 3 x width bytes for row y):
// how the SVG embeds the bitmaps of a vector picture. Returns why it failed, or nothing. Without
// one the SVG holds stored PNGs (convert/svg/stored_png.h).
using RowRgb = std::function<void(uint32_t y, uint8_t *rgb)>;
using EncodePng = std::function<std::string(std::ostream &out, uint32_t width, uint32_t height, const RowRgb &rowRgb)>;

// An SVG of page options.page (the first for 0), written into out as the interpreter passes the
// items on: nothing of the picture is kept but the frame. A page that turns out not to exist fails
// at the end (the caller throws away what was written).
std::unique_ptr<PictureSink> NewSvgSink(const RenderOptions &options, std::ostream &out, EncodePng encode = {});

// Text for XML character data and attribute values: & < > " ' as entities; bytes below 0x20
// (tab, newline and carriage return included) and 0x7F dropped; other bytes (UTF-8) kept.
std::string XmlEscape(std::string_view text);

}  // namespace vswpgconv
