// The drawing in output pixels: the one place where an item's place, pen, text and bitmap box are
// resolved into the pixels of the output, so that every writer (SVG, PNG, PDF) draws the same
// outlines from the same numbers.
//
// Every renderer draws a line that falls between pixels, or a glyph between pixel origins, in its
// own way: one smears a hairline over two pixels, another snaps it to one, a third rounds glyph
// positions. A drawing whose lines lie on pixel centres, whose pens are whole pixels wide, whose
// glyph origins are whole pixels and whose bitmaps fill whole pixels leaves them nothing to decide,
// and looks the same in all of them. The writers therefore work in output pixels (x to the right,
// y down, 0, 0 the frame's top-left corner): SVG user units, the PNG raster, and a PDF page under
// one matrix of 3/4 point a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/pixels/font_metrics.h"
#include "convert/pixels/hatch_tile.h"
#include "convert/model/picture.h"

namespace vswpgconv {

// WPG units to output pixels: X = (x - left) * kx, Y = (top - y) * ky.
struct PixelFrame {
    double left = 0, top = 0;
    double kx = 1, ky = 1;  // pixels per WPG unit
    PathPoint Map(PathPoint p) const { return {(p.x - left) * kx, (top - p.y) * ky}; }
    // Pixels per unit for lengths that have no direction (pen widths, text sizes, hatch spacing).
    double k() const { return kx > ky ? kx : ky; }
};

// The frame of a vector picture drawn widthPx x heightPx pixels.
PixelFrame FrameOf(const VectorPicture &picture, double widthPx, double heightPx);

// The pen's width in whole output pixels: at least 1, a hairline (width 0) exactly 1; 0 for the
// invisible pen, so that a shape drawn without an outline has its edges on pixel edges.
int PenPixels(const Pen &pen, const PixelFrame &frame);

// Dash pattern of a pen style in pixels (DashPattern times the pen's pixels); empty: solid.
std::vector<double> DashPixels(uint16_t penStyle, int penPixels);

// The hatch kind of a brush (a value beyond the six kinds: horizontal), and its tile of whole
// pixels, the tile's origin at the frame's top-left corner.
HatchKind HatchKindOf(uint16_t hatch);
HatchTile BrushTile(const Brush &brush, const PixelFrame &frame);

// The outline of a non-text item in output pixels, the rotation in force applied. Straight items
// that are not rotated (lines, rectangles, polylines, polygons, point lists) have their vertices
// snapped so that a pen of penPixels covers whole pixels: onto pixel centres (floor + 0.5) for an
// odd width, onto pixel edges (rounded) for an even one. The fill takes the same snapped outline,
// so that fill and outline meet in every renderer. snapped says whether that was done.
Outline PixelOutline(const VectorPicture &window, const Item &item, const PixelFrame &frame, int penPixels,
                     bool *snapped = nullptr);

// A text item placed in output pixels: draw each character i of latin1 in face at size pixels, its
// origin at (x, y) + rotate(angle) * (origins[i], baseline), angle counter-clockwise on the page.
// The anchor (x, y) is a whole pixel and the origins whole pixels from it, from the face's own
// advances (font_metrics.h): no renderer kerns or hints them differently. The alignment is in the
// first origin (centre: half the run's advance, rounded; right: all of it) and in baseline (top:
// the face's ascent below the anchor; bottom: its descent above; baseline: 0), rounded to a whole
// pixel like the origins.
struct TextPlacement {
    Face face = Face::Sans;
    double size = 0;   // the em, in pixels
    double x = 0, y = 0;
    double angle = 0;  // degrees
    double baseline = 0;
    std::string latin1;           // the characters drawn (the bytes that have a glyph)
    std::vector<double> origins;  // one a character, from the anchor
    Rgb color;
};
// False when the item draws no character.
bool PlaceText(const VectorPicture &window, const Item &item, const PixelFrame &frame, TextPlacement &text);

// Glyphs of at most this many pixels to the em are drawn as glyphs by every renderer; larger ones
// only as outlines (font rasterisers refuse glyphs some thousands of pixels high, and browsers cap
// the font size).
constexpr double kLargestGlyph = 2048;

// A bitmap's box snapped to whole output pixels, [x0, x1) x [y0, y1), and the part of it inside
// the output [0, width) x [0, height) that is drawn.
struct PixelBox {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the whole box
    int64_t vx0 = 0, vy0 = 0, vx1 = 0, vy1 = 0;  // its visible part
    bool empty() const { return vx1 <= vx0 || vy1 <= vy0; }
    uint64_t visiblePixels() const { return empty() ? 0 : uint64_t(vx1 - vx0) * uint64_t(vy1 - vy0); }
};
PixelBox SnapBox(double x0, double y0, double x1, double y1, double width, double height);

// Nearest-neighbour resampling of a bitmap into a box, done once by the converter so that no
// renderer smooths or picks other source pixels: output pixel i of the box shows the source pixel
// its centre falls in (NearestSource, the rule of every bitmap, convert/pixels/resample.h). Fills rgb (3 bytes a pixel, rows of the visible part) for visible row y (0 the
// top of the visible part); false when that source row never arrived (rgb untouched).
// scratch: a buffer the caller keeps from row to row.
bool ResampledRow(const BitmapPicture &bitmap, const PixelBox &box, int64_t y, uint8_t *rgb,
                  std::vector<uint8_t> &scratch);

}  // namespace vswpgconv
