// The drawing a PNG of a vector picture costs, estimated item by item before the item is drawn, and
// the bounds of that drawing: the raster's size and the work. SVG and PDF are not bounded by it:
// they do not rasterise.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/model/limits.h"
#include "convert/model/picture.h"

namespace vswpgconv {

// Segments stroked at once into a raster: the rasteriser's work grows with the square of the
// crossings within one stroke, so a long outline is stroked in pieces of this many.
constexpr size_t kStrokePiece = 256;

// The raster size of a PNG of the picture at the scale: each side rounded, at least 1.
struct RasterSize {
    uint64_t width = 0;
    uint64_t height = 0;
};
RasterSize PngSize(const Picture &picture, double scale);

// False with a one-line reason in error when the raster is above the bounds.
bool RasterFits(const RasterSize &size, const RenderOptions &options, std::string &error);

// The work of the drawing, in nanoseconds of Cairo's image backend on a current machine (a release
// build), estimated from the areas items cover, the rows their edges cross and the crossings a fill
// may hold: the background of a raster of size, one item (of window), one bitmap placed in frame
// (every pixel of its box, however few pixels the bitmap has).
// rows, when given, receives the rows of the raster the item may touch: a band of other rows need
// not be given it.
struct RowSpan {
    double top = -HUGE_VAL, bottom = HUGE_VAL;
    bool Meets(double first, double end) const { return bottom >= first && top <= end; }
};
double BackgroundWork(const RasterSize &size);
double ItemWork(const VectorPicture &window, const Item &item, const RasterSize &size, RowSpan *rows = nullptr);
double BitmapWork(const VectorPicture &frame, const PlacedBitmap &bitmap, const RasterSize &size);

// The bound of that estimate grows with what the user gives and asks for (kMaxPngWork and the
// work per input byte and per pixel, convert/model/limits.h), or is the one --max-work names. An honest picture stays below it
// however big; a hostile one of many large items, dashes or crossing edges meets it within seconds.
double PngWorkBound(const RenderOptions &options, const RasterSize &size);

// The one line of a drawing above its bound.
std::string TooComplex(double work, double bound);

// What an outline in output pixels gives the rasteriser to walk on a raster of width x height:
// its bounding box; its length, and the part of it within reach pixels of the raster (a stroke's
// half width: the part drawn); the rows the parts of its edges on the raster cross, for a fill and
// for a stroke reach wide; the segments that come within reach of it (only those can cross one another
// in the scan converter); and whether it is horizontal and vertical lines alone (the rasteriser's
// fast path). What lies outside the raster is clipped away at the cost of a segment or a dash.
// pairs bounds the pairs of its edges that cross: two straight edges cross at most once, in a row
// where both are, so no more than the sum over the rows of the pairs in each row (strokePairs: the
// same for edges reach wider); fillPairs and strokeFillPairs are those bounds for a fill and for
// a stroke in pieces of kStrokePiece, the square of the segments at most.
struct PathMeasure {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double length = 0, shown = 0;
    double rows = 0, strokeRows = 0;
    double segments = 0, near = 0;
    double fillPairs = 0, strokePairs = 0;
    bool rectilinear = true;
};
PathMeasure MeasurePath(const std::vector<Segment> &path, double reach, double width, double height);

// The rows a path of that measure touches when stroked reach wide with mitred joins (a miter
// reaches kMiterLimit times as far), a pixel more for the smoothing of its edges.
RowSpan RowsTouched(const PathMeasure &m, double reach);

// The share of the straight segment a-b that lies in the box [x0, x1] x [y0, y1].
double ShareInside(PathPoint a, PathPoint b, double x0, double y0, double x1, double y1);
// The rows of [0, height) that the span [low, high] crosses.
double RowsCrossed(double low, double high, double height);

// Where a segment ends, and about its length from a (a cubic's lies between its chord and its
// control net): what a stroke's work and its pieces are measured by.
PathPoint EndOf(const Segment &s);
double Length(PathPoint a, const Segment &s);

}  // namespace vswpgconv
