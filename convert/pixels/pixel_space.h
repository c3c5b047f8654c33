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
#include <functional>
#include <string>
#include <vector>

#include "convert/pixels/dash_outline.h"
#include "convert/pixels/font_metrics.h"
#include "convert/pixels/hatch_tile.h"
#include "convert/model/picture.h"
#include "convert/model/shape.h"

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

// The output in whole pixels, decided once for every format: PixelSize rounded to the nearest
// whole pixel a side, at least 1. A frame is rarely a whole number of pixels (9,597 units at 1200
// an inch are 767.76 pixels), and a renderer that draws an SVG or a PDF page of a fractional size
// at a whole size rescales all of it: hairlines turn grey and straddle rows, dashes drift. So the
// PNG's raster, the SVG's width, height and viewBox and the PDF's page (these pixels times its
// points a pixel) are the same whole pixels, and FrameOf(picture, size) maps the drawing onto them
// alike in every writer: its corners on the output's corners, each axis stretched by less than
// half a pixel. The sides stay doubles, whole numbers however large (the writers bound them).
OutputSize WholePixelSize(const Picture &picture, double scale);

// The frame of a vector picture on its whole pixels.
inline PixelFrame WholePixelFrame(const Picture &picture, double scale) {
    const OutputSize size = WholePixelSize(picture, scale);
    return FrameOf(picture.vector, size.width, size.height);
}

// The pen's width in whole output pixels: at least 1, a hairline (width 0) exactly 1; 0 for the
// invisible pen, so that a shape drawn without an outline has its edges on pixel edges.
int PenPixels(const Pen &pen, const PixelFrame &frame);

// Dash pattern of a pen style in pixels (DashPattern times the pen's pixels); empty: solid.
std::vector<double> DashPixels(uint16_t penStyle, int penPixels);

// Where a dash pattern of whole pixels starts along a line of penPixels, as every writer's dash
// offset. A line of odd width lies on pixel centres (PixelOutline), so a pattern started at its end
// would put each dash's ends on centres too: a dot of a hairline would cover two half pixels, grey
// in every renderer, and each renderer greys them its own way. Started half a pixel early (the
// last half pixel of the pattern), the dashes along a row or a column begin and end on pixel edges
// and cover whole pixels. 0 for an even width (its lines lie on pixel edges) and for no dashes.
double DashOffset(const std::vector<double> &dashes, int penPixels);

// The dashes of a level-1 pen along an outline in pixels as filled outlines (dash_outline.h: butt
// ends, mitred joins), when the pen is wide enough for that; empty: stroke it.
Outline PenDashOutline(const Outline &outline, int penPixels, const std::vector<double> &dashes);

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

// The vertices of a polyline, point list or polygon that is not rotated, in output pixels snapped
// as PixelOutline snaps them, into points (its capacity kept from item to item), without an
// outline built first: for a writer of many long polylines. False, points untouched, for any
// other item.
bool StraightPolylinePixels(const VectorPicture &window, const Item &item, const PixelFrame &frame, int penPixels,
                            std::vector<PathPoint> &points);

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

// ---- bitmaps on a parallelogram (PlacedBitmap::skewed) ----

// A turned, mirrored or sheared bitmap is resampled once, like an upright one, into the whole
// pixels of its parallelogram's bounding box: each output pixel shows the grid pixel under its
// centre. Only the pixels whose centres fall on the grid (on a row of it that arrived) are drawn;
// they form one run a row, as the parallelogram is convex, and every writer draws the box 1:1
// within those runs (the PNG leaves the others transparent, SVG and PDF clip to the runs). Edges
// of whole pixels leave no renderer an edge of its own to smooth, so all of them show the same
// staircase the PNG does.
struct SkewedPixels {
    PixelBox box;  // the bounding box; its visible part is what is drawn
    // The grid position (columns, stored rows) of a point of the output: column = c0 + cx X + cy Y,
    // row = r0 + rx X + ry Y.
    double c0 = 0, cx = 0, cy = 0, r0 = 0, rx = 0, ry = 0;
    uint32_t columns = 0, rows = 0;  // of the grid; rows: those that arrived
    // The grid's first corner in output pixels, and the edges along its first row and down its
    // first column (the whole grid, every row).
    PathPoint corner, across, down;
    bool empty() const { return rows == 0 || columns == 0 || box.empty(); }
};
// Beyond this many pixels in the visible box a skewed bitmap is not resampled: SVG and PDF embed the
// bitmap itself under the parallelogram's matrix, and the renderer scales it.
constexpr uint64_t kLargestSkewedBox = 100000000;

// The placement of a skewed bitmap on an output of width x height pixels. Empty when nothing of it
// shows: a grid squashed into a line, no row arrived, or wholly outside the output.
SkewedPixels SkewPixels(const PlacedBitmap &placed, const PixelFrame &frame, double width, double height);

