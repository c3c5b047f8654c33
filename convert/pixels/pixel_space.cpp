#include "convert/pixels/pixel_space.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "convert/pixels/resample.h"

namespace vswpgconv {

namespace {

// Points of a segment that are points (a close has none).
int PointsOf(const Segment &s) {
    switch (s.kind) {
    case SegmentKind::Cubic: return 3;
    case SegmentKind::Close: return 0;
    default: return 1;
    }
}

bool Straight(ItemKind kind) {
    return kind == ItemKind::Line || kind == ItemKind::Rectangle || kind == ItemKind::Polyline ||
           kind == ItemKind::Polygon || kind == ItemKind::PointList;
}

// Pens wider than this many pixels are drawn this wide: wider than any output a raster allows,
// and small enough that no sum of them overflows.
constexpr double kWidestPen = 1 << 20;

}  // namespace

PixelFrame FrameOf(const VectorPicture &picture, double widthPx, double heightPx) {
    PixelFrame f;
    f.left = picture.header.left;
    f.top = picture.header.top;
    f.kx = widthPx / std::max(picture.width(), 1);
    f.ky = heightPx / std::max(picture.height(), 1);
    return f;
}

OutputSize WholePixelSize(const Picture &picture, double scale) {
    const OutputSize exact = PixelSize(picture, scale);
    auto side = [](double v) { return std::isfinite(v) && v >= 1 ? std::round(v) : 1.0; };
    return {side(exact.width), side(exact.height)};
}

int PenPixels(const Pen &pen, const PixelFrame &frame) {
    if (pen.style == kPenNone) return 0;
    if (pen.width == 0) return 1;
    const double w = std::round(pen.width * frame.k());
    return static_cast<int>(std::isfinite(w) ? std::clamp(w, 1.0, kWidestPen) : 1.0);
}

std::vector<double> DashPixels(uint16_t penStyle, int penPixels) {
    std::vector<double> dashes = DashPattern(penStyle);
    for (double &d : dashes) d *= penPixels;
    return dashes;
}

double DashOffset(const std::vector<double> &dashes, int penPixels) {
    if (dashes.empty() || penPixels % 2 == 0) return 0;
    double period = 0;
    for (const double d : dashes) period += d;
    return period > 0.5 ? period - 0.5 : 0;
}

Outline PenDashOutline(const Outline &outline, int penPixels, const std::vector<double> &dashes) {
    DashedPen pen;
    pen.width = penPixels;
    pen.dashes = dashes;
    pen.offset = DashOffset(dashes, penPixels);
    return DashOutline(outline, pen);
}

HatchKind HatchKindOf(uint16_t hatch) {
    return static_cast<HatchKind>(hatch <= kHatchDiagonalCross ? hatch : kHatchHorizontal);
}

HatchTile BrushTile(const Brush &brush, const PixelFrame &frame) {
    return MakeHatchTile(HatchKindOf(brush.hatch), frame.k(), kHatchSpacing, kHatchLineWidth);
}

namespace {

// A straight item's vertex on the grid its pen covers whole pixels of.
PathPoint OnGrid(PathPoint p, bool odd) {
    auto snap = [odd](double v) { return odd ? std::floor(v) + 0.5 : std::round(v); };
    return {snap(p.x), snap(p.y)};
}

}  // namespace

Outline PixelOutline(const VectorPicture &window, const Item &item, const PixelFrame &frame, int penPixels,
                     bool *snapped) {
    Outline out = ItemOutline(window, item, true);
    const bool snap = Straight(item.kind) && !Turns(window.states[item.state].rotation);
    const bool odd = penPixels % 2 != 0;
    for (Segment &s : out.segments)
        for (int i = 0; i < PointsOf(s); ++i) {
            s.p[i] = frame.Map(s.p[i]);
            if (snap) s.p[i] = OnGrid(s.p[i], odd);
        }
    if (snapped) *snapped = snap;
    return out;
}

bool StraightPolylinePixels(const VectorPicture &window, const Item &item, const PixelFrame &frame, int penPixels,
                            std::vector<PathPoint> &points) {
    if ((item.kind != ItemKind::Polyline && item.kind != ItemKind::PointList && item.kind != ItemKind::Polygon) ||
        Turns(window.states[item.state].rotation))
        return false;
    // The points ItemOutline takes, none for fewer than two.
    const size_t n = item.count < 2 ? 0 : std::min<size_t>(item.count, window.points.size() - std::min<size_t>(item.first, window.points.size()));
    // A dashed pen that may be drawn as its filled dashes needs the outline, to decide and to draw
    // them as every writer does (dash_outline.h).
    if (penPixels >= kNarrowestFilledDashes && n <= kMostFilledSegments + 1 &&
        !DashPixels(window.states[item.state].pen.style, penPixels).empty())
        return false;
    points.resize(n);
    const bool odd = penPixels % 2 != 0;
    for (size_t i = 0; i < n; ++i) {
        const VobjPoint &p = window.points[item.first + i];
        points[i] = OnGrid(frame.Map({static_cast<double>(p.x), static_cast<double>(p.y)}), odd);
    }
    return true;
}

bool PlaceText(const VectorPicture &window, const Item &item, const PixelFrame &frame, TextPlacement &text) {
    text = TextPlacement();
    if (item.kind != ItemKind::Text) return false;
    const size_t end = std::min(window.text.size(), size_t{item.first} + item.count);
    for (size_t i = item.first; i < end; ++i) {
        const auto c = static_cast<uint8_t>(window.text[i]);
        if (DrawnCharacter(c)) text.latin1.push_back(static_cast<char>(c));
    }
    if (text.latin1.empty()) return false;
    const Attributes &a = window.states[item.state];
    const Font &f = a.font;
    text.face = FaceOf(GenericFamily(f.family), f.weight >= 600);
    text.size = TextHeight(f) * frame.k();
    text.color = ResolveColor(a.textColor, window.palette);

    // The anchor, turned with the rotation in force, on a whole pixel.
    PathPoint at{static_cast<double>(item.x1), static_cast<double>(item.y1)};
    text.angle = f.angle / 10.0;
    const Rotation &r = a.rotation;
    if (Turns(r)) {
        at = Turn(r)(at);
        text.angle += r.angle / 10.0;
    }
    text.angle = std::fmod(text.angle, 360);
    const PathPoint px = frame.Map(at);
    text.x = std::round(px.x);
    text.y = std::round(px.y);

    const GlyphRun run = LayOut(text.face, text.latin1, text.size, 1.0);
    double shift = 0;
    switch (HorizontalAlignment(item.alignment)) {
    case HAlign::Left: break;
    case HAlign::Centre: shift = -std::round(run.advance / 2); break;
    case HAlign::Right: shift = -run.advance; break;
    }
    text.origins.reserve(run.origins.size());
    for (const double o : run.origins) text.origins.push_back(shift + o);
    switch (VerticalAlignment(item.alignment)) {
    case VAlign::Top: text.baseline = Ascent(text.face) * text.size; break;
    case VAlign::Bottom: text.baseline = -Descent(text.face) * text.size; break;
    case VAlign::Baseline: break;
    }
    // On a whole pixel too: some renderers round glyph positions, others do not.
    text.baseline = std::round(text.baseline);
    return true;
}

PixelBox SnapBox(double x0, double y0, double x1, double y1, double width, double height) {
    PixelBox b;
    // Far beyond any output: clamped so that the rounding stays defined.
    auto whole = [](double v) { return static_cast<int64_t>(std::round(std::clamp(std::isnan(v) ? 0.0 : v, -1e15, 1e15))); };
    b.x0 = whole(std::min(x0, x1));
    b.x1 = whole(std::max(x0, x1));
    b.y0 = whole(std::min(y0, y1));
    b.y1 = whole(std::max(y0, y1));
    // A box thinner than a pixel still shows as one.
    if (b.x1 == b.x0 && x0 != x1) ++b.x1;
    if (b.y1 == b.y0 && y0 != y1) ++b.y1;
    const int64_t w = whole(std::ceil(width)), h = whole(std::ceil(height));
    b.vx0 = std::max<int64_t>(b.x0, 0);
    b.vy0 = std::max<int64_t>(b.y0, 0);
    b.vx1 = std::min(b.x1, w);
    b.vy1 = std::min(b.y1, h);
    return b;
}

bool ResampledRow(const BitmapPicture &bitmap, const PixelBox &box, int64_t y, uint8_t *rgb,
                  std::vector<uint8_t> &scratch) {
    const uint64_t w = bitmap.header.width, h = bitmap.header.height;
    const uint64_t boxW = static_cast<uint64_t>(box.x1 - box.x0), boxH = static_cast<uint64_t>(box.y1 - box.y0);
    if (w == 0 || h == 0 || boxW == 0 || boxH == 0) return false;
    const uint64_t j = static_cast<uint64_t>(box.vy0 - box.y0 + y);
    const auto row = static_cast<uint32_t>(std::min(h - 1, NearestSource(j, h, boxH)));
    scratch.resize(w * 3);
    if (!BitmapRow(bitmap, row, scratch.data())) return false;
    for (int64_t i = box.vx0; i < box.vx1; ++i) {
        const uint64_t col = std::min(w - 1, NearestSource(static_cast<uint64_t>(i - box.x0), w, boxW));
        std::copy_n(scratch.data() + 3 * col, 3, rgb + 3 * (i - box.vx0));
    }
    return true;
}


// ---- bitmaps on a parallelogram ----

namespace {

// A whole pixel of a coordinate far beyond any output, kept where rounding stays defined.
int64_t WholePixel(double v) { return static_cast<int64_t>(std::clamp(std::isnan(v) ? 0.0 : v, -1e15, 1e15)); }

bool Finite(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Whether the centre of pixel x, y falls on the grid.
bool OnGrid(const SkewedPixels &s, int64_t x, int64_t y) {
    const double X = static_cast<double>(x) + 0.5, Y = static_cast<double>(y) + 0.5;
    const double column = s.c0 + s.cx * X + s.cy * Y, row = s.r0 + s.rx * X + s.ry * Y;
    return column >= 0 && column < s.columns && row >= 0 && row < s.rows;
}

}  // namespace

SkewedPixels SkewPixels(const PlacedBitmap &placed, const PixelFrame &frame, double width, double height) {
    SkewedPixels s;
    const BitmapPicture &b = *placed.bitmap;
    const PathPoint a = frame.Map(placed.topLeft), r = frame.Map(placed.topRight), l = frame.Map(placed.bottomLeft);
    // U runs along a stored row (its columns), V down the rows, both in output pixels.
    const double ux = r.x - a.x, uy = r.y - a.y, vx = l.x - a.x, vy = l.y - a.y;
    const double det = ux * vy - uy * vx;
    if (b.header.width == 0 || b.header.height == 0 || !Finite({a.x, a.y, ux, uy, vx, vy}) || det == 0) return s;
    const double w = b.header.width, h = b.header.height;
    s.cx = w * vy / det, s.cy = -w * vx / det, s.c0 = -(s.cx * a.x + s.cy * a.y);
    s.rx = -h * uy / det, s.ry = h * ux / det, s.r0 = -(s.rx * a.x + s.ry * a.y);
    if (!Finite({s.cx, s.cy, s.c0, s.rx, s.ry, s.r0})) return {};
    s.columns = b.header.width;
    s.rows = std::min(b.linesReceived, uint32_t{b.header.height});
    s.corner = a, s.across = {ux, uy}, s.down = {vx, vy};
    const double xs[] = {a.x, r.x, l.x, r.x + vx}, ys[] = {a.y, r.y, l.y, r.y + vy};
    // The pixels whose centres may fall within the corners' bounds.
    PixelBox &box = s.box;
    box.x0 = WholePixel(std::ceil(*std::min_element(xs, xs + 4) - 0.5));
    box.x1 = WholePixel(std::ceil(*std::max_element(xs, xs + 4) - 0.5));
    box.y0 = WholePixel(std::ceil(*std::min_element(ys, ys + 4) - 0.5));
    box.y1 = WholePixel(std::ceil(*std::max_element(ys, ys + 4) - 0.5));
    box.vx0 = std::max<int64_t>(box.x0, 0);
    box.vy0 = std::max<int64_t>(box.y0, 0);
    box.vx1 = std::min(box.x1, WholePixel(std::ceil(width)));
    box.vy1 = std::min(box.y1, WholePixel(std::ceil(height)));
    return s;
}

PixelSpan SkewedSpan(const SkewedPixels &s, int64_t y) {
    if (s.empty() || y < s.box.vy0 || y >= s.box.vy1) return {};
    // The centres X + 0.5 of the row where both the column and the row of the grid are in range,
    // worked out along the row, then settled pixel by pixel with the test the drawing uses.
    const double Y = static_cast<double>(y) + 0.5;
    double low = static_cast<double>(s.box.vx0), high = static_cast<double>(s.box.vx1);
    auto within = [&](double at, double slope, double top) {  // 0 <= at + slope X < top
        if (slope == 0) {
            if (!(at >= 0 && at < top)) low = high;
            return;
        }
        double a = (0 - at) / slope, b = (top - at) / slope;
        if (a > b) std::swap(a, b);
        low = std::max(low, a - 0.5);
        high = std::min(high, b - 0.5);
    };
    within(s.c0 + s.cy * Y, s.cx, s.columns);
    within(s.r0 + s.ry * Y, s.rx, s.rows);
    if (std::isnan(low) || std::isnan(high)) return {};
    const int64_t vx0 = s.box.vx0, last = s.box.vx1 - 1;
    auto clampX = [&](double v) { return std::clamp(WholePixel(v), vx0, last); };
    int64_t x0 = clampX(std::ceil(low)), x1 = clampX(std::floor(high));
    if (x0 > x1) x0 = x1 = clampX(std::round((low + high) / 2));
    // The estimate is off by a pixel at most, where a centre lies on an edge of the grid.
    for (int i = 0; i < 2 && x0 <= x1 && !OnGrid(s, x0, y); ++i) ++x0;
    for (int i = 0; i < 2 && x1 >= x0 && !OnGrid(s, x1, y); ++i) --x1;
    if (x0 > x1 || !OnGrid(s, x0, y) || !OnGrid(s, x1, y)) return {};
    for (int i = 0; i < 2 && x0 > vx0 && OnGrid(s, x0 - 1, y); ++i) --x0;
    for (int i = 0; i < 2 && x1 < last && OnGrid(s, x1 + 1, y); ++i) ++x1;
    return {x0, x1 + 1};
}

PixelSpan SkewedRow(const BitmapPicture &bitmap, const SkewedPixels &s, int64_t y, uint8_t *rgb) {
    const PixelSpan span = SkewedSpan(s, y);
    const double Y = static_cast<double>(y) + 0.5;
    const double lastColumn = s.columns - 1.0, lastRow = s.rows - 1.0;
    for (int64_t x = span.x0; x < span.x1; ++x) {
        const double X = static_cast<double>(x) + 0.5;
        const auto column = static_cast<uint32_t>(std::clamp(std::floor(s.c0 + s.cx * X + s.cy * Y), 0.0, lastColumn));
        const auto row = static_cast<uint32_t>(std::clamp(std::floor(s.r0 + s.rx * X + s.ry * Y), 0.0, lastRow));
        Rgb c;
        if (!BitmapPixel(bitmap, column, row, c)) continue;
        uint8_t *p = rgb + 3 * (x - s.box.vx0);
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    return span;
}

PixelSpan SkewedRows(const SkewedPixels &s) {
    PixelSpan rows{s.box.vy1, s.box.vy0};
    for (int64_t y = s.box.vy0; y < s.box.vy1; ++y) {
        const PixelSpan span = SkewedSpan(s, y);
        if (span.x0 >= span.x1) continue;
        rows.x0 = std::min(rows.x0, y);
        rows.x1 = y + 1;
    }
    return rows.x0 < rows.x1 ? rows : PixelSpan{};
}

void ForEachSkewedRun(const SkewedPixels &s, int64_t y0, int64_t y1, const std::function<void(const SkewedRun &run)> &run) {
    SkewedRun open;
    for (int64_t y = y0; y <= y1; ++y) {
        const PixelSpan span = y < y1 ? SkewedSpan(s, y) : PixelSpan{};
        const bool same = span.x0 < span.x1 && span.x0 == open.x0 && span.x1 == open.x1 && open.y1 == y;
        if (same) {
            open.y1 = y + 1;
            continue;
        }
        if (open.y1 > open.y0) run(open);
        open = span.x0 < span.x1 ? SkewedRun{span.x0, span.x1, y, y + 1} : SkewedRun{};
    }
}

}  // namespace vswpgconv

namespace vswpgconv {

// ---- shapes ----

namespace {

// How near to horizontal or vertical, in pixels, a straight segment of a stroked shape is taken as
// lying on a row or a column: matrices of a quarter turn leave a few units in the last place.
constexpr double kAxisSlack = 1e-6;

// The points of a segment (a Close has none).
int PointCount(SegmentKind kind) { return kind == SegmentKind::Cubic ? 3 : kind == SegmentKind::Close ? 0 : 1; }
PathPoint &EndPoint(Segment &s) { return s.p[s.kind == SegmentKind::Cubic ? 2 : 0]; }

Affine FrameAffine(const PixelFrame &f) { return {f.kx, 0, 0, -f.ky, -f.left * f.kx, f.top * f.ky}; }

PixelPaint Solid(Rgb color) {
    PixelPaint p;
    p.kind = PaintKind::Solid;
    p.color = color;
    return p;
}

// Stops clamped to 0 to 1 and non-decreasing; those that are not a number left out.
std::vector<GradientStop> Stops(const std::vector<GradientStop> &given) {
    std::vector<GradientStop> stops;
    stops.reserve(given.size());
    double last = 0;
    for (const GradientStop &s : given) {
        if (std::isnan(s.offset)) continue;
        last = std::max(last, std::clamp(s.offset, 0.0, 1.0));
        stops.push_back({last, s.color});
    }
    return stops;
}

}  // namespace

int StrokePixels(const Stroke &stroke, const PixelFrame &frame) {
    if (!(stroke.width > 0)) return 1;  // 0, and what is no width at all: the thinnest line
    return static_cast<int>(std::clamp(std::round(stroke.width * frame.k()), 1.0, kWidestPen));
}

std::vector<double> StrokeDashes(const Stroke &stroke, const PixelFrame &frame) {
    std::vector<double> dashes;
    dashes.reserve(stroke.dashes.size() * 2);
    double period = 0;
    for (const double d : stroke.dashes) {
        const double pixels = d * frame.k();
        if (!(pixels >= 0) || !std::isfinite(pixels)) return {};
        dashes.push_back(pixels);
        period += pixels;
    }
    // An odd count repeats, dashes becoming gaps: every writer is given the whole period.
    if (dashes.size() % 2 != 0) {
        dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        period *= 2;
    }
    if (!(period >= kFinestDashPeriod) || !std::isfinite(period)) return {};
    return dashes;
}

PixelPaint PaintPixels(const Paint &paint, const PixelFrame &frame) {
    switch (paint.kind) {
    case PaintKind::Solid: return Solid(paint.color);
    case PaintKind::Linear:
    case PaintKind::Radial: break;
    default: return {};
    }
    PixelPaint p;
    p.stops = Stops(paint.stops);
    if (p.stops.empty()) return {};
    const Rgb last = p.stops.back().color;
    if (p.stops.size() == 1) return Solid(last);
    const Affine toPixels = FrameAffine(frame).After(paint.space);
    if (paint.kind == PaintKind::Linear) {
        // In the gradient's own space the offset is the distance along from -> to over its length;
        // on the page it is still an affine function of the point, whose zero passes through the
        // image of from and which grows by 1 over 1 / |gradient| pixels along its gradient.
        const double vx = paint.to.x - paint.from.x, vy = paint.to.y - paint.from.y;
        const Affine k = toPixels.After({vx, vy, -vy, vx, paint.from.x, paint.from.y});
        const double det = k.a * k.d - k.b * k.c;
        const double columns = std::hypot(k.a, k.b) * std::hypot(k.c, k.d);
        if (!(std::fabs(det) > 1e-9 * columns) || !Finite({k.a, k.b, k.c, k.d, k.e, k.f, det})) return Solid(last);
        const double gx = k.d / det, gy = -k.c / det, g2 = gx * gx + gy * gy;
        p.from = {k.e, k.f};
        p.to = {k.e + gx / g2, k.f + gy / g2};
        if (!(std::hypot(gx / g2, gy / g2) >= 1e-6) || !Finite({p.to.x, p.to.y})) return Solid(last);
        p.kind = PaintKind::Linear;
        return p;
    }
    if (!(paint.radius > 0)) return Solid(last);
    // The unit circle about 0, 0 to the ellipse in pixels, scaled so that its radius is the
    // ellipse's longer half-axis (about): pattern coordinates of pixel size, in every renderer.
    const double r = paint.radius;
    const Affine k = toPixels.After({r, 0, 0, r, paint.centre.x, paint.centre.y});
    const double reach = std::max(std::hypot(k.a, k.b), std::hypot(k.c, k.d));
    const double det = k.a * k.d - k.b * k.c;
    if (!(reach >= 1e-6) || !(std::fabs(det) >= 1e-6 * reach * reach) || !Finite({k.a, k.b, k.c, k.d, k.e, k.f, reach}))
        return Solid(last);
    p.kind = PaintKind::Radial;
    p.radius = reach;
    p.space = {k.a / reach, k.b / reach, k.c / reach, k.d / reach, k.e, k.f};
    return p;
}

PixelShape ShapePixels(const Shape &shape, const PixelFrame &frame) {
    PixelShape out;
    out.rule = shape.rule == FillRule::NonZero ? FillRule::NonZero : FillRule::EvenOdd;
    out.fill = PaintPixels(shape.fill, frame);
    const Stroke &st = shape.stroke;
    if (st.visible) {
        PixelStroke &s = out.stroke;
        s.visible = true;
        s.color = st.color;
        s.pixels = StrokePixels(st, frame);
        s.dashes = StrokeDashes(st, frame);
        // Pens of one and two pixels: dashes of a fraction of a pixel come out one pixel here and
        // two there, in a beat along the line, in every renderer but Cairo; whole pixels do not.
        if (s.pixels <= 2) {
            double period = 0;
            for (double &d : s.dashes) period += d = std::round(d);
            if (period < kFinestDashPeriod) s.dashes.clear();
        }
        s.dashOffset = DashOffset(s.dashes, s.pixels);
        s.cap = st.cap == LineCap::Round || st.cap == LineCap::Square ? st.cap : LineCap::Butt;
        s.join = st.join == LineJoin::Miter || st.join == LineJoin::Bevel ? st.join : LineJoin::Round;
    }
    if (out.fill.kind == PaintKind::None && !out.stroke.visible) return out;

    // The sub-paths in pixels, each opened by a Move.
    std::vector<Segment> &path = out.outline.segments;
    path.reserve(shape.outline.segments.size() + 1);
    bool open = false;       // a sub-path takes segments
    bool closed = false;     // the last sub-path was closed: the next one starts where it started
    PathPoint start;
    for (const Segment &given : shape.outline.segments) {
        Segment s = given;
        const int points = PointCount(s.kind);
        if (s.kind != SegmentKind::Move && s.kind != SegmentKind::Line && s.kind != SegmentKind::Cubic &&
            s.kind != SegmentKind::Close)
            continue;
        for (int i = 0; i < points; ++i) {
            const PathPoint p = frame.Map(s.p[i]);
            if (std::isnan(p.x) || std::isnan(p.y)) return PixelShape{};
            s.p[i] = {std::clamp(p.x, -kFarthestPixel, kFarthestPixel), std::clamp(p.y, -kFarthestPixel, kFarthestPixel)};
        }
        if (s.kind == SegmentKind::Close) {
            if (!open) continue;
            path.push_back(s);
            open = false;
            closed = true;
            continue;
        }
        if (s.kind != SegmentKind::Move && !open) {
            if (closed) {
                path.push_back({SegmentKind::Move, {start, {}, {}}});
            } else {
                s = {SegmentKind::Move, {EndPoint(s), {}, {}}};
            }
        }
        if (s.kind == SegmentKind::Move) {
            start = s.p[0];
            closed = false;
        }
        open = true;
        path.push_back(s);
    }

    // A stroke of whole pixels covers whole pixels where its segments run along a row or a column.
    if (out.stroke.visible) {
        const bool odd = out.stroke.pixels % 2 != 0;
        std::vector<uint8_t> snap(path.size(), 0);  // of each segment's end point: 1 its x, 2 its y
        size_t move = 0, previous = 0;
        for (size_t i = 0; i < path.size(); ++i) {
            const Segment &s = path[i];
            if (s.kind == SegmentKind::Move) {
                move = previous = i;
                continue;
            }
            const size_t end = s.kind == SegmentKind::Close ? move : i;
            if (s.kind != SegmentKind::Cubic) {
                const PathPoint a = EndPoint(path[previous]), b = EndPoint(path[end]);
                const uint8_t along = (std::fabs(a.x - b.x) <= kAxisSlack ? 1 : 0) | (std::fabs(a.y - b.y) <= kAxisSlack ? 2 : 0);
                snap[previous] |= along;
                snap[end] |= along;
            }
            previous = i;
        }
        auto onGrid = [odd](double v) { return odd ? std::floor(v) + 0.5 : std::round(v); };
        // A dashed stroke has those ends on the grid along the row or column too: its dashes,
        // whole pixels from there (DashOffset), then cover whole pixels.
        const bool dashed = !out.stroke.dashes.empty();
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i].kind == SegmentKind::Close) continue;
            if (dashed && snap[i] != 0) snap[i] = 3;
            PathPoint &p = EndPoint(path[i]);
            if (snap[i] & 1) p.x = onGrid(p.x);
            if (snap[i] & 2) p.y = onGrid(p.y);
        }
    }

