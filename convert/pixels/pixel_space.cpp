#include "convert/pixels/pixel_space.h"

#include <algorithm>
#include <cmath>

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

HatchKind HatchKindOf(uint16_t hatch) {
    return static_cast<HatchKind>(hatch <= kHatchDiagonalCross ? hatch : kHatchHorizontal);
}

HatchTile BrushTile(const Brush &brush, const PixelFrame &frame) {
    return MakeHatchTile(HatchKindOf(brush.hatch), frame.k(), kHatchSpacing, kHatchLineWidth);
}

Outline PixelOutline(const VectorPicture &window, const Item &item, const PixelFrame &frame, int penPixels,
                     bool *snapped) {
    Outline out = ItemOutline(window, item, true);
    const bool snap = Straight(item.kind) && !Turns(window.states[item.state].rotation);
    const bool odd = penPixels % 2 != 0;
    auto onGrid = [odd](double v) { return odd ? std::floor(v) + 0.5 : std::round(v); };
    for (Segment &s : out.segments)
        for (int i = 0; i < PointsOf(s); ++i) {
            s.p[i] = frame.Map(s.p[i]);
            if (snap) s.p[i] = {onGrid(s.p[i].x), onGrid(s.p[i].y)};
        }
    if (snapped) *snapped = snap;
    return out;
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

}  // namespace vswpgconv