// The run of output row y that shows the grid, [x0, x1) within the visible part; x0 >= x1 when
// the row shows nothing.
struct PixelSpan {
    int64_t x0 = 0, x1 = 0;
};
PixelSpan SkewedSpan(const SkewedPixels &skew, int64_t y);

// The grid's colours for the pixels of row y's span, into rgb (3 bytes a pixel, the visible part's
// columns from box.vx0); the other pixels are left untouched. Returns the span.
PixelSpan SkewedRow(const BitmapPicture &bitmap, const SkewedPixels &skew, int64_t y, uint8_t *rgb);

// The first and the last rows (plus one) of the visible part whose spans are not empty.
PixelSpan SkewedRows(const SkewedPixels &skew);

// The spans of rows [y0, y1) as boxes [x0, x1) x [y0, y1), rows with the same span in one box, for
// a writer that clips to them.
struct SkewedRun {
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
void ForEachSkewedRun(const SkewedPixels &skew, int64_t y0, int64_t y1,
                      const std::function<void(const SkewedRun &run)> &run);

// ---- shapes (convert/shape.h) ----

// Points farther than this from the frame's corner are drawn at this distance: far beyond any
// output, and within what every rasteriser holds exactly (Cairo's fixed point reaches about 8
// million pixels, and a stroke reaches half its width beyond).
constexpr double kFarthestPixel = 1 << 22;

// A stroke's width in whole output pixels: at least 1, the thinnest line (width 0) exactly 1.
int StrokePixels(const Stroke &stroke, const PixelFrame &frame);

// A dash pattern finer than this many pixels (one dash and one gap) is drawn as a solid line: each
// renderer greys such a line in its own way, and it would cost a dash a pixel.
constexpr double kFinestDashPeriod = 2;

// The dash pattern of a stroke in pixels (picture units times the frame's k), an even count of
// lengths; empty (solid) for no dashes, a pattern finer than kFinestDashPeriod, or one with a
// negative or endless length. ShapePixels rounds the lengths of a pen of one or two pixels to whole
// pixels, so that its dashes, started by DashOffset, cover whole pixels.
std::vector<double> StrokeDashes(const Stroke &stroke, const PixelFrame &frame);

// A shape's fill in output pixels. A linear gradient under any affine map is still linear: its
// two ends are given in pixels. A radial one becomes an ellipse: the circle of `radius` about 0, 0
// mapped into pixels by `space` (scaled so that radius is its longest half-axis in pixels). Its
// stops are clamped to 0 to 1 and made non-decreasing. A gradient with no direction on the page
// (ends less than a millionth of a pixel apart, an ellipse squashed into a line, a space that maps
// the plane onto a line) is the colour of its last stop, as SVG has it; one stop is a colour, no
// stop no fill.
struct PixelPaint {
    PaintKind kind = PaintKind::None;
    Rgb color;                        // Solid
    std::vector<GradientStop> stops;  // Linear and Radial: at least two
    PathPoint from, to;               // Linear: in pixels
    double radius = 0;                // Radial: about 0, 0 in its own space,
    Affine space;                     //   which this maps into pixels
};
PixelPaint PaintPixels(const Paint &paint, const PixelFrame &frame);

struct PixelStroke {
    bool visible = false;
    Rgb color;
    int pixels = 0;
    std::vector<double> dashes;  // StrokeDashes; whole pixels for a hairline
    double dashOffset = 0;       // DashOffset
    // Not empty: the stroke is drawn as this outline, filled in its colour by the non-zero rule
    // (DashOutline), and not stroked.
    Outline dashOutline;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Round;
};

// A shape in output pixels, as every writer draws it. The outline is mapped into pixels, each point
// at most kFarthestPixel from the frame's corner; every sub-path begins with a Move (a segment
// without one starts a sub-path at its end, as after a Close one starts at the closed sub-path's
// start), and sub-paths of one point are left out. A stroked shape has the ends of its horizontal
// and vertical straight segments on the pixels its stroke covers, as a level-1 pen: on pixel
// centres for an odd width, on pixel edges for an even one; every other point is where it falls.
// Nothing is drawn (an empty outline) when a coordinate is not a number, or when the shape neither
// fills nor strokes.
struct PixelShape {
    Outline outline;
    FillRule rule = FillRule::EvenOdd;
    PixelPaint fill;
    PixelStroke stroke;
};
PixelShape ShapePixels(const Shape &shape, const PixelFrame &frame);

// A shape whose stroke is filled dashes is drawn as two: itself without the stroke (nothing to draw
// when it has no fill), then its dashes as a shape filled in the stroke's colour.
PixelShape WithoutStroke(const PixelShape &shape);
PixelShape DashesAsShape(const PixelShape &shape);

}  // namespace vswpgconv
