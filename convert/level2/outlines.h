// The outlines of the drawing records, built as segments of the model (convert/picture.h): points
// given in a record's coordinates are mapped into the object's own space, where the bounding box
// that gradients span is measured, and from there into the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "convert/level2/model.h"

namespace vswpgconv::level2 {

struct Box {
    double left = std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double top = -std::numeric_limits<double>::infinity();

    bool empty() const { return left > right || bottom > top; }
    void Add(PathPoint p) {
        if (p.x < left) left = p.x;
        if (p.x > right) right = p.x;
        if (p.y < bottom) bottom = p.y;
        if (p.y > top) top = p.y;
    }
};

class OutlineBuilder {
public:
    // inner maps a record's points into the object's own space, outer maps that into the frame.
    OutlineBuilder(Outline &outline, const Affine &inner, const Affine &outer)
        : outline_(outline), inner_(inner), outer_(outer) {}

    void Move(PathPoint p) { Add(SegmentKind::Move, p); }
    void Line(PathPoint p) { Add(SegmentKind::Line, p); }
    void Cubic(PathPoint c1, PathPoint c2, PathPoint p);
    void Close();

    // The points so far in the object's own space.
    const Box &box() const { return box_; }

private:
    PathPoint Own(PathPoint p) {
        const PathPoint own = inner_.Map(p);
        box_.Add(own);
        return own;
    }
    void Add(SegmentKind kind, PathPoint p);

    Outline &outline_;
    Affine inner_, outer_;
    Box box_;
};

// Straight lines through n points; fewer than two draw nothing.
void AddPolyline(OutlineBuilder &out, const PathPoint *points, size_t n, bool closed);

// Cubic curves through nodes of three points each (incoming control, anchor, outgoing control):
// anchor to anchor with the outgoing control of one and the incoming of the next; closed, back
// from the last anchor to the first the same way.
void AddPolycurve(OutlineBuilder &out, const PathPoint *nodes, size_t nodeCount, bool closed);

// A rectangle between two corners, its corners quarter ellipses of radii rx, ry (each at most half
// the side; 0: square corners), counter-clockwise from the bottom edge.
void AddRoundedRectangle(OutlineBuilder &out, double x1, double y1, double x2, double y2, double rx, double ry);

enum class ArcClosure : uint8_t { Open, Pie };

// The ellipse of centre (cx, cy) and radii rx, ry from parametric angle start (radians,
// counter-clockwise) over sweep radians (at most a whole turn, which closes it as an ellipse); a
// pie is closed through the centre.
void AddEllipseArc(OutlineBuilder &out, double cx, double cy, double rx, double ry, double start, double sweep,
                   ArcClosure closure);

}  // namespace vswpgconv::level2
