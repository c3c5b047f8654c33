// A dashed stroke as the filled outline of its dashes, worked out once in output pixels.
//
// A renderer strokes a dashed outline dash by dash, each dash a stroke of its own; where the pen is
// wider than the outline it runs around (a pen of 40 pixels around an ellipse of 16), the inner
// edge of a curved dash passes its centre, and renderers differ in what they fill there (one
// leaves a hole the others fill). Given as filled polygons instead, every renderer fills the same
// pixels: each dash is the union of a quadrilateral a straight piece, its joins and caps, all of
// them turning the same way and filled with the non-zero rule.
#pragma once

#include <vector>

#include "convert/model/picture.h"
#include "convert/model/shape.h"

namespace vswpgconv {

// A dashed stroke is drawn as filled dashes when its pen is at least half as wide as the larger
// side of its outline's bounding box (at least the radius of a circle): the inner edges of its
// curved dashes then cross, and renderers begin to differ (measured on circles: from a pen of about
// 1.2 times the radius, one renderer's hole grows to a fifth of the pen's width at 2.5). A dashed
// curve of a pen of two pixels or more is drawn so too: each renderer measures the length along a
// curve its own way, and on a long curve their dashes drift apart by whole dashes. An outline of
// more than kMostFilledSegments segments, of more than kLargestDashOutline points once its curves
// are flattened, or of more dashes than that, is stroked as it is: the dashes of a wide pen overlap
// one another, and a rasteriser's work grows with the square of the crossings of what it fills in
// one go (a scribble of 250 points under a pen of 40 pixels fills in twice the time it strokes in);
// and so is a pen narrower than kNarrowestFilledDashes pixels, which has no inside to leave a hole
// in (a hairline's dots stay strokes, on whole pixels).
constexpr size_t kMostFilledSegments = 256, kLargestDashOutline = 8192;
constexpr double kNarrowestFilledDashes = 4, kNarrowestFilledCurve = 2;

struct DashedPen {
    double width = 1;             // pixels
    std::vector<double> dashes;   // an even count of lengths, whole periods, not all zero
    double offset = 0;            // into the pattern at each sub-path's start
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
};

// Whether the pen, dashed, is wide enough for its outline to be drawn as filled dashes.
bool FillsDashes(const Outline &outline, const DashedPen &pen);

// The dashes of the pen along outline (in pixels) as closed sub-paths to fill with the non-zero
// rule; empty when FillsDashes is false or when nothing would be drawn.
Outline DashOutline(const Outline &outline, const DashedPen &pen);

}  // namespace vswpgconv
