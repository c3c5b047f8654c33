/*
 * Turns lines, curve nodes, rounded rectangles and elliptic arcs into Move, Line, Cubic and Close
 * segments through an OutlineBuilder. A point goes through the inner matrix, is added to the box,
 * and then goes through the outer one, so the box is in the object's space and the segments are in
 * the frame's. The shape functions share no state but the builder they are handed. They start with
 * a Move, and ArcPieces relies on them to have reached the arc's start before it adds its cubics.
 */
#include "convert/level2/outlines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vswpgconv::level2 {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

}  // namespace

void OutlineBuilder::Add(SegmentKind kind, PathPoint p) {
    Segment s;
    s.kind = kind;
    s.p[0] = outer_.Map(Own(p));
    outline_.segments.push_back(s);
}

// Controls enter the box like end points, so the box can be larger than the curve itself.
void OutlineBuilder::Cubic(PathPoint c1, PathPoint c2, PathPoint p) {
    Segment s;
    s.kind = SegmentKind::Cubic;
    s.p[0] = outer_.Map(Own(c1));
    s.p[1] = outer_.Map(Own(c2));
    s.p[2] = outer_.Map(Own(p));
    outline_.segments.push_back(s);
}

void OutlineBuilder::Close() {
    Segment s;
    s.kind = SegmentKind::Close;
    outline_.segments.push_back(s);
}

void AddPolyline(OutlineBuilder &out, const PathPoint *points, size_t n, bool closed) {
    if (n < 2) return;
    out.Move(points[0]);
    for (size_t i = 1; i < n; ++i) out.Line(points[i]);
    if (closed) out.Close();
}

void AddPolycurve(OutlineBuilder &out, const PathPoint *nodes, size_t nodeCount, bool closed) {
    // One node closed is still a loop, from its outgoing control back to its incoming one. Three
    // nodes give two cubics open, three closed.
    if (nodeCount == 0 || (nodeCount == 1 && !closed)) return;
    auto in = [&](size_t i) { return nodes[3 * i]; };
    auto anchor = [&](size_t i) { return nodes[3 * i + 1]; };
    auto outgoing = [&](size_t i) { return nodes[3 * i + 2]; };
    out.Move(anchor(0));
    for (size_t i = 1; i < nodeCount; ++i) out.Cubic(outgoing(i - 1), in(i), anchor(i));
    if (closed) {
        out.Cubic(outgoing(nodeCount - 1), in(0), anchor(0));
        out.Close();
    }
}

namespace {

// Pieces of at most a quarter turn, each one cubic whose controls lie along the tangents at a
// distance of 4/3 tan(angle / 4) radii: the usual close fit of an elliptic arc.
void ArcPieces(OutlineBuilder &out, double cx, double cy, double rx, double ry, double start, double sweep) {
    // 100 degrees gives two pieces of 50. The 1e-9 keeps a rounding excess from splitting an exact
    // quarter in two, and the lower bound of 1 keeps a zero sweep from dividing by zero.
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (kTurn / 4) - 1e-9)), 1, 4);
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double t0 = start;
    for (int i = 0; i < pieces; ++i) {
        const double t1 = t0 + step;
        const double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
        out.Cubic({cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0)}, {cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1)},
                  {cx + rx * c1, cy + ry * s1});
        t0 = t1;
    }
}

}  // namespace

void AddRoundedRectangle(OutlineBuilder &out, double x1, double y1, double x2, double y2, double rx, double ry) {
    const double l = std::min(x1, x2), r = std::max(x1, x2), b = std::min(y1, y2), t = std::max(y1, y2);
    // A 100 by 40 rectangle with radii 30 and 30 gets 30 and 20, so its corners do not overlap.
    rx = std::min(std::fabs(rx), (r - l) / 2);
    ry = std::min(std::fabs(ry), (t - b) / 2);
    if (rx <= 0 || ry <= 0) {
        out.Move({l, b});
        out.Line({r, b});
        out.Line({r, t});
        out.Line({l, t});
        out.Close();
        return;
    }
    const double q = kTurn / 4;
    out.Move({l + rx, b});
    out.Line({r - rx, b});
    ArcPieces(out, r - rx, b + ry, rx, ry, -q, q);
    out.Line({r, t - ry});
    ArcPieces(out, r - rx, t - ry, rx, ry, 0, q);
    out.Line({l + rx, t});
    ArcPieces(out, l + rx, t - ry, rx, ry, q, q);
    out.Line({l, b + ry});
    ArcPieces(out, l + rx, b + ry, rx, ry, 2 * q, q);
    out.Close();
}

void AddEllipseArc(OutlineBuilder &out, double cx, double cy, double rx, double ry, double start, double sweep,
                   ArcClosure closure) {
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    sweep = std::clamp(sweep, -kTurn, kTurn);
    const bool whole = std::fabs(sweep) >= kTurn - 1e-12;
    // A whole turn has no wedge to cut, so a pie of that size skips the lines to the centre.
    if (closure == ArcClosure::Pie && !whole) {
        out.Move({cx, cy});
        out.Line({cx + rx * std::cos(start), cy + ry * std::sin(start)});
    } else {
        out.Move({cx + rx * std::cos(start), cy + ry * std::sin(start)});
    }
    ArcPieces(out, cx, cy, rx, ry, start, sweep);
    if (whole || closure == ArcClosure::Pie) out.Close();
}

}  // namespace vswpgconv::level2
