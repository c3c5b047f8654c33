/*
 * Prices a shape for the work bound and, where Cairo is built in, draws shapes and bitmaps with
 * it. ShapeWork needs no Cairo, so it stands outside the conditional part. PaintShape first splits
 * off dashes that come as a ready outline, then fills and then strokes; on a raster, long
 * sub-paths go on to StrokeInPieces. A skewed bitmap is cut to the clip, written row by row into a
 * surface from BitmapSurface and laid down by PaintBitmapSurface.
 */
#include "convert/raster/cairo_shape.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "convert/raster/raster_costs.h"

#if VSWPG_HAVE_CAIRO
#include "convert/pixels/cairo_handles.h"
#endif

namespace vswpgconv {


// Adds a fixed cost per item to separate sums for fill, stroke and dashes. An empty outline
// returns kItem alone and leaves rows as the caller had it.
double ShapeWork(const PixelShape &shape, const RasterSize &size, RowSpan *rows) {
    double work = kItem;
    const std::vector<Segment> &path = shape.outline.segments;
    if (path.empty()) return work;
    const double width = static_cast<double>(size.width), height = static_cast<double>(size.height);
    const PixelStroke &stroke = shape.stroke;
    // Half the pen lies on each side of the line: a pen of 6 pixels widens the shape by 3 all
    // round.
    const double reach = stroke.visible ? stroke.pixels / 2.0 : 0;
    auto area = [&](double x0, double y0, double x1, double y1) {
        return RowsCrossed(x0, x1, width) * RowsCrossed(y0, y1, height);
    };
    const PathMeasure m = MeasurePath(path, reach, width, height);
    if (rows != nullptr) *rows = RowsTouched(m, reach);
    // Segments not counted as near are charged at a rate of their own, once for the fill and again
    // for the stroke, as each walks the whole path.
    const double hidden = kHiddenSegment * (m.segments - m.near);
    if (shape.fill.kind != PaintKind::None) {
        const double perPixel = shape.fill.kind == PaintKind::Linear   ? kLinearPixel
                                : shape.fill.kind == PaintKind::Radial ? kRadialPixel
                                                                       : kPixel;
        work += perPixel * area(m.x0, m.y0, m.x1, m.y1) + kEdgeRow * m.rows + kFillPair * m.fillPairs + hidden;
    }
    if (stroke.visible) {
        const double pen = stroke.pixels;
        // The smaller of two estimates: the box grown by the pen, or the shown length times the
        // pen. With 100 pixels shown, a pen of 5 gives 500 and a pen of 0.25 still gives 100,
        // unless the box is smaller.
        const double covered =
            std::min(area(m.x0 - reach, m.y0 - reach, m.x1 + reach, m.y1 + reach), m.shown * std::max(1.0, pen));
        // A stroke has an edge on either side of its line, hence twice kEdgeRow.
        work += kPixel * covered + 2 * kEdgeRow * m.strokeRows + kFillPair * m.strokePairs + hidden;
        // Every dash is a stroke of its own for the rasteriser.
        double period = 0;
        for (const double d : stroke.dashes) period += d;
        if (period > 0) {
            // Entries alternate dash and gap. Dashes 6, 2, 1, 2 have a period of 11 and 2 pairs,
            // so 110 shown pixels count as 2 * 110 / 11 = 20 dashes. A solid line has period 0 and
            // must not reach the division.
            const double pairs = static_cast<double>(stroke.dashes.size()) / 2;
            // Round caps cost more as the pen grows, by its square root: a pen of 64 gives 1 + 8 /
            // 4 = 3. The raster's size caps the growth.
            const double fan = 1 + std::sqrt(std::min(pen, 100 * (width + height))) / 4;
            const double perDash =
                kDash + (stroke.cap == LineCap::Round ? kRoundCapDash * fan : 0) + kDashEnd * std::min(pen, width + height);
            work += pairs * (m.shown * perDash + (m.length - m.shown) * kHiddenDash) / period;
        }
    }
    return work;
}

#if VSWPG_HAVE_CAIRO

namespace {

void SetColor(cairo_t *cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

}  // namespace

SurfacePtr BitmapSurface(int64_t width, int64_t height, std::string &error) {
    // Checked in 64 bits, before the sides are narrowed to the int that Cairo takes.
    if (width > kMaxRasterSide || height > kMaxRasterSide) {
        error = "out of memory while holding the bitmap";
        return nullptr;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    // Cairo reports a failed creation by a surface in an error state, not by null, so the status
    // has to be read.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "out of memory while holding the bitmap";
        return nullptr;
    }
    return surface;
}

// The rectangle is appended to cr's current path, so cr must come with an empty one.
void PaintBitmapSurface(cairo_t *cr, cairo_surface_t *surface, int64_t x, int64_t y, int64_t width, int64_t height) {
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, static_cast<double>(x), static_cast<double>(y));
    // Set after the source, since the filter belongs to the pattern that cairo_set_source_surface
    // has just made.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Adds to the path without starting a new one; callers do that. Points pass through cr's current
// matrix, which lets glyph outlines be scaled while they are added.
void AddSegment(cairo_t *cr, const Segment &s) {
    switch (s.kind) {
    case SegmentKind::Move: cairo_move_to(cr, s.p[0].x, s.p[0].y); break;
    case SegmentKind::Line: cairo_line_to(cr, s.p[0].x, s.p[0].y); break;
    case SegmentKind::Cubic: cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y); break;
    case SegmentKind::Close: cairo_close_path(cr); break;
    }
}

namespace {

// Takes the half-open range [from, to) and drops whatever path cr held before.
void AddPath(cairo_t *cr, const std::vector<Segment> &path, size_t from, size_t to) {
    cairo_new_path(cr);
    for (size_t i = from; i < to; ++i) AddSegment(cr, path[i]);
}

// The gradient as a Cairo source: null for a colour.
PatternPtr Gradient(const PixelPaint &paint) {
    PatternPtr pattern;
    if (paint.kind == PaintKind::Linear) {
        pattern.reset(cairo_pattern_create_linear(paint.from.x, paint.from.y, paint.to.x, paint.to.y));
    } else if (paint.kind == PaintKind::Radial) {
        // The circle is centred on the origin of the gradient's own space; paint.space carries it
        // to output pixels.
        pattern.reset(cairo_pattern_create_radial(0, 0, 0, 0, 0, paint.radius));
        const Affine &m = paint.space;
        cairo_matrix_t toPattern;
        cairo_matrix_init(&toPattern, m.a, m.b, m.c, m.d, m.e, m.f);
        // A Cairo pattern matrix runs from user space to the pattern, so the inverse is needed. A
        // space flattened to no area has none, and the null makes FillShape use the last stop's
        // colour.
        if (cairo_matrix_invert(&toPattern) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_pattern_set_matrix(pattern.get(), &toPattern);
    } else {
        return nullptr;
    }
    for (const GradientStop &s : paint.stops)
        cairo_pattern_add_color_stop_rgb(pattern.get(), s.offset, s.color.r / 255.0, s.color.g / 255.0, s.color.b / 255.0);
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    return pattern;
}

void FillShape(cairo_t *cr, const PixelShape &shape) {
    const PixelPaint &paint = shape.fill;
    AddPath(cr, shape.outline.segments, 0, shape.outline.segments.size());
    cairo_set_fill_rule(cr, shape.rule == FillRule::NonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Cairo takes its own reference when this becomes the source, so it may be let go on return.
    const PatternPtr gradient = Gradient(paint);
    if (gradient)
        cairo_set_source(cr, gradient.get());
    else
        SetColor(cr, paint.kind == PaintKind::Solid || paint.stops.empty() ? paint.color : paint.stops.back().color);
    cairo_fill(cr);
}

}  // namespace

// A sub-path of more segments than a piece, stroked in pieces: the rasteriser's work grows with
// the square of the crossings within one stroke. Each piece repeats the last segment of the one
// before, so that the join between them is drawn, and carries the dash pattern on from where it
// stood.
void StrokeInPieces(cairo_t *cr, const std::vector<Segment> &path, size_t move, size_t end,
                    const std::vector<double> &dashes, double dashOffset) {
    const PathPoint origin = path[move].p[0];
    std::vector<Segment> draws(path.begin() + static_cast<std::ptrdiff_t>(move) + 1,
                               path.begin() + static_cast<std::ptrdiff_t>(end));
    // A close would run back to the start of the current piece, not of the sub-path, so it becomes
    // a line to the origin.
    for (Segment &s : draws)
        if (s.kind == SegmentKind::Close) s = {SegmentKind::Line, {origin, {}, {}}};
    // travelled[i] is the length before draws[i]: lengths 10, 20, 5 give 0, 10, 30, 35.
    std::vector<double> travelled(draws.size() + 1, 0);
    PathPoint at = origin;
    for (size_t i = 0; i < draws.size(); ++i) {
        travelled[i + 1] = travelled[i] + Length(at, draws[i]);
        at = EndOf(draws[i]);
    }
    // Were kStrokePiece 4, ten draws would go as 0 to 3, 3 to 7 and 7 to 9.
    for (size_t i = 0; i < draws.size(); i += kStrokePiece) {
        const size_t first = i == 0 ? 0 : i - 1;
        const PathPoint from = first == 0 ? origin : EndOf(draws[first - 1]);
        cairo_new_path(cr);
        cairo_move_to(cr, from.x, from.y);
        for (size_t j = first; j < std::min(draws.size(), i + kStrokePiece); ++j) AddSegment(cr, draws[j]);
        // The offset counts from first, not i, so that the repeated segment's dashes fall exactly
        // on those already drawn.
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), dashOffset + travelled[first]);
        cairo_stroke(cr);
    }
}

namespace {

void StrokeShape(cairo_t *cr, const PixelShape &shape, bool raster) {
    const PixelStroke &stroke = shape.stroke;
    const std::vector<Segment> &path = shape.outline.segments;
    cairo_set_line_width(cr, stroke.pixels);
    cairo_set_line_cap(cr, stroke.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : stroke.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                           : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, stroke.join == LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                            : stroke.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                             : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, kMiterLimit);
    SetColor(cr, stroke.color);
    const std::vector<double> &dashes = stroke.dashes;
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), stroke.dashOffset);
    // The 2 leaves room for a Move and a Close beside kStrokePiece drawing segments.
    if (!raster || path.size() <= kStrokePiece + 2) {
        AddPath(cr, path, 0, path.size());
        cairo_stroke(cr);
        return;
    }
    // Short sub-paths together, up to a piece at a time (each starts its dashes anew, as in one
    // stroke); long ones in pieces of their own.
    size_t batch = 0;
    // Throughout, [batch, move) holds the short sub-paths gathered but not yet stroked.
    for (size_t move = 0; move < path.size();) {
        size_t end = move + 1;
        while (end < path.size() && path[end].kind != SegmentKind::Move) ++end;
        // Were the limit 100, three sub-paths of 40 would reach 120 at the third, so the first two
        // are stroked and the third starts a new batch.
        if (end - move > kStrokePiece || end - batch > kStrokePiece) {
            if (batch < move) {
                AddPath(cr, path, batch, move);
                // Set again because StrokeInPieces leaves the offset of its last piece behind.
                cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), stroke.dashOffset);
                cairo_stroke(cr);
            }
            batch = move;
        }
        if (end - move > kStrokePiece) {
            StrokeInPieces(cr, path, move, end, dashes, stroke.dashOffset);
            batch = end;
        }
        move = end;
    }
    if (batch < path.size()) {
        AddPath(cr, path, batch, path.size());
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), stroke.dashOffset);
        cairo_stroke(cr);
    }
}

}  // namespace

