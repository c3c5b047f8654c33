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
    char words[160];
    std::snprintf(words, sizeof words, "%.1f billion steps, above %.1f billion", work / 1e9, bound / 1e9);
    return std::string("the picture is too complex to draw as a PNG (an estimated ") + words +
           "): SVG and PDF keep it as vectors";
}

double ItemWork(const VectorPicture &v, const Item &item, const RasterSize &size) {
    const double width = static_cast<double>(size.width), height = static_cast<double>(size.height);
    const double sx = width / std::max(v.width(), 1), sy = height / std::max(v.height(), 1);
    const double scale = std::max(sx, sy);
    const WpgVectorHeader &h = v.header;
    // The area of a box in device pixels, clipped to the raster.
    auto area = [&](double x0, double y0, double x1, double y1) {
        const double left = std::clamp((std::min(x0, x1) - h.left) * sx, 0.0, width);
        const double right = std::clamp((std::max(x0, x1) - h.left) * sx, 0.0, width);
        const double top = std::clamp((h.top - std::max(y0, y1)) * sy, 0.0, height);
        const double bottom = std::clamp((h.top - std::min(y0, y1)) * sy, 0.0, height);
        return (right - left) * (bottom - top);
    };
    double work = kItem;
    const Attributes &a = v.states[item.state];
    if (item.kind == ItemKind::Text) {
        const double em = TextHeight(a.font) * scale;
        const double chars = static_cast<double>(item.count);
        const double reach = chars * TextHeight(a.font);
        return work + kPixel * std::min(chars * em * em, area(item.x1 - reach, item.y1 - reach, item.x1 + reach, item.y1 + reach));
    }
    const Outline outline = ItemOutline(v, item);
    if (outline.segments.empty()) return work;
    // The bounding box, the length and the rows the edges cross (what a scan converter walks).
    double x0 = outline.segments[0].p[0].x, x1 = x0, y0 = outline.segments[0].p[0].y, y1 = y0;
    double length = 0, rows = 0;
    bool rectilinear = true;  // horizontal and vertical lines alone take the rasteriser's fast path
    PathPoint at = outline.segments[0].p[0];
    for (const Segment &s : outline.segments) {
        const PathPoint end = s.kind == SegmentKind::Close ? outline.segments[0].p[0] : EndOf(s);
        if (s.kind != SegmentKind::Move) {
            length += s.kind == SegmentKind::Close ? Distance(at, end) : Length(at, s);
            double low = std::min(at.y, end.y), high = std::max(at.y, end.y);
            for (int i = 0; s.kind == SegmentKind::Cubic && i < 2; ++i) {
                low = std::min(low, s.p[i].y);
                high = std::max(high, s.p[i].y);
            }
            rows += (high - low) * sy;
            rectilinear = rectilinear && s.kind != SegmentKind::Cubic && (at.x == end.x || at.y == end.y);
        }
        at = end;
        for (int i = 0; s.kind != SegmentKind::Close && i < (s.kind == SegmentKind::Cubic ? 3 : 1); ++i) {
            x0 = std::min(x0, s.p[i].x);
            x1 = std::max(x1, s.p[i].x);
            y0 = std::min(y0, s.p[i].y);
            y1 = std::max(y1, s.p[i].y);
        }
    }
    if (rectilinear) rows = 0;
    const double segments = static_cast<double>(outline.segments.size());
    const bool fills = outline.fillable && a.brush.style != kBrushNone;
    if (fills) {
        // A hatch costs more a pixel than a colour, and an opaque one is laid on its background.
        const bool hatched = a.brush.style == kBrushHatched;
        const double perPixel = hatched ? kHatchPixel + (a.mode == kModeOpaque ? kPixel : 0) : kPixel;
        work += perPixel * area(x0, y0, x1, y1) + kEdgeRow * rows + kFillPair * segments * segments;
    }
    if (a.pen.style != kPenNone) {
        const double reach = a.pen.width / 2.0;
        const double covered = std::min(area(x0 - reach, y0 - reach, x1 + reach, y1 + reach),
                                        length * scale * std::max(1.0, a.pen.width * scale));
        work += kPixel * covered + 2 * kEdgeRow * (rows + (rectilinear ? 0 : a.pen.width * sy)) +
                kFillPair * segments * std::min<double>(segments, kStrokePiece);
        // Every dash and dot is a stroke of its own for the rasteriser.
        const std::vector<double> dashes = DashPattern(a.pen.style);
        double period = 0;
        for (const double d : dashes) period += d;
        if (period > 0) {
            // The pattern repeats every period pen pixels along the outline's length in pixels.
            const double pen = PenPixels(a.pen, {0, 0, sx, sy});
            work += kDash * (dashes.size() / 2.0) * length * scale / (period * pen);
        }
    }
    return work;
}

}  // namespace vswpgconv
