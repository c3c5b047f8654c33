// Dashed strokes as filled outlines: which pens take them, and that the non-zero rule fills just
// the dashes, their joins and caps, with no hole where the pen is wider than its outline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/pixels/dash_outline.h"

namespace {

using namespace vswpgconv;

Outline Path(std::vector<PathPoint> points, bool closed) {
    Outline o;
    o.segments.push_back({SegmentKind::Move, {points[0], {}, {}}});
    for (size_t i = 1; i < points.size(); ++i) o.segments.push_back({SegmentKind::Line, {points[i], {}, {}}});
    if (closed) o.segments.push_back({SegmentKind::Close, {}});
    return o;
}

// A circle of radius r about c in four cubic quarters.
Outline Circle(PathPoint c, double r) {
    const double k = 0.5523 * r;
    Outline o;
    o.segments = {{SegmentKind::Move, {{c.x + r, c.y}, {}, {}}},
                  {SegmentKind::Cubic, {{c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}}},
                  {SegmentKind::Cubic, {{c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}}},
                  {SegmentKind::Cubic, {{c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}}},
                  {SegmentKind::Cubic, {{c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}}},
                  {SegmentKind::Close, {}}};
    return o;
}

// The winding number of the outline about p, its curves in fine straight pieces.
int Winding(const Outline &o, PathPoint p) {
    std::vector<std::vector<PathPoint>> loops;
    PathPoint at;
    for (const Segment &s : o.segments) {
        if (s.kind == SegmentKind::Move) {
            loops.push_back({s.p[0]});
            at = s.p[0];
        } else if (s.kind == SegmentKind::Line) {
            loops.back().push_back(at = s.p[0]);
        } else if (s.kind == SegmentKind::Cubic) {
            for (int i = 1; i <= 64; ++i) {
                const double t = i / 64.0, u = 1 - t;
                loops.back().push_back({u * u * u * at.x + 3 * u * u * t * s.p[0].x + 3 * u * t * t * s.p[1].x + t * t * t * s.p[2].x,
                                        u * u * u * at.y + 3 * u * u * t * s.p[0].y + 3 * u * t * t * s.p[1].y + t * t * t * s.p[2].y});
            }
            at = s.p[2];
        }
    }
    int winding = 0;
    for (const std::vector<PathPoint> &loop : loops)
        for (size_t i = 0; i < loop.size(); ++i) {
            const PathPoint a = loop[i], b = loop[(i + 1) % loop.size()];
            const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (a.y <= p.y && b.y > p.y && cross > 0) ++winding;
            if (a.y > p.y && b.y <= p.y && cross < 0) --winding;
        }
    return winding;
}

DashedPen Pen(double width, std::vector<double> dashes, LineCap cap = LineCap::Butt, LineJoin join = LineJoin::Miter) {
    DashedPen pen;
    pen.width = width;
    pen.dashes = std::move(dashes);
    pen.cap = cap;
    pen.join = join;
    return pen;
}

TEST(DashOutline, OnlyADashedPenAsWideAsItsOutlineIsFilled) {
    const Outline box = Path({{10, 10}, {26, 10}, {26, 22}, {10, 22}}, true);  // 16 x 12
    EXPECT_TRUE(FillsDashes(box, Pen(8, {6, 3})));
    EXPECT_FALSE(FillsDashes(box, Pen(7, {6, 3}))) << "narrower than half the box";
    EXPECT_FALSE(FillsDashes(box, Pen(40, {}))) << "solid";
    EXPECT_TRUE(DashOutline(box, Pen(40, {})).segments.empty());
    EXPECT_FALSE(FillsDashes(Path({{0, 5}, {100, 5}}, false), Pen(1, {3, 3}))) << "a dotted line";
    EXPECT_FALSE(FillsDashes(Path({{0, 5}, {1, 5}}, false), Pen(3, {3, 3}))) << "too thin to leave a hole";
    // A curve, however large: its dashes where every renderer draws them.
    EXPECT_TRUE(FillsDashes(Circle({500, 500}, 400), Pen(2, {9, 3})));
    EXPECT_FALSE(FillsDashes(Circle({500, 500}, 400), Pen(1, {9, 3}))) << "a hairline";
    // Too many dashes or segments to fill: stroked as it is.
    EXPECT_TRUE(DashOutline(Path({{0, 5}, {100000, 5}}, false), Pen(50000, {3, 3})).segments.empty());
    std::vector<PathPoint> scribble;
    for (int i = 0; i <= 300; ++i) scribble.push_back({static_cast<double>(i % 7), static_cast<double>(i % 5)});
    EXPECT_FALSE(FillsDashes(Path(scribble, false), Pen(40, {60, 30})));
}

TEST(DashOutline, AWidePenAroundASmallCircleLeavesNoHole) {
    // A pen of 40 around a circle of radius 6: the inner edges of the dashes cross the centre.
    const PathPoint c{100, 100};
    struct Case {
        const char *what;
        LineCap cap;
        LineJoin join;
    };
    for (const Case &k : {Case{"butt", LineCap::Butt, LineJoin::Miter}, Case{"round", LineCap::Round, LineJoin::Round},
                          Case{"square", LineCap::Square, LineJoin::Bevel}}) {
        const Outline filled = DashOutline(Circle(c, 6), Pen(40, {30, 6}, k.cap, k.join));
        ASSERT_FALSE(filled.segments.empty()) << k.what;
        EXPECT_GT(Winding(filled, c), 0) << k.what << ": the centre";
        EXPECT_GT(Winding(filled, {c.x + 20, c.y + 10}), 0) << k.what << ": within the first dash";
        EXPECT_EQ(Winding(filled, {c.x + 40, c.y}), 0) << k.what << ": beyond the pen";
    }
}

TEST(DashOutline, DashesGapsCapsAndJoinsOfAnOpenLine) {
    // A pen of 10 along a right angle: on 9, off 3, from (0, 50) right to (20, 50), then down; the
    // second dash turns the corner.
    const Outline corner = Path({{0, 50}, {20, 50}, {20, 70}}, false);
    const Outline butt = DashOutline(corner, Pen(10, {9, 3}));
    EXPECT_GT(Winding(butt, {4, 52}), 0) << "the first dash";
    EXPECT_EQ(Winding(butt, {10.5, 50}), 0) << "the first gap";
    EXPECT_GT(Winding(butt, {23, 47}), 0) << "the mitred corner within the second dash";
    EXPECT_EQ(Winding(butt, {21, 53}), 0) << "the second gap";
    EXPECT_EQ(Winding(butt, {-3, 50}), 0) << "a butt end";
    const Outline square = DashOutline(corner, Pen(10, {9, 3}, LineCap::Square));
    EXPECT_GT(Winding(square, {-3, 50}), 0) << "a square end reaches half the pen beyond";
    const Outline round = DashOutline(corner, Pen(10, {9, 3}, LineCap::Round, LineJoin::Bevel));
    EXPECT_GT(Winding(round, {-4, 50}), 0) << "a round end";
    EXPECT_EQ(Winding(round, {-4, 54}), 0) << "a round end's corner";
    EXPECT_EQ(Winding(round, {24.5, 45.5}), 0) << "a bevelled corner";
    // Begun 5 into the pattern, the first dash is 4 long.
    DashedPen later = Pen(10, {9, 3});
    later.offset = 5;
    EXPECT_EQ(Winding(DashOutline(corner, later), {5.5, 50}), 0);
}

}  // namespace