    // Sub-paths of a single point are left out: renderers differ on whether they show a dot.
    size_t kept = 0;
    for (size_t i = 0; i < path.size();) {
        size_t next = i + 1;
        bool extent = false;
        for (; next < path.size() && path[next].kind != SegmentKind::Move; ++next)
            for (int k = 0; k < PointCount(path[next].kind); ++k)
                extent = extent || path[next].p[k].x != path[i].p[0].x || path[next].p[k].y != path[i].p[0].y;
        if (extent)
            for (size_t j = i; j < next; ++j) path[kept++] = path[j];
        i = next;
    }
    path.resize(kept);
    out.outline.fillable = out.fill.kind != PaintKind::None;
    if (out.stroke.visible && !out.stroke.dashes.empty()) {
        DashedPen pen;
        pen.width = out.stroke.pixels;
        pen.dashes = out.stroke.dashes;
        pen.offset = out.stroke.dashOffset;
        pen.cap = out.stroke.cap;
        pen.join = out.stroke.join;
        out.stroke.dashOutline = DashOutline(out.outline, pen);
    }
    return out;
}

PixelShape WithoutStroke(const PixelShape &shape) {
    PixelShape body;
    if (shape.fill.kind == PaintKind::None) return body;
    body.outline = shape.outline;
    body.rule = shape.rule;
    body.fill = shape.fill;
    return body;
}

PixelShape DashesAsShape(const PixelShape &shape) {
    PixelShape dashes;
    dashes.outline = shape.stroke.dashOutline;
    dashes.rule = FillRule::NonZero;
    dashes.fill = Solid(shape.stroke.color);
    return dashes;
}

}  // namespace vswpgconv
