// Shapes whose look the format states outright: an outline of any number of sub-paths (straight or
// cubic), the rule that decides its inside, a fill that may be a gradient, and a stroke with its
// own width, dashes, caps and joins. Level-2 pictures draw with nothing else; their reader resolves
// every record (matrices, brushes, pens) into these before a writer sees them, so that a writer only
// maps picture units to its pixels and draws.
//
// Units and axes are those of every item of the model (picture.h): 1200 to the inch, y growing
// upward, the frame's bottom-left corner at 0, 0.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/model/picture.h"

namespace vswpgconv {

// An affine map of the plane: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    PathPoint Map(PathPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The map that applies inner first, then this one.
    Affine After(const Affine &inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
    }
    bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
    friend bool operator==(const Affine &, const Affine &) = default;
};

enum class FillRule : uint8_t { EvenOdd, NonZero };
enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct GradientStop {
    double offset = 0;  // 0 to 1, increasing from stop to stop
    Rgb color;
};

enum class PaintKind : uint8_t { None, Solid, Linear, Radial };

// What fills a shape. Gradients are given in a space of their own that `space` maps into picture
// units (so that a circle there may be an ellipse on the page); beyond their ends they keep the
// colour of the nearest stop.
struct Paint {
    PaintKind kind = PaintKind::None;
    Rgb color;                        // Solid
    std::vector<GradientStop> stops;  // Linear and Radial: at least two
    PathPoint from, to;               // Linear: offset 0 at from, 1 at to
    PathPoint centre;                 // Radial: offset 0 at centre,
    double radius = 0;                //   1 on the circle of this radius
    Affine space;
};

struct Stroke {
    bool visible = false;
    Rgb color;
    double width = 0;            // picture units; 0 is the thinnest line, one output pixel
    std::vector<double> dashes;  // on, off, on, ... lengths in picture units; empty: solid
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Round;
};

struct Shape {
    Outline outline;  // sub-paths each begin with a Move; Close ends a closed one
    FillRule rule = FillRule::EvenOdd;
    Paint fill;  // None: not filled
    Stroke stroke;
};

}  // namespace vswpgconv
