// Shapes (convert/shape.h) and bitmaps on a parallelogram drawn through Cairo, from the numbers
// pixel_space.h gives every writer, and what a shape costs the PNG's rasteriser: the work bound of
// convert/cairo_writer.h holds for shapes as it does for level-1 items, however many segments,
// however wide or finely dashed their strokes.
#pragma once

#include <string>
#include <vector>

#include "convert/raster/png_work.h"
#include "convert/pixels/pixel_space.h"

#if VSWPG_HAVE_CAIRO
#include <cairo.h>

#include "convert/pixels/cairo_handles.h"
#endif

namespace vswpgconv {

// The drawing a shape in output pixels costs on a raster of size, in nanoseconds of Cairo's image
// backend, estimated as ItemWork estimates an item: the pixels its fill and stroke cover (a
// gradient's dearer than a colour's), the rows its edges cross within the raster, the pairs of
// edges that may cross, and each dash and gap (those outside the raster cost little: Cairo
// passes over them).
// rows, when given, receives the rows the shape may touch (as ItemWork's).
double ShapeWork(const PixelShape &shape, const RasterSize &size, RowSpan *rows = nullptr);

#if VSWPG_HAVE_CAIRO

// Fills and strokes the shape on cr, whose user space is output pixels. On a raster (raster true)
// a long sub-path is stroked in pieces of kStrokePiece segments, as a level-1 outline is. The
// state of cr is left as it was found.
void PaintShape(cairo_t *cr, const PixelShape &shape, bool raster);

// An image surface of width x height pixels for a bitmap resampled into it, or null with the
// reason in error when it cannot be held.
SurfacePtr BitmapSurface(int64_t width, int64_t height, std::string &error);

// Paints a BitmapSurface whose pixels have been written 1:1 onto cr at (x, y) in output pixels,
// with no smoothing; its pixels are marked changed first.
void PaintBitmapSurface(cairo_t *cr, cairo_surface_t *surface, int64_t x, int64_t y, int64_t width, int64_t height);

// One segment of an outline added to cr's path.
void AddSegment(cairo_t *cr, const Segment &s);

// Strokes the sub-path path[move, end) (path[move] its Move) in pieces of kStrokePiece segments:
// the rasteriser's work grows with the square of the crossings within one stroke. Each piece
// repeats the last segment of the one before, so that the join between them is drawn, and carries
// the dash pattern on from where it stood. Shapes and level-1 outlines alike.
void StrokeInPieces(cairo_t *cr, const std::vector<Segment> &path, size_t move, size_t end,
                    const std::vector<double> &dashes, double dashOffset);

// Paints the skewed bitmap 1:1 in its box, the pixels off its runs left clear, within cr's clip
// (for a band of a PNG, its own rows). False with a reason when its pixels cannot be held.
bool PaintSkewed(cairo_t *cr, const BitmapPicture &bitmap, const SkewedPixels &skew, std::string &error);

#endif

}  // namespace vswpgconv
