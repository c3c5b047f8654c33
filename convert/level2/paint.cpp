#include "convert/level2/paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "convert/level2/pen_styles.h"

namespace vswpgconv::level2 {

namespace {

constexpr double kOffsetEdge = 32767;

Paint Solid(Rgb colour) {
    Paint p;
    p.kind = PaintKind::Solid;
    p.color = colour;
    return p;
}

// A two-colour pattern seen from a distance: each channel half one colour, half the other.
Rgb Mix(Rgb a, Rgb b) {
    auto half = [](uint8_t x, uint8_t y) { return static_cast<uint8_t>((x + y + 1) / 2); };
    return {half(a.r, b.r), half(a.g, b.g), half(a.b, b.b)};
}

std::vector<GradientStop> EvenStops(const std::vector<Rgb> &colours) {
    std::vector<GradientStop> stops(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        stops[i] = {static_cast<double>(i) / static_cast<double>(colours.size() - 1), colours[i]};
    return stops;
}

// Along the angle across the whole box: the first colour where the box begins in that direction,
// the last where it ends.
Paint Linear(const BrushState &brush, const Box &box, const Affine &toFrame) {
    const double radians = brush.gradient.angle * std::numbers::pi / 180;
    const double dx = std::cos(radians), dy = std::sin(radians);
    const double w = box.right - box.left, h = box.top - box.bottom;
    const double half = (std::fabs(w * dx) + std::fabs(h * dy)) / 2;
    if (!(half > 1e-9)) return Solid(brush.colours.front());
    const PathPoint centre = {(box.left + box.right) / 2, (box.bottom + box.top) / 2};
    Paint p;
    p.kind = PaintKind::Linear;
    p.stops = EvenStops(brush.colours);
    p.from = {centre.x - half * dx, centre.y - half * dy};
    p.to = {centre.x + half * dx, centre.y + half * dy};
    p.space = toFrame;
    return p;
}

// In the box stretched to the square -1..1 (so a circle there is the box's ellipse): from the
// centre the offsets place to the farthest corner.
Paint Radial(const BrushState &brush, const Box &box, const Affine &toFrame) {
    const double w = box.right - box.left, h = box.top - box.bottom;
    if (!(w > 1e-9) || !(h > 1e-9)) return Solid(brush.colours.front());
    const double ux = std::clamp(brush.gradient.xOffset / kOffsetEdge, -1.0, 1.0);
    const double uy = std::clamp(brush.gradient.yOffset / kOffsetEdge, -1.0, 1.0);
    const double radius = std::hypot(1 + std::fabs(ux), 1 + std::fabs(uy));
    Affine square;
    square.a = w / 2;
    square.d = h / 2;
    square.e = (box.left + box.right) / 2;
    square.f = (box.bottom + box.top) / 2;
    Paint p;
    p.kind = PaintKind::Radial;
    p.stops = EvenStops(brush.colours);
    p.centre = {ux, uy};
    p.radius = radius;
    p.space = toFrame.After(square);
    return p;
}

}  // namespace

Stroke MakeStroke(const PenState &pen, double unitScale, double dashScale) {
    Stroke s;
    s.visible = true;
    s.color = pen.colour;
    s.width = pen.width * unitScale;
    s.dashes = PenStyleDashes(pen.style);
    for (double &d : s.dashes) d *= dashScale;
    s.cap = LineCap::Butt;
    s.join = pen.join;
    return s;
}

Paint MakeFill(const BrushState &brush, const Box &ownBox, const Affine &toFrame) {
    if (brush.kind == kBrushSolid) {
        const Rgb fore = brush.colours.front();
        return Solid(brush.pattern == 0 ? fore : Mix(fore, brush.back));
    }
    if (brush.colours.size() < 2 || ownBox.empty()) return Solid(brush.colours.front());
    if (brush.kind == kBrushRadial || brush.kind == kBrushRectangular) return Radial(brush, ownBox, toFrame);
    return Linear(brush, ownBox, toFrame);
}

}  // namespace vswpgconv::level2
