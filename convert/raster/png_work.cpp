#include "convert/raster/png_work.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "convert/pixels/pixel_space.h"
#include "convert/raster/raster_costs.h"

namespace vswpgconv {

namespace {

double Distance(PathPoint a, PathPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance without hypot's care for extreme values, which an estimate does not need (output
// pixels are far from overflowing a square), at a fraction of its cost.
double Near(PathPoint a, PathPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Length(a, s) measured with Near.
double Reach(PathPoint a, const Segment &s) {
    if (s.kind != SegmentKind::Cubic) return Near(a, s.p[0]);
    return (Near(a, s.p[2]) + Near(a, s.p[0]) + Near(s.p[0], s.p[1]) + Near(s.p[1], s.p[2])) / 2;
}

}  // namespace

PathPoint EndOf(const Segment &s) { return s.kind == SegmentKind::Cubic ? s.p[2] : s.p[0]; }

double Length(PathPoint a, const Segment &s) {
    if (s.kind != SegmentKind::Cubic) return Distance(a, s.p[0]);
    return (Distance(a, s.p[2]) + Distance(a, s.p[0]) + Distance(s.p[0], s.p[1]) + Distance(s.p[1], s.p[2])) / 2;
}

RasterSize PngSize(const Picture &picture, double scale) {
    const OutputSize size = WholePixelSize(picture, scale);
    auto side = [](double v) -> uint64_t { return v > 1e12 ? uint64_t{1000000000000} : static_cast<uint64_t>(v); };
    return {side(size.width), side(size.height)};
}

bool RasterFits(const RasterSize &size, const RenderOptions &options, std::string &error) {
    if (size.width > kMaxRasterSide || size.height > kMaxRasterSide || size.width * size.height > options.maxPixels) {
        error = "the PNG would be " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                " pixels, above the limit of " + std::to_string(kMaxRasterSide) + " pixels a side and " +
                std::to_string(options.maxPixels) +
                " pixels in all (choose a smaller --scale or --dpi, or raise " + LimitOf(LimitId::Pixels).option + ")";
        return false;
    }
    return true;
}

double PngWorkBound(const RenderOptions &options, const RasterSize &size) {
    if (options.maxWork != 0) return static_cast<double>(options.maxWork);
    return kMaxPngWork + kPngWorkPerInputByte * static_cast<double>(options.inputBytes) +
           kPngWorkPerPixel * static_cast<double>(size.width) * static_cast<double>(size.height);
}

double BackgroundWork(const RasterSize &size) {
    return kPixel * static_cast<double>(size.width) * static_cast<double>(size.height);
}

double BitmapWork(const VectorPicture &frame, const PlacedBitmap &bitmap, const RasterSize &size) {
    // A pixel of the box, measured as the costs of raster_costs.h: resampled from the bitmap's rows,
    // then composited. The box is cut to the raster; each band resamples its own rows of it.
    constexpr double kResampledPixel = 4;
    const double width = static_cast<double>(size.width), height = static_cast<double>(size.height);
    const PixelFrame pixels = FrameOf(frame, width, height);
    const PathPoint a = pixels.Map({bitmap.left, bitmap.top}), b = pixels.Map({bitmap.right, bitmap.bottom});
    return kItem + kResampledPixel * static_cast<double>(SnapBox(a.x, a.y, b.x, b.y, width, height).visiblePixels());
}

std::string TooComplex(double work, double bound) {
    // In the unit of the bound, so that a small --max-work does not read as none.
    char words[160];
    if (bound < 1e6) {
        std::snprintf(words, sizeof words, "%.0f steps, above %.0f", work, bound);
    } else {
        const bool billions = bound >= 1e9;
        const double unit = billions ? 1e9 : 1e6;
        const char *name = billions ? "billion" : "million";
        std::snprintf(words, sizeof words, "%.1f %s steps, above %.1f %s", work / unit, name, bound / unit, name);
    }
    return std::string("the picture is too complex to draw as a PNG (an estimated ") + words +
           "): SVG and PDF keep it as vectors" + RaiseHint(LimitId::PngWork);
}

double ShareInside(PathPoint a, PathPoint b, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1;
    auto clip = [&](double p, double q) {  // the part where p t <= q
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (!clip(-dx, a.x - x0) || !clip(dx, x1 - a.x) || !clip(-dy, a.y - y0) || !clip(dy, y1 - a.y)) return 0;
    return std::max(0.0, t1 - t0);
}

double RowsCrossed(double low, double high, double height) {
    return std::max(0.0, std::min(high, height) - std::max(low, 0.0));
}

namespace {

// The rows of the raster each edge is in, added up row by row into the pairs of edges that meet
// in a row: a count of edges a row, from the edges' first and last rows.
class RowPairs {
public:
    explicit RowPairs(double height) : height_(height) {}
    void Add(double low, double high) {
        if (high < 0 || low >= height_ || !(low <= high)) return;
        spans_.push_back({static_cast<int64_t>(std::max(low, 0.0)), static_cast<int64_t>(std::min(high, height_ - 1))});
    }
    double Pairs() {
        if (spans_.empty()) return 0;
        int64_t first = spans_[0].first, last = spans_[0].second;
        for (const auto &[a, b] : spans_) first = std::min(first, a), last = std::max(last, b);
        std::vector<int64_t> change(static_cast<size_t>(last - first + 2), 0);
        for (const auto &[a, b] : spans_) {
            ++change[static_cast<size_t>(a - first)];
            --change[static_cast<size_t>(b - first + 1)];
        }
        double pairs = 0, edges = 0;
        for (const int64_t c : change) {
            edges += static_cast<double>(c);
            pairs += edges * (edges - 1) / 2;
        }
        return pairs;
    }

private:
    double height_;
    std::vector<std::pair<int64_t, int64_t>> spans_;
};

}  // namespace

PathMeasure MeasurePath(const std::vector<Segment> &path, double reach, double width, double height) {
    PathMeasure m;
    if (path.empty()) return m;
    RowPairs fill(height), stroke(height);
    m.x0 = m.x1 = path[0].p[0].x;
    m.y0 = m.y1 = path[0].p[0].y;
    m.segments = static_cast<double>(path.size());
    PathPoint at = path[0].p[0], start = at;
    for (const Segment &s : path) {
        const int points = s.kind == SegmentKind::Cubic ? 3 : s.kind == SegmentKind::Close ? 0 : 1;
        double low = at.y, high = at.y, left = at.x, right = at.x;
        for (int i = 0; i < points; ++i) {
            m.x0 = std::min(m.x0, s.p[i].x), m.x1 = std::max(m.x1, s.p[i].x);
            m.y0 = std::min(m.y0, s.p[i].y), m.y1 = std::max(m.y1, s.p[i].y);
            low = std::min(low, s.p[i].y), high = std::max(high, s.p[i].y);
            left = std::min(left, s.p[i].x), right = std::max(right, s.p[i].x);
        }
        if (s.kind == SegmentKind::Move) {
            at = start = s.p[0];
            if (at.x >= -reach && at.x <= width + reach && at.y >= -reach && at.y <= height + reach) m.near += 1;
            continue;
        }
        const PathPoint end = s.kind == SegmentKind::Close ? start : EndOf(s);
        low = std::min(low, end.y), high = std::max(high, end.y);
        left = std::min(left, end.x), right = std::max(right, end.x);
        const double l = Reach(at, s.kind == SegmentKind::Close ? Segment{SegmentKind::Line, {end, {}, {}}} : s);
        m.length += l;
        double inside = 0;
        if (s.kind == SegmentKind::Cubic) {
            const bool near = right >= -reach && left <= width + reach && high >= -reach && low <= height + reach;
            inside = near ? 1 : 0;
        } else {
            auto within = [&](PathPoint p) { return p.x >= -reach && p.x <= width + reach && p.y >= -reach && p.y <= height + reach; };
            inside = within(at) && within(end) ? 1 : ShareInside(at, end, -reach, -reach, width + reach, height + reach);
        }
        m.shown += l * inside;
        // A point segment inside counts as near though its share of no length is 0.
        const bool pointInside = l == 0 && at.x >= -reach && at.x <= width + reach && at.y >= -reach && at.y <= height + reach;
        if (inside > 0 || pointInside) m.near += 1;
        // Only the rows of the part on the raster: Cairo clips the rest away (a fill's edges beside
        // the raster become vertical ones along its side, which cross no others).
        m.rows += RowsCrossed(low, high, height) * inside;
        m.strokeRows += RowsCrossed(low - reach, high + reach, height) * inside;
        if (inside > 0) {
            fill.Add(low, high);
            stroke.Add(low - reach, high + reach);
        }
        m.rectilinear = m.rectilinear && s.kind != SegmentKind::Cubic && (at.x == end.x || at.y == end.y);
        at = end;
    }
    if (m.rectilinear) m.rows = m.strokeRows = 0;
    // The square of the segments counts each pair twice, as the bound of the rows does.
    m.fillPairs = std::min(m.near * m.near, 2 * fill.Pairs());
    m.strokePairs = std::min(m.near * std::min<double>(m.near, kStrokePiece), 2 * stroke.Pairs());
    return m;
}

RowSpan RowsTouched(const PathMeasure &m, double reach) {
    const double margin = kMiterLimit * reach + 2;
    return {m.y0 - margin, m.y1 + margin};
}

double ItemWork(const VectorPicture &v, const Item &item, const RasterSize &size, RowSpan *rows) {
    const double width = static_cast<double>(size.width), height = static_cast<double>(size.height);
    const PixelFrame frame = FrameOf(v, width, height);
    auto area = [&](double x0, double y0, double x1, double y1) {
        return RowsCrossed(x0, x1, width) * RowsCrossed(y0, y1, height);
    };
    double work = kItem;
    const Attributes &a = v.states[item.state];
    if (item.kind == ItemKind::Text) {
        // Each glyph at its size in pixels, as far as the run of glyphs lies on the raster: the
        // box from the run's first origin to an em beyond its last, an em high about the baseline,
        // turned as the text is.
        TextPlacement text;
        if (!PlaceText(v, item, frame, text) || text.origins.empty()) return work;
        const double em = text.size;
        const double chars = static_cast<double>(text.origins.size());
        const double turn = DegreesToRadians(-text.angle), c = std::cos(turn), s = std::sin(turn);
        double x0 = text.x, x1 = text.x, y0 = text.y, y1 = text.y;
        for (const double u : {text.origins.front() - em, text.origins.back() + em})
            for (const double w : {text.baseline - em, text.baseline + em}) {
                const double x = text.x + u * c - w * s, y = text.y + u * s + w * c;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        if (rows != nullptr) *rows = {y0 - 2, y1 + 2};
        return work + kPixel * std::min(chars * em * em, area(x0, y0, x1, y1));
    }
    // The outline the painter draws, in its pixels.
    const int pen = PenPixels(a.pen, frame);
    const Outline outline = PixelOutline(v, item, frame, pen);
    if (outline.segments.empty()) return work;
    const double reach = a.pen.style != kPenNone ? pen / 2.0 : 0;
    const PathMeasure m = MeasurePath(outline.segments, reach, width, height);
    if (rows != nullptr) *rows = RowsTouched(m, reach);
    const double hidden = kHiddenSegment * (m.segments - m.near);
    if (outline.fillable && a.brush.style != kBrushNone) {
        // A hatch costs more a pixel than a colour, and an opaque one is laid on its background.
        const bool hatched = a.brush.style == kBrushHatched;
        const double perPixel = hatched ? kHatchPixel + (a.mode == kModeOpaque ? kPixel : 0) : kPixel;
        work += perPixel * area(m.x0, m.y0, m.x1, m.y1) + kEdgeRow * m.rows + kFillPair * m.fillPairs + hidden;
    }
    if (a.pen.style != kPenNone) {
        const double covered =
            std::min(area(m.x0 - reach, m.y0 - reach, m.x1 + reach, m.y1 + reach), m.shown * std::max(1, pen));
        work += kPixel * covered + 2 * kEdgeRow * m.strokeRows + kFillPair * m.strokePairs + hidden;
        // Every dash and dot is a stroke of its own for the rasteriser; those off the raster are
        // passed over.
        double period = 0;
        for (const double d : DashPixels(a.pen.style, pen)) period += d;
        if (period > 0) {
            const double pairs = static_cast<double>(DashPattern(a.pen.style).size()) / 2;
            work += pairs * (m.shown * kDash + (m.length - m.shown) * kHiddenDash) / period;
        }
    }
    return work;
}

}  // namespace vswpgconv
