// What the level-2 reader draws: the frame, outlines of every path record in the frame's units
// through every matrix, the flags' stroke and fill, compound paths with holes, pens, dashes and
// joins, brushes, patterns and gradients, in single and double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "convert/level2/level2.h"
#include "level2_recorder.h"
#include "wpg2_builder.h"

namespace {

using namespace wpg2test;
using vswpgconv::Level2End;
using vswpgconv::PaintKind;
using vswpgconv::PathPoint;
using vswpgconv::Rgb;
using vswpgconv::SegmentKind;
using vswpgconv::Shape;

// A picture of extent 0, 0 to 4000 x 2000 (no page settings) with what add puts in it.
template <typename F>
Read2 Draw(F add, uint8_t precision = 0) {
    Wpg2Builder b(precision);
    b.start(0, 0, 4000, 2000, false);
    add(b);
    Read2 r = ReadBytes(b.end().bytes());
    // An ASSERT cannot be used in a function that returns a value, so a failed read is only noted
    // here and the caller still gets its result. Tests that index into the shapes therefore do
    // well to assert their number first.
    EXPECT_EQ(r.result.end, Level2End::Ended) << r.result.error;
    return r;
}

// Gives the points where the pen comes to rest: the target of each move or line and the last point
// of each cubic, whose p[0] and p[1] are controls. A Close adds nothing, so a closed square yields
// four points, not five, and the indices used in the tests count on that.
std::vector<PathPoint> Ends(const Shape &s) {
    std::vector<PathPoint> out;
    for (const auto &g : s.outline.segments) {
        if (g.kind == SegmentKind::Move || g.kind == SegmentKind::Line) out.push_back(g.p[0]);
        if (g.kind == SegmentKind::Cubic) out.push_back(g.p[2]);
    }
    return out;
}

void ExpectNear(PathPoint got, PathPoint want, double tolerance = 1e-6) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

struct Bounds {
    // The limits start inside out, so the first point replaces all four; an outline without points
    // leaves the left beyond the right.
    double l = 1e300, b = 1e300, r = -1e300, t = -1e300;
};
// Control points count as well as end points, so this is the box of the control polygon and may be
// larger than the curve. For quarter arcs of an upright ellipse the controls lie on the sides of
// the box, and the two agree.
Bounds BoundsOf(const Shape &s) {
    Bounds out;
    for (const auto &g : s.outline.segments)
        for (int i = 0; i < (g.kind == SegmentKind::Cubic ? 3 : g.kind == SegmentKind::Close ? 0 : 1); ++i) {
            out.l = std::min(out.l, g.p[i].x), out.r = std::max(out.r, g.p[i].x);
            out.b = std::min(out.b, g.p[i].y), out.t = std::max(out.t, g.p[i].y);
        }
    return out;
}

bool Closed(const Shape &s) { return !s.outline.segments.empty() && s.outline.segments.back().kind == SegmentKind::Close; }

TEST(Level2Shapes, TheFlagsDecideStrokeFillAndClosing) {
    struct Case {
        uint16_t flags;
        bool drawn, stroked, filled, closed;
    };
    // A shape is drawn when it is framed or filled; closing alone makes nothing visible. The
    // columns after the flags are the results expected.
    const Case cases[] = {
        {kFramed, true, true, false, false},
        {kFramed | kClosed, true, true, false, true},
        {kClosed | kFilled, true, false, true, true},
        {kFramed | kClosed | kFilled, true, true, true, true},
        {kFilled, true, false, true, true},  // filled is closed
        {kClosed, false, false, false, false},
        {0, false, false, false, false},
    };
    for (const Case &c : cases) {
        const Read2 r = Draw([&](Wpg2Builder &b) { b.polyline(Head::Plain(c.flags), {{0, 0}, {100, 0}, {100, 100}}); });
        // This assertion also guards the indexing below, and a case that draws nothing ends at the
        // continue.
        ASSERT_EQ(r.sink.shapes.size(), c.drawn ? 1u : 0u) << c.flags;
        if (!c.drawn) continue;
        const Shape &s = r.sink.shapes[0];
        EXPECT_EQ(s.stroke.visible, c.stroked);
        EXPECT_EQ(s.fill.kind, c.filled ? PaintKind::Solid : PaintKind::None);
        EXPECT_EQ(s.outline.fillable, c.filled);
        EXPECT_EQ(Closed(s), c.closed);
        EXPECT_EQ(s.rule, vswpgconv::FillRule::EvenOdd);
    }
}

TEST(Level2Shapes, DefaultsAreABlackPenOfOneUnitAndABlackBrush) {
    // No pen or brush record is written, so everything checked below comes from the reader's
    // starting state.
    const Read2 r = Draw([](Wpg2Builder &b) {
        b.polyline(Head::Plain(kFramed | kClosed | kFilled), {{0, 0}, {100, 0}, {100, 100}});
    });
    ASSERT_EQ(r.sink.shapes.size(), 1u);
    const Shape &s = r.sink.shapes[0];
    EXPECT_EQ(s.stroke.color, (Rgb{0, 0, 0}));
    EXPECT_DOUBLE_EQ(s.stroke.width, 1);
    EXPECT_TRUE(s.stroke.dashes.empty());
    EXPECT_EQ(s.stroke.join, vswpgconv::LineJoin::Round);
    EXPECT_EQ(s.fill.color, (Rgb{0, 0, 0}));
}

TEST(Level2Shapes, TheFrameIsTheExtentInTwelveHundredthsOfAnInch) {
    // Extent 100, -50 to 700, 250 at 600 units an inch: 1 x 0.5 inch.
    Wpg2Builder b;
    // The width of 600 units at 600 an inch becomes 1200 frame units and the height of 300 becomes
    // 600. The lower left corner is subtracted before scaling: (700, 250) gives (600 x 2, 300 x
    // 2), which is (1200, 600).
    b.start(100, -50, 700, 250, false, 600);
    b.polyline(Head::Plain(kFramed), {{100, -50}, {700, 250}});
    const Read2 r = ReadBytes(b.end().bytes());
    ASSERT_EQ(r.sink.shapes.size(), 1u);
    EXPECT_EQ(r.sink.header().right, 1200);
    EXPECT_EQ(r.sink.header().top, 600);
    EXPECT_EQ(r.sink.header().unitsX, 1200);
    EXPECT_EQ(r.sink.header().flags, VW_VECTOR_FLAGS_BASE | VW_VECTOR_FLAG_RGB);
    EXPECT_EQ(r.sink.header().background, 0xFFFFFFu);
    ExpectNear(Ends(r.sink.shapes[0])[0], {0, 0});
    ExpectNear(Ends(r.sink.shapes[0])[1], {1200, 600});
    EXPECT_DOUBLE_EQ(r.sink.shapes[0].stroke.width, 2);  // one picture unit is two of the frame's
}

TEST(Level2Shapes, AnExtentOutsideItsViewportGivesWayToTheViewport) {
    const double viewport[4] = {0, 0, 1000, 500}, extent[4] = {5000, 5000, 6000, 6000};
    Wpg2Builder b;
    // The extent begins at 5000 while the viewport ends at 1000 and 500, so they do not overlap
    // and the viewport becomes the frame. Measured from the extent's corner, the first point would
    // land at 10 - 5000 = -4990 instead of 10.
    b.startWith(1200, 1200, viewport, extent, false);
    b.polyline(Head::Plain(kFramed), {{10, 20}, {30, 40}});
    const Read2 r = ReadBytes(b.end().bytes());
    EXPECT_EQ(r.sink.header().right, 1000);
    EXPECT_EQ(r.sink.header().top, 500);
    ExpectNear(Ends(r.sink.shapes[0])[0], {10, 20});
}

TEST(Level2Shapes, AFrameBeyondSixteenBitsIsDrawnAtFewerUnitsPerInch) {
    // 60,000 units of 1200 an inch: 50 inches, which 16-bit units cannot span.
    Wpg2Builder b;
    b.start(-30000, 0, 30000, 12000, false);
    b.polyline(Head::Plain(kFramed), {{-30000, 0}, {30000, 12000}});
    const Read2 r = ReadBytes(b.end().bytes());
    const WpgVectorHeader &h = r.sink.header();
    // Over 50 inches 32,767 units allow 655.34 an inch, rounded down to 655. The width is then 50
    // x 655 = 32750, and the height of 10 inches is 6550.
    EXPECT_EQ(h.unitsX, 655);  // the most whole units an inch that fit 32,767
    EXPECT_EQ(h.right, 32750);
    EXPECT_EQ(h.top, 6550);
    ExpectNear(Ends(r.sink.shapes[0])[1], {32750, 6550}, 1e-6);
}

TEST(Level2Shapes, DoublePrecisionReadsSixteenDotSixteenPositions) {
    // The same calls feed both builds, so any difference between the two results comes from the
    // precision alone.
    auto add = [](Wpg2Builder &b) {
        b.penSize(2.5);
        b.polyline(Head::Plain(kFramed), {{10.25, 20.5}, {3000.75, 1999.5}});
    };
    const Read2 wide = Draw(add, 1), narrow = Draw(add, 0);
    ASSERT_EQ(wide.sink.shapes.size(), 1u);
    ExpectNear(Ends(wide.sink.shapes[0])[0], {10.25, 20.5});
    ExpectNear(Ends(wide.sink.shapes[0])[1], {3000.75, 1999.5});
    EXPECT_DOUBLE_EQ(wide.sink.shapes[0].stroke.width, 2.5);
    // The same picture in 16-bit positions keeps their whole parts.
    ExpectNear(Ends(narrow.sink.shapes[0])[1], {3000, 1999});
    EXPECT_DOUBLE_EQ(narrow.sink.shapes[0].stroke.width, 2);
}

TEST(Level2Shapes, MatricesComposeFromTheObjectOutward) {
    // A point (10, 0) of a polyline scaled by 2 inside a group turned by 90 degrees inside a group
    // moved by (1000, 500): (20, 0), then (0, 20), then (1000, 520).
    const Read2 r = Draw([](Wpg2Builder &b) {
        // The first group's only member is the second group, whose only member is the scaled
        // polyline. With those counts used up, the last polyline belongs to neither group.
        b.group(Head::WithMatrix(0, 1, 0, 0, 1, 1000, 500), 0, 0, 100, 100, 1);
        b.group(Head::WithMatrix(0, 0, 1, -1, 0, 0, 0), 0, 0, 100, 100, 1);
        b.polyline(Head::WithMatrix(kFramed, 2, 0, 0, 2, 0, 0), {{0, 0}, {10, 0}});
        // After the groups: no matrix left.
        b.polyline(Head::Plain(kFramed), {{0, 0}, {10, 0}});
    });
    ASSERT_EQ(r.sink.shapes.size(), 2u);
    ExpectNear(Ends(r.sink.shapes[0])[0], {1000, 500});
    // The order matters: moving first, then turning, then scaling would take (10, 0) to (1010,
    // 500), (-500, 1010) and at last (-1000, 2020).
    ExpectNear(Ends(r.sink.shapes[0])[1], {1000, 520});
    ExpectNear(Ends(r.sink.shapes[1])[1], {10, 0});
    // The pen keeps its width through the matrices.
    EXPECT_DOUBLE_EQ(r.sink.shapes[0].stroke.width, 1);
}

TEST(Level2Shapes, TheRotationAngleIsNotUsedTheMatrixIs) {
    Head head = Head::WithMatrix(kFramed, 0, 1, -1, 0, 0, 0);  // +90 degrees
    head.flags |= kRotation;
    // Angle and matrix contradict each other on purpose. The matrix takes (100, 0) to (0, 100),
    // while turning by the stored angle would give (0, -100), so the result shows which one was
    // used.
    head.angle = -90;  // stored with the other sign
    const Read2 r = Draw([&](Wpg2Builder &b) { b.polyline(head, {{0, 0}, {100, 0}}); });
    ExpectNear(Ends(r.sink.shapes[0])[1], {0, 100});
}

TEST(Level2Shapes, ACompoundPathIsOneEvenOddOutlineWithItsContainersLook) {
    const Read2 r = Draw([](Wpg2Builder &b) {
        b.brushColour({0, 0, 200});
        // The container claims the next two polylines as its parts. Its flags, its matrix and the
        // brush in force when it appears hold for both of them.
        b.compound(Head::WithMatrix(kFramed | kClosed | kFilled, 1, 0, 0, 1, 100, 0), 2);
        // Parts that say otherwise: the container's flags decide.
        b.polyline(Head::Plain(kClosed | kFilled, 2), {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
        b.polyline(Head::Plain(0, 3), {{250, 250}, {750, 250}, {750, 750}, {250, 750}});
        b.brushColour({200, 0, 0});  // after the container: not its brush
    });
    ASSERT_EQ(r.sink.shapes.size(), 1u);
    const Shape &s = r.sink.shapes[0];
    EXPECT_EQ(s.rule, vswpgconv::FillRule::EvenOdd);
    EXPECT_TRUE(s.stroke.visible);
    EXPECT_EQ(s.fill.color, (Rgb{0, 0, 200}));
    size_t moves = 0, closes = 0;
    for (const auto &g : s.outline.segments) {
        // A comparison adds 1 when it is true, so these lines count the segments of each kind.
        moves += g.kind == SegmentKind::Move;
        closes += g.kind == SegmentKind::Close;
    }
    // Two moves and two closes in one shape mean two closed rings, which the even-odd rule needs
    // to leave the inner square empty. As two separate shapes the second would be painted over the
    // first.
    EXPECT_EQ(moves, 2u);
    EXPECT_EQ(closes, 2u);
    // The outer square fills indices 0 to 3, so index 4 is the first point of the hole: 250 + 100
    // = 350 across, with the height unchanged.
    ExpectNear(Ends(s)[4], {350, 250});  // the hole, moved by the container's matrix
}

TEST(Level2Shapes, PolycurvesRunAnchorToAnchorThroughTheControlsBetween) {
    // Nodes (in, anchor, out): (0,0) (100,0) (200,100); (300,100) (400,0) (500,-100).
    const std::vector<Point> nodes = {{0, 0}, {100, 0}, {200, 100}, {300, 100}, {400, 0}, {500, -100}};
    const Read2 r = Draw([&](Wpg2Builder &b) {
        // Two nodes give one curve when the path is open. It starts at the first anchor, (100, 0),
        // and leaves out the first node's incoming control and the last node's outgoing one,
        // having no curve on those sides.
        b.polycurve(Head::Plain(kFramed), nodes);
        b.polycurve(Head::Plain(kFramed | kClosed), nodes);
    });
    ASSERT_EQ(r.sink.shapes.size(), 2u);
    const auto &open = r.sink.shapes[0].outline.segments;
    ASSERT_EQ(open.size(), 2u);
    ExpectNear(open[0].p[0], {100, 0});
    EXPECT_EQ(open[1].kind, SegmentKind::Cubic);
    ExpectNear(open[1].p[0], {200, 100});
    ExpectNear(open[1].p[1], {300, 100});
    ExpectNear(open[1].p[2], {400, 0});
    // Closed: back from the last anchor by its outgoing control and the first's incoming one.
    const auto &closed = r.sink.shapes[1].outline.segments;
    // The four segments are the move, the curve of the open path, the curve back to the start and
    // the close.
    ASSERT_EQ(closed.size(), 4u);
    ExpectNear(closed[2].p[0], {500, -100});
    ExpectNear(closed[2].p[1], {0, 0});
    ExpectNear(closed[2].p[2], {100, 0});
    EXPECT_EQ(closed[3].kind, SegmentKind::Close);
}

TEST(Level2Shapes, RectanglesHaveEllipticCornersOfAtMostHalfTheirSides) {
    const Read2 r = Draw([](Wpg2Builder &b) {
        b.rectangle(Head::Plain(kFramed), 0, 0, 1000, 400);
        b.rectangle(Head::Plain(kFramed), 0, 0, 1000, 400, 100, 50);
        // Radii of 5000 are cut to half the sides, 500 and 200, so the straight sides shrink to
        // nothing.
        b.rectangle(Head::Plain(kFramed), 0, 0, 1000, 400, 5000, 5000);  // an ellipse at most
    });
    ASSERT_EQ(r.sink.shapes.size(), 3u);
    EXPECT_EQ(Ends(r.sink.shapes[0]).size(), 4u);
    EXPECT_TRUE(Closed(r.sink.shapes[0]));
    const std::vector<PathPoint> round = Ends(r.sink.shapes[1]);
    // The outline begins on the bottom side just past the first corner, one horizontal radius from
    // the left. The bottom line ends at index 1, and the arc after it ends at index 2, one
    // vertical radius up the right side.
    ExpectNear(round[0], {100, 0});
    ExpectNear(round[2], {1000, 50});  // the first corner's arc ends on the right side
    // Only the two rounded rectangles are measured: the corners must stay within the box and still
    // touch its sides.
    for (int i = 1; i < 3; ++i) {
        const Bounds box = BoundsOf(r.sink.shapes[i]);
        EXPECT_NEAR(box.l, 0, 1e-9);
        EXPECT_NEAR(box.r, 1000, 1e-9);
        EXPECT_NEAR(box.t, 400, 1e-9);
    }
    // With the horizontal radius cut to 500, the starting point moves to the middle of the bottom
    // side.
    ExpectNear(Ends(r.sink.shapes[2])[0], {500, 0});
}

TEST(Level2Shapes, ArcsAreWholeEllipsesWhenTheirEndsMeetElsePies) {
    const Read2 r = Draw([](Wpg2Builder &b) {
        // The centre and radii give a box from 1000 - 600 = 400 to 1600 across and from 800 - 300
        // = 500 to 1100 up.
        b.ellipse(Head::Plain(kFramed | kClosed | kFilled), {1000, 800}, {600, 300});
        // From the point right of the centre counter-clockwise to the one above it: a quarter.
        b.arc(Head::Plain(kFramed | kClosed | kFilled), {1000, 800}, {600, 300}, {600, 0}, {0, 300});
        // The same quarter without closing or filling, to show that the centre joins the outline
        // only for a pie.
        b.arc(Head::Plain(kFramed), {1000, 800}, {600, 300}, {600, 0}, {0, 300});
    });
    ASSERT_EQ(r.sink.shapes.size(), 3u);
    const Bounds whole = BoundsOf(r.sink.shapes[0]);
    EXPECT_NEAR(whole.l, 400, 1e-6);
    EXPECT_NEAR(whole.r, 1600, 1e-6);
    EXPECT_NEAR(whole.b, 500, 1e-6);
    EXPECT_NEAR(whole.t, 1100, 1e-6);
    EXPECT_TRUE(Closed(r.sink.shapes[0]));
    const std::vector<PathPoint> pie = Ends(r.sink.shapes[1]);
    // A pie starts at the centre, runs to the beginning of the arc and follows it to its end; the
    // close supplies the line back. The arc's ends are given relative to the centre, so (600, 0)
    // becomes (1600, 800).
    ExpectNear(pie.front(), {1000, 800});
    ExpectNear(pie[1], {1600, 800});
    ExpectNear(pie.back(), {1000, 1100});
    EXPECT_TRUE(Closed(r.sink.shapes[1]));
    const std::vector<PathPoint> open = Ends(r.sink.shapes[2]);
    ExpectNear(open.front(), {1600, 800});
    ExpectNear(open.back(), {1000, 1100});
    EXPECT_FALSE(Closed(r.sink.shapes[2]));
}

TEST(Level2Shapes, PensGiveColourWidthDashesAndJoins) {
    const Read2 r = Draw([](Wpg2Builder &b) {
        // Attributes stay in force until they are set again, so each polyline below is drawn with
        // the latest pen. The three polylines are alike, which leaves the pen as the only
        // difference between the shapes.
        b.penColour({1, 2, 3}).penSize(30, 20).penStyle(8).lineJoin(1);
        b.polyline(Head::Plain(kFramed), {{0, 0}, {100, 0}});
        b.penSize(0).penStyle(99).lineJoin(2);
        b.polyline(Head::Plain(kFramed), {{0, 0}, {100, 0}});
        b.lineJoin(3).penStyle(0);
        b.polyline(Head::Plain(kFramed), {{0, 0}, {100, 0}});
    });
    ASSERT_EQ(r.sink.shapes.size(), 3u);
    const auto &a = r.sink.shapes[0].stroke;
    EXPECT_EQ(a.color, (Rgb{1, 2, 3}));
    EXPECT_DOUBLE_EQ(a.width, 30);
    EXPECT_EQ(a.dashes, (std::vector<double>{164, 55, 18, 55}));
    EXPECT_EQ(a.join, vswpgconv::LineJoin::Miter);
    EXPECT_EQ(a.cap, vswpgconv::LineCap::Butt);
    const auto &b = r.sink.shapes[1].stroke;
    EXPECT_DOUBLE_EQ(b.width, 0);  // the thinnest line
    EXPECT_TRUE(b.dashes.empty());  // a style beyond the table is solid
    EXPECT_EQ(b.join, vswpgconv::LineJoin::Bevel);
    EXPECT_EQ(r.sink.shapes[2].stroke.join, vswpgconv::LineJoin::Round);
}

TEST(Level2Shapes, DashesAreTwelveHundredthsOfAnInchWhateverTheUnits) {
    Wpg2Builder b;
    // At 600 units an inch, lengths from the picture double on their way into the frame, as a pen
    // of one unit does. The dashes must not double with them and stay at 73.
    b.start(0, 0, 1000, 1000, false, 600);
    b.penStyle(3);
    b.polyline(Head::Plain(kFramed), {{0, 0}, {100, 0}});
    const Read2 r = ReadBytes(b.end().bytes());
    EXPECT_EQ(r.sink.shapes[0].stroke.dashes, (std::vector<double>{73, 73}));
}

TEST(Level2Shapes, BrushPatternsMixForeAndBackColour) {
    const Read2 r = Draw([](Wpg2Builder &b) {
        b.brushColour({200, 0, 100}).brushBack({0, 100, 255}).brushPattern(2);
        b.polyline(Head::Plain(kFilled | kClosed), {{0, 0}, {100, 0}, {100, 100}});
        b.brushPattern(0);
        b.polyline(Head::Plain(kFilled | kClosed), {{0, 0}, {100, 0}, {100, 100}});
    });
    // Pattern 2 mixes the two colours half and half: 200 and 0 give 100, 0 and 100 give 50, and
    // 100 and 255 give 177.5, rounded up to 178. Pattern 0 shows the fore colour alone.
    EXPECT_EQ(r.sink.shapes[0].fill.color, (Rgb{100, 50, 178}));
    EXPECT_EQ(r.sink.shapes[1].fill.color, (Rgb{200, 0, 100}));
}

TEST(Level2Shapes, LinearGradientsRunAlongTheirAngleAcrossTheBox) {
    const std::vector<Colour> two = {{255, 0, 0}, {0, 0, 255}};
    const Read2 r = Draw([&](Wpg2Builder &b) {
        // At angle 0 the gradient runs from left to right through the middle of the 1000 x 400
        // box, at height 200; at 90 it runs upwards at 500 across.
        b.brushGradient(0, 0, 0).gradientColours(1, two);
        b.rectangle(Head::Plain(kFilled), 0, 0, 1000, 400);
        b.brushGradient(90, 0, 0).gradientColours(1, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
        b.rectangle(Head::Plain(kFilled), 0, 0, 1000, 400);
        // A gradient brush without a gradient record of its own takes the latest one.
        b.gradientColours(10, two);
        b.rectangle(Head::WithMatrix(kFilled, 2, 0, 0, 1, 500, 0), 0, 0, 1000, 400);
        // The colours of the last gradient are still there to be taken, so this checks that a
        // plain brush colour really puts the gradient aside.
        b.brushColour({9, 9, 9});  // a solid brush ends the gradient
        b.rectangle(Head::Plain(kFilled), 0, 0, 1000, 400);
    });
    ASSERT_EQ(r.sink.shapes.size(), 4u);
    const auto &along = r.sink.shapes[0].fill;
    EXPECT_EQ(along.kind, PaintKind::Linear);
    ExpectNear(along.from, {0, 200});
    ExpectNear(along.to, {1000, 200});
    ASSERT_EQ(along.stops.size(), 2u);
    EXPECT_EQ(along.stops[0].color, (Rgb{255, 0, 0}));
    // An object without a matrix needs no mapping, so from and to are already in frame units.
    EXPECT_TRUE(along.space.identity());
    const auto &up = r.sink.shapes[1].fill;
    ExpectNear(up.from, {500, 0});
    ExpectNear(up.to, {500, 400});
    ASSERT_EQ(up.stops.size(), 3u);
    // Three colours are spaced evenly, which puts the second one halfway.
    EXPECT_DOUBLE_EQ(up.stops[1].offset, 0.5);
    // In the object's own space, mapped by its matrix.
    const auto &moved = r.sink.shapes[2].fill;
    // The angle of 90 is still in force, so the line starts at the bottom middle of the box as it
    // was before the matrix. The space then maps it: 2 x 500 + 500 = 1500 across.
    ExpectNear(moved.from, {500, 0});
    EXPECT_EQ(moved.space, (vswpgconv::Affine{2, 0, 0, 1, 500, 0}));
    EXPECT_EQ(r.sink.shapes[3].fill.kind, PaintKind::Solid);
}

TEST(Level2Shapes, RadialGradientsSpreadFromTheOffsetsCentreOverTheBox) {
    const Read2 r = Draw([](Wpg2Builder &b) {
        // The full horizontal offset puts the centre on the right edge of the box, which spans 600
        // to 1400 and 800 to 1200; the second brush has no offset and keeps its centre in the
        // middle.
        b.brushGradient(0, 32767, 0).gradientColours(4, {{255, 255, 0}, {128, 0, 128}});
        b.ellipse(Head::Plain(kFilled | kClosed), {1000, 1000}, {400, 200});
        b.brushGradient(0, 0, 0).gradientColours(3, {{255, 255, 0}, {128, 0, 128}});
        b.ellipse(Head::Plain(kFilled | kClosed), {1000, 1000}, {400, 200});
    });
    ASSERT_EQ(r.sink.shapes.size(), 2u);
    const auto &p = r.sink.shapes[0].fill;
    EXPECT_EQ(p.kind, PaintKind::Radial);
    // The box stretched to -1..1: its centre at the right edge, the farthest corner two across.
    const PathPoint centre = p.space.Map(p.centre);
    ExpectNear(centre, {1400, 1000});
    // In the stretched box the centre is at (1, 0) and the farthest corners are at (-1, 1) and
    // (-1, -1), two across and one up or down. The radius reaches them, so the colours cover the
    // whole box.
    EXPECT_NEAR(p.radius, std::hypot(2.0, 1.0), 1e-12);
    // The corner (-1, 1) must land on the upper left of the real box, which proves the scale and
    // the direction of both axes.
    ExpectNear(p.space.Map({-1, 1}), {600, 1200});
    ExpectNear(r.sink.shapes[1].fill.space.Map(r.sink.shapes[1].fill.centre), {1000, 1000});
}

}  // namespace