void PaintShape(cairo_t *cr, const PixelShape &shape, bool raster) {
    if (shape.outline.segments.empty()) return;
    // The fill goes first so that the dashes lie over it. Neither derived shape may carry a
    // dashOutline itself, or this would recurse without end.
    if (!shape.stroke.dashOutline.segments.empty()) {
        PaintShape(cr, WithoutStroke(shape), raster);
        return PaintShape(cr, DashesAsShape(shape), raster);
    }
    cairo_save(cr);
    if (shape.fill.kind != PaintKind::None) FillShape(cr, shape);
    if (shape.stroke.visible) StrokeShape(cr, shape, raster);
    // The path is not part of the state that cairo_restore brings back, so it is emptied here.
    cairo_new_path(cr);
    cairo_restore(cr);
}

bool PaintSkewed(cairo_t *cr, const BitmapPicture &bitmap, const SkewedPixels &placed, std::string &error) {
    // A copy, because its box is narrowed below.
    SkewedPixels skew = placed;
    PixelBox &box = skew.box;
    if (skew.empty()) return true;
    // Only the part within the clip, which for a band of a PNG is the band's own rows.
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // Clamped first: converting a double outside the range of int64_t is undefined.
    auto whole = [](double v) { return static_cast<int64_t>(std::clamp(v, -1e15, 1e15)); };
    // Rounded outwards to keep pixels the clip covers in part: 10.4 to 19.2 becomes 10 to 20.
    box.vx0 = std::max(box.vx0, whole(std::floor(cx0)));
    box.vy0 = std::max(box.vy0, whole(std::floor(cy0)));
    box.vx1 = std::min(box.vx1, whole(std::ceil(cx1)));
    box.vy1 = std::min(box.vy1, whole(std::ceil(cy1)));
    if (box.empty()) return true;
    const int64_t width = box.vx1 - box.vx0, height = box.vy1 - box.vy0;
    SurfacePtr surface = BitmapSurface(width, height, error);
    if (!surface) return false;
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    // The stride is in bytes, so rows are stepped on the byte pointer before the cast to pixels.
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3);
    for (int64_t y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride);
        std::fill(row, row + width, 0u);  // clear off the grid
        const PixelSpan span = SkewedRow(bitmap, skew, box.vy0 + y, rgb.data());
        // The span is in output pixels, while row and rgb count from the box's left edge.
        for (int64_t x = span.x0 - box.vx0; x < span.x1 - box.vx0; ++x)
            row[x] = 0xFF000000u | uint32_t{rgb[3 * x]} << 16 | uint32_t{rgb[3 * x + 1]} << 8 | rgb[3 * x + 2];
    }
    PaintBitmapSurface(cr, surface.get(), box.vx0, box.vy0, width, height);
    return true;
}

#endif

}  // namespace vswpgconv
