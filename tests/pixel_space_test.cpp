// The drawing in output pixels that every writer shares: pen widths, snapped outlines, text
// anchors and origins, bitmap boxes and their resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "convert/pixels/pixel_space.h"

namespace {

using namespace vswpgconv;

// A frame of 1200 x 1200 units drawn 96 x 96 pixels: 0.08 pixels a unit.
VectorPicture Window(Pen pen = {}) {
    VectorPicture w;
    w.header.left = 0, w.header.bottom = 0, w.header.right = 1200, w.header.top = 1200;
    w.header.unitsX = w.header.unitsY = 1200;
    Attributes a;
    a.pen = pen;
    w.states.push_back(a);
    return w;
}

Stroke SolidStroke(double width) {
    Stroke s;
    s.visible = true;
    s.width = width;
    return s;
}

Item Box(ItemKind kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Item item;
    item.kind = kind;
    item.x1 = x1, item.y1 = y1, item.x2 = x2, item.y2 = y2;
    return item;
}

TEST(PixelSpace, PensAreWholePixelsAndStraightOutlinesLieOnThem) {
    struct Case {
        const char *what;
        Pen pen;
        int pixels;
        double x, y;  // the first vertex of a line from (106, 1094)
    };
    // (106, 1094) is pixel (8.48, 8.48).
    const Case cases[] = {
        {"a hairline: one pixel, on the pixel's centre", {kPenSolid, 0, 0}, 1, 8.5, 8.5},
        {"19 units: 1.52 pixels, 2, on the pixel's edge", {kPenSolid, 19, 0}, 2, 8, 8},
        {"40 units: 3.2 pixels, 3, on the centre", {kPenDash, 40, 0}, 3, 8.5, 8.5},
        {"no pen: the fill's edges on pixel edges", {kPenNone, 40, 0}, 0, 8, 8},
    };
    const PixelFrame frame = FrameOf(Window(), 96, 96);
    for (const Case &c : cases) {
        const VectorPicture w = Window(c.pen);
        EXPECT_EQ(PenPixels(c.pen, frame), c.pixels) << c.what;
        bool snapped = false;
        const Outline o = PixelOutline(w, Box(ItemKind::Line, 106, 1094, 300, 1094), frame, c.pixels, &snapped);
        ASSERT_EQ(o.segments.size(), 2u);
        EXPECT_TRUE(snapped);
        EXPECT_EQ(o.segments[0].p[0].x, c.x) << c.what;
        EXPECT_EQ(o.segments[0].p[0].y, c.y) << c.what;
    }
    EXPECT_EQ(DashPixels(kPenDash, 3), (std::vector<double>{18, 9})) << "dashes of the pen's pixels";

    // A rotated rectangle and an ellipse keep their exact outlines.
    VectorPicture rotated = Window();
    rotated.states[0].rotation = {true, 600, 600, 450};
    bool snapped = true;
    const Outline o = PixelOutline(rotated, Box(ItemKind::Rectangle, 106, 106, 300, 300), frame, 1, &snapped);
    EXPECT_FALSE(snapped);
    EXPECT_NE(o.segments[0].p[0].x, std::floor(o.segments[0].p[0].x) + 0.5);
    PixelOutline(Window(), Box(ItemKind::Ellipse, 106, 106, 300, 300), frame, 1, &snapped);
    EXPECT_FALSE(snapped);
}

TEST(PixelSpace, TextAnchorsAndOriginsAreWholePixels) {
    VectorPicture w = Window();
    w.states[0].font.height = 300;  // 24 pixels
    w.states[0].rotation = {true, 600, 600, 900};
    w.text = "Hi";
    Item item;
    item.kind = ItemKind::Text;
    item.x1 = 606, item.y1 = 606;  // turned a quarter about (600, 600): (594, 606), pixel (47.52, 47.52)
    item.count = 2;
    item.alignment = 6;  // centre, top
    TextPlacement text;
    ASSERT_TRUE(PlaceText(w, item, FrameOf(w, 96, 96), text));
    EXPECT_EQ(text.latin1, "Hi");
    EXPECT_EQ(text.size, 24);
    EXPECT_EQ(text.x, 48);
    EXPECT_EQ(text.y, 48);
    EXPECT_EQ(text.angle, 90);
    // DejaVu Sans: H advances 1540 / 2048 em (18.05 pixels), i 569; the run 25 pixels, half 13.
    ASSERT_EQ(text.origins.size(), 2u);
    EXPECT_EQ(text.origins[0], -13);
    EXPECT_EQ(text.origins[1], 5);
    EXPECT_EQ(text.baseline, 22) << "0.928 em below the anchor, rounded";

    w.text = std::string("\x01\x85", 2);
    EXPECT_FALSE(PlaceText(w, item, FrameOf(w, 96, 96), text)) << "nothing to draw";
}

TEST(PixelSpace, BitmapsFillTheWholePixelsOfTheirBox) {
    // 3 x 2, one byte a pixel, into a box of 7 x 4 pixels that the output cuts at x 5.
    BitmapPicture b;
    b.header.width = 3, b.header.height = 2, b.header.bitsPerPixel = 8;
    b.paletteSent = true;
    b.palette = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}};
    b.bytesPerLine = 3;
    b.lines = {0, 1, 2, 3, 4, 5};
    b.linesReceived = 2;
    const PixelBox box = SnapBox(-1.6, 0.4, 5.4, 4.4, 5, 10);
    EXPECT_EQ(box.x0, -2);
    EXPECT_EQ(box.x1, 5);
    EXPECT_EQ(box.y1, 4);
    EXPECT_EQ(box.visiblePixels(), 20u);
    // Visible columns 0 to 4 are box columns 2 to 6, whose centres fall in source pixels
    // floor((i + 1/2) x 3 / 7) = 1, 1, 1, 2, 2.
    std::vector<uint8_t> rgb(15), scratch;
    const uint8_t top[5] = {20, 20, 20, 30, 30}, bottom[5] = {50, 50, 50, 60, 60};
    for (int64_t y = 0; y < 4; ++y) {
        ASSERT_TRUE(ResampledRow(b, box, y, rgb.data(), scratch));
        for (int x = 0; x < 5; ++x) EXPECT_EQ(rgb[3 * x], (y < 2 ? top : bottom)[x]) << x << ", " << y;
    }
    b.linesReceived = 1;
    EXPECT_FALSE(ResampledRow(b, box, 3, rgb.data(), scratch)) << "a line that never came";
    EXPECT_TRUE(SnapBox(10, 10, 20, 20, 5, 5).empty()) << "outside the output";
}

// ---- bitmaps on a parallelogram ----

// A bitmap of columns x rows 8-bit pixels, pixel (x, y) of stored line y holding index 16 y + x.
std::shared_ptr<BitmapPicture> IndexBitmap(uint16_t columns, uint16_t rows, uint32_t arrived) {
    auto b = std::make_shared<BitmapPicture>();
    b->header.width = columns, b->header.height = rows, b->header.bitsPerPixel = 8;
    b->paletteSent = true;
    for (int i = 0; i < 256; ++i) b->palette.push_back({static_cast<uint8_t>(i), 0, 0});
    b->bytesPerLine = columns;
    b->linesReceived = arrived;
    for (uint32_t y = 0; y < arrived; ++y)
        for (int x = 0; x < columns; ++x) b->lines.push_back(static_cast<uint8_t>(16 * y + x));
    return b;
}

PlacedBitmap Placed(std::shared_ptr<BitmapPicture> b, PathPoint topLeft, PathPoint topRight, PathPoint bottomLeft) {
    PlacedBitmap p;
    p.bitmap = std::move(b);
    p.skewed = true;
    p.topLeft = topLeft, p.topRight = topRight, p.bottomLeft = bottomLeft;
    return p;
}

// The grid index each pixel of rows y0 to y1 shows (-1: none), as SkewedRow fills it.
std::vector<std::vector<int>> Shown(const BitmapPicture &b, const SkewedPixels &s) {
    std::vector<std::vector<int>> rows;
    for (int64_t y = s.box.vy0; y < s.box.vy1; ++y) {
        std::vector<uint8_t> rgb(static_cast<size_t>(s.box.vx1 - s.box.vx0) * 3, 0);
        const PixelSpan span = SkewedRow(b, s, y, rgb.data());
        std::vector<int> row;
        for (int64_t x = s.box.vx0; x < s.box.vx1; ++x)
            row.push_back(x >= span.x0 && x < span.x1 ? rgb[3 * (x - s.box.vx0)] : -1);
        rows.push_back(row);
    }
    return rows;
}

TEST(PixelSpace, SkewedBitmapsShowTheGridPixelUnderEachPixelCentre) {
    // A frame of 1200 x 1200 units drawn 120 x 120 pixels: 10 units a pixel. 3 x 2 pixels, each
    // two output pixels a side.
    VectorPicture w = Window();
    const PixelFrame frame = FrameOf(w, 120, 120);
    const auto b = IndexBitmap(3, 2, 2);
    using Rows = std::vector<std::vector<int>>;
    struct Case {
        const char *what;
        PathPoint topLeft, topRight, bottomLeft;
        Rows shown;
    };
    const Case cases[] = {
        // The first row runs up the left edge, its first pixel at the bottom.
        {"a quarter turn counter-clockwise", {100, 1100}, {100, 1160}, {140, 1100},
         {{2, 2, 18, 18}, {2, 2, 18, 18}, {1, 1, 17, 17}, {1, 1, 17, 17}, {0, 0, 16, 16}, {0, 0, 16, 16}}},
        {"mirrored left to right", {160, 1200}, {100, 1200}, {160, 1160},
         {{2, 2, 1, 1, 0, 0}, {2, 2, 1, 1, 0, 0}, {18, 18, 17, 17, 16, 16}, {18, 18, 17, 17, 16, 16}}},
        // Each output row shifted half a pixel to the right: the centres choose the staircase.
        {"sheared", {0, 1200}, {60, 1200}, {20, 1160},
         {{0, 0, 1, 1, 2, 2, -1, -1}, {-1, 0, 0, 1, 1, 2, 2, -1}, {-1, 16, 16, 17, 17, 18, 18, -1}, {-1, -1, 16, 16, 17, 17, 18, 18}}},
    };
    for (const Case &c : cases) {
        const SkewedPixels s = SkewPixels(Placed(b, c.topLeft, c.topRight, c.bottomLeft), frame, 120, 120);
        ASSERT_FALSE(s.empty()) << c.what;
        EXPECT_EQ(Shown(*b, s), c.shown) << c.what;
    }

    // The rows that arrived, and no more; the part within the output.
    const auto cut = IndexBitmap(3, 2, 1);
    SkewedPixels s = SkewPixels(Placed(cut, {160, 1200}, {100, 1200}, {160, 1160}), frame, 120, 120);
    EXPECT_EQ(Shown(*cut, s), (Rows{{2, 2, 1, 1, 0, 0}, {2, 2, 1, 1, 0, 0}, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}}));
    EXPECT_EQ(SkewedRows(s).x0, 0);
    EXPECT_EQ(SkewedRows(s).x1, 2);
    s = SkewPixels(Placed(b, {-20, 1200}, {40, 1200}, {-20, 1160}), frame, 120, 120);
    EXPECT_EQ(s.box.vx0, 0);
    EXPECT_EQ(Shown(*b, s)[0], (std::vector<int>{1, 1, 2, 2})) << "the columns left of the output are cut";
    std::vector<SkewedRun> runs;
    ForEachSkewedRun(s, 0, 4, [&](const SkewedRun &r) { runs.push_back(r); });
    ASSERT_EQ(runs.size(), 1u) << "rows of one span are one run";
    EXPECT_EQ(runs[0].x0, 0);
    EXPECT_EQ(runs[0].x1, 4);
    EXPECT_EQ(runs[0].y1, 4);

    // Nothing shows of a grid squashed into a line, of one without rows, or of one not a number.
    EXPECT_TRUE(SkewPixels(Placed(b, {0, 0}, {60, 60}, {30, 30}), frame, 120, 120).empty());
    EXPECT_TRUE(SkewPixels(Placed(IndexBitmap(3, 2, 0), {0, 1200}, {60, 1200}, {0, 1160}), frame, 120, 120).empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(SkewPixels(Placed(b, {nan, 0}, {60, 60}, {30, 0}), frame, 120, 120).empty());
    EXPECT_TRUE(SkewPixels(Placed(b, {5000, 0}, {5060, 0}, {5000, -40}), frame, 120, 120).empty()) << "outside";
}

TEST(PixelSpace, SkewedSpansAgreeWithTheCentresAtEveryTurn) {
    // However the grid is turned and stretched, a row's span is exactly the pixels whose centres
    // fall on it, found pixel by pixel.
    VectorPicture w = Window();
    const PixelFrame frame = FrameOf(w, 96, 96);
    const auto b = IndexBitmap(7, 5, 4);
    for (int degrees = 0; degrees < 360; degrees += 7) {
        const double r = degrees * std::numbers::pi / 180, c = std::cos(r), sn = std::sin(r);
        const PathPoint a{600 - 300 * c + 200 * sn, 600 - 300 * sn - 200 * c};
        const PlacedBitmap placed = Placed(b, a, {a.x + 613 * c, a.y + 613 * sn}, {a.x + 410 * sn + 90, a.y - 410 * c});
        const SkewedPixels s = SkewPixels(placed, frame, 96, 96);
        ASSERT_FALSE(s.empty()) << degrees;
        for (int64_t y = s.box.vy0; y < s.box.vy1; ++y) {
            const PixelSpan span = SkewedSpan(s, y);
            for (int64_t x = s.box.vx0; x < s.box.vx1; ++x) {
                const double X = x + 0.5, Y = y + 0.5;
                const double column = s.c0 + s.cx * X + s.cy * Y, row = s.r0 + s.rx * X + s.ry * Y;
                const bool on = column >= 0 && column < 7 && row >= 0 && row < 4;
                EXPECT_EQ(on, x >= span.x0 && x < span.x1) << degrees << " degrees, pixel " << x << ", " << y;
            }
        }
    }
}

// ---- shapes ----

TEST(PixelSpace, StrokeWidthsAndDashesInPixels) {
    const PixelFrame frame = FrameOf(Window(), 96, 96);  // 0.08 pixels a unit
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Width {
        double units;
        int pixels;
    };
    for (const Width &c : std::vector<Width>{{0, 1}, {-5, 1}, {nan, 1}, {5, 1}, {20, 2}, {40, 3}, {inf, 1 << 20}}) {
        Stroke s;
        s.width = c.units;
        EXPECT_EQ(StrokePixels(s, frame), c.pixels) << c.units;
    }
    struct Dashes {
        const char *what;
        std::vector<double> units, pixels;
    };
    const Dashes cases[] = {
        {"solid", {}, {}},
        {"on and off", {100, 50}, {8, 4}},
        {"an odd count repeats", {100}, {8, 8}},
        {"dots of nothing with gaps", {0, 150}, {0, 12}},
        {"finer than two pixels: solid", {12, 12}, {}},
        {"a negative length: solid", {100, -50}, {}},
        {"not a number: solid", {100, nan}, {}},
        {"endless: solid", {100, inf}, {}},
    };
    for (const Dashes &c : cases) {
        Stroke s;
        s.dashes = c.units;
        EXPECT_EQ(StrokeDashes(s, frame), c.pixels) << c.what;
    }
}

TEST(PixelSpace, TheOutputIsWholePixelsAndTheFrameIsStretchedOntoThem) {
    struct Case {
        const char *what;
        int16_t width, height;  // units, 1200 an inch
        double scale;
        double pixelsX, pixelsY;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"767.76 x 575.92: rounded", 9597, 7199, 1, 768, 576},
        {"2,399.25 x 1,799.75", 9597, 7199, 300.0 / 96, 2399, 1800},
        {"whole already", 1200, 2400, 1, 96, 192},
        {"less than a pixel: one", 1200, 1200, 0.001, 1, 1},
        {"an endless scale: one, as the raster refuses nothing smaller", 1200, 1200, inf, 1, 1},
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.kind = PictureKind::Vector;
        picture.vector = Window();
        picture.vector.header.right = c.width, picture.vector.header.top = c.height;
        const OutputSize size = WholePixelSize(picture, c.scale);
        EXPECT_EQ(size.width, c.pixelsX) << c.what;
        EXPECT_EQ(size.height, c.pixelsY) << c.what;
        // The frame's corners on the output's corners.
        const PixelFrame frame = WholePixelFrame(picture, c.scale);
        const PathPoint far = frame.Map({static_cast<double>(c.width), 0});
        EXPECT_NEAR(far.x, c.pixelsX, 1e-9) << c.what;
        EXPECT_NEAR(far.y, c.pixelsY, 1e-9) << c.what;
    }
    // A bitmap as its own writers round it: 12 x 8 pixels at 0.3, 3.6 x 2.4.
    Picture bitmap;
    bitmap.kind = PictureKind::Bitmap;
    bitmap.bitmap.header.width = 12, bitmap.bitmap.header.height = 8;
    EXPECT_EQ(WholePixelSize(bitmap, 0.3).width, 4);
    EXPECT_EQ(WholePixelSize(bitmap, 0.3).height, 2);
}

// Where each dash begins and ends along a line of pen pixels whose end is at `start` pixels,
// over two periods.
std::vector<double> DashEdges(const std::vector<double> &dashes, double offset, double start) {
    double period = 0;
    for (const double d : dashes) period += d;
    std::vector<double> edges;
    double at = start - offset;  // where the pattern begins, before the line's end
    for (int round = 0; round < 3; ++round)
        for (const double d : dashes) {
            if (at >= start && at < start + 2 * period) edges.push_back(at);
            at += d;
        }
    return edges;
}

TEST(PixelSpace, DashesOfOddPensBeginAndEndOnPixelEdges) {
    // Level-1 pens: a line of an odd pen lies on pixel centres, of an even one on pixel edges.
    struct Case {
        uint16_t style;
        int pixels;
        double start;
    };
    for (const Case &c : std::vector<Case>{{kPenDot, 1, 10.5}, {kPenDash, 1, 10.5}, {kPenDashDotDot, 1, 0.5},
                                           {kPenDot, 3, 7.5}, {kPenDashDot, 2, 8}}) {
        const std::vector<double> dashes = DashPixels(c.style, c.pixels);
        for (const double edge : DashEdges(dashes, DashOffset(dashes, c.pixels), c.start))
            EXPECT_EQ(edge, std::floor(edge)) << "style " << c.style << ", " << c.pixels << " pixels";
    }
    EXPECT_EQ(DashOffset({}, 1), 0) << "solid";

    // A hairline shape's dashes are whole pixels, started the same way, and so are a two-pixel
    // pen's; a wider stroke keeps its own.
    Shape shape;
    shape.stroke = SolidStroke(0);
    shape.stroke.dashes = {30, 45};  // 2.4 and 3.6 pixels
    shape.outline.segments = {{SegmentKind::Move, {{106, 600}, {}, {}}}, {SegmentKind::Line, {{1000, 600}, {}, {}}}};
    const PixelFrame frame = FrameOf(Window(), 96, 96);
    const PixelShape hairline = ShapePixels(shape, frame);
    EXPECT_EQ(hairline.stroke.dashes, (std::vector<double>{2, 4}));
    const double start = hairline.outline.segments[0].p[0].x;
    EXPECT_EQ(start, 8.5);
    for (const double edge : DashEdges(hairline.stroke.dashes, hairline.stroke.dashOffset, start))
        EXPECT_EQ(edge, std::floor(edge));
    shape.stroke.width = 25;  // 2 pixels
    EXPECT_EQ(ShapePixels(shape, frame).stroke.dashes, (std::vector<double>{2, 4}));
    EXPECT_EQ(ShapePixels(shape, frame).stroke.dashOffset, 0);
    shape.stroke.width = 38;  // 3 pixels
    EXPECT_EQ(ShapePixels(shape, frame).stroke.pixels, 3);
    EXPECT_EQ(ShapePixels(shape, frame).stroke.dashes, (std::vector<double>{2.4, 3.6}));
}

// The offset of a gradient at pixel p, worked out in the gradient's own space.
double OffsetAt(const Paint &paint, const PixelFrame &frame, PathPoint p) {
    const PathPoint u{p.x / frame.kx + frame.left, frame.top - p.y / frame.ky};  // picture units
    const Affine &m = paint.space;
    const double det = m.a * m.d - m.b * m.c, dx = u.x - m.e, dy = u.y - m.f;
    const PathPoint g{(m.d * dx - m.c * dy) / det, (m.a * dy - m.b * dx) / det};
    if (paint.kind == PaintKind::Radial) return std::hypot(g.x - paint.centre.x, g.y - paint.centre.y) / paint.radius;
    const double vx = paint.to.x - paint.from.x, vy = paint.to.y - paint.from.y;
    return ((g.x - paint.from.x) * vx + (g.y - paint.from.y) * vy) / (vx * vx + vy * vy);
}

TEST(PixelSpace, GradientsKeepTheirOffsetsOnThePage) {
    const PixelFrame frame = FrameOf(Window(), 96, 96);
    const double r = 0.6, c = std::cos(r), s = std::sin(r);
    const Affine turnedAndStretched = Affine{1, 0, 0, 1, 600, 600}.After({c, s, -s, c, 0, 0}).After({2.5, 0, 0, 0.4, 0, 0});
    Paint linear;
    linear.kind = PaintKind::Linear;
    linear.stops = {{0, {}}, {1, {}}};
    linear.from = {-100, 30}, linear.to = {150, 80};
    linear.space = turnedAndStretched;
    Paint radial = linear;
    radial.kind = PaintKind::Radial;
    radial.centre = {20, -10}, radial.radius = 120;
    for (const Paint &paint : {linear, radial}) {
        const PixelPaint p = PaintPixels(paint, frame);
        ASSERT_EQ(p.kind, paint.kind);
        for (const PathPoint at : {PathPoint{48, 48}, PathPoint{10, 80}, PathPoint{90.5, 3.25}, PathPoint{60, 20}}) {
            double offset = 0;
            if (p.kind == PaintKind::Linear) {
                const double vx = p.to.x - p.from.x, vy = p.to.y - p.from.y;
                offset = ((at.x - p.from.x) * vx + (at.y - p.from.y) * vy) / (vx * vx + vy * vy);
            } else {
                const Affine &m = p.space;
                const double det = m.a * m.d - m.b * m.c, dx = at.x - m.e, dy = at.y - m.f;
                offset = std::hypot((m.d * dx - m.c * dy) / det, (m.a * dy - m.b * dx) / det) / p.radius;
            }
            EXPECT_NEAR(offset, OffsetAt(paint, frame, at), 1e-9) << (p.kind == PaintKind::Linear ? "linear" : "radial");
        }
    }

    // What has no direction on the page is its last stop's colour; stops in order within 0 to 1.
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    Paint p = linear;
    p.stops = {{0.5, blue}, {-1, {}}, {std::numeric_limits<double>::quiet_NaN(), {}}, {0.2, {}}, {3, red}};
    const PixelPaint kept = PaintPixels(p, frame);
    ASSERT_EQ(kept.stops.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kept.stops[i].offset, 0.5) << "stop " << i;
    EXPECT_EQ(kept.stops[3].offset, 1);
    struct Flat {
        const char *what;
        Paint paint;
    };
    Paint flat = p, tiny = radial, squashed = radial, single = linear, none = linear;
    flat.space = {1, 1, 1, 1, 0, 0};
    tiny.radius = 0;
    squashed.space = {1, 0, 0, 1e-12, 0, 0};
    single.stops = {{0.3, red}};
    none.stops = {};
    flat.to = flat.from;
    for (const Flat &f : {Flat{"ends on one point, the plane on a line", flat}, Flat{"a radius of 0", tiny},
                          Flat{"an ellipse squashed into a line", squashed}, Flat{"one stop", single}}) {
        const PixelPaint q = PaintPixels(f.paint, frame);
        EXPECT_EQ(q.kind, PaintKind::Solid) << f.what;
        EXPECT_EQ(q.color, f.paint.stops.back().color) << f.what;
    }
    EXPECT_EQ(PaintPixels(none, frame).kind, PaintKind::None) << "no stop";
}

Segment Seg(SegmentKind kind, double x = 0, double y = 0) { return {kind, {{x, y}, {}, {}}}; }

TEST(PixelSpace, ShapeOutlinesOpenEverySubPathAndSnapWhatRunsAlongRowsAndColumns) {
    // A frame of 1200 x 1200 units drawn 96 x 96 pixels: x 0.08 a unit, y 96 - 0.08 a unit.
    const PixelFrame frame = FrameOf(Window(), 96, 96);
    Shape shape;
    shape.fill.kind = PaintKind::Solid;
    shape.outline.segments = {
        Seg(SegmentKind::Line, 106, 106),  // no sub-path yet: opens one there
        Seg(SegmentKind::Line, 306, 106),  // along a row
        Seg(SegmentKind::Line, 406, 406),  // slanted
        Seg(SegmentKind::Close),
        Seg(SegmentKind::Line, 706, 106),  // after a close: from where that sub-path began
        Seg(SegmentKind::Move, 900, 900),
        Seg(SegmentKind::Line, 900, 900),  // a sub-path of one point: left out
        Seg(SegmentKind::Close),
        Seg(SegmentKind::Close),           // closes nothing
    };
    PixelShape p = ShapePixels(shape, frame);
    const std::vector<Segment> &s = p.outline.segments;
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].kind, SegmentKind::Move);
    EXPECT_EQ(s[3].kind, SegmentKind::Close);
    EXPECT_EQ(s[4].kind, SegmentKind::Move);
    EXPECT_EQ(s[5].kind, SegmentKind::Line);
    EXPECT_DOUBLE_EQ(s[4].p[0].x, 106 * 0.08) << "a fill alone keeps its exact outline";
    EXPECT_DOUBLE_EQ(s[0].p[0].y, 96 - 106 * 0.08);

    // Stroked with an odd width: the row's ends on pixel centres, the slanted end where it falls.
    shape.stroke = SolidStroke(40);  // 3.2 pixels: 3
    p = ShapePixels(shape, frame);
    EXPECT_EQ(p.outline.segments[0].p[0].y, 87.5);  // 87.52
    EXPECT_EQ(p.outline.segments[1].p[0].y, 87.5);
    EXPECT_DOUBLE_EQ(p.outline.segments[0].p[0].x, 106 * 0.08) << "a row's ends keep their x";
    EXPECT_DOUBLE_EQ(p.outline.segments[2].p[0].x, 406 * 0.08);
    shape.stroke.width = 20;  // 1.6 pixels: 2, on pixel edges
    p = ShapePixels(shape, frame);
    EXPECT_EQ(p.outline.segments[0].p[0].y, 88);
    EXPECT_EQ(p.outline.segments[4].p[0].y, 88) << "the line after the close runs along the row too";
    EXPECT_EQ(p.outline.segments[5].p[0].y, 88);

    // Far points are brought in; a point that is no number leaves nothing to draw; so does a shape
    // that neither fills nor strokes.
    shape.outline.segments = {Seg(SegmentKind::Move, 0, 0), Seg(SegmentKind::Line, 1e300, -1e300)};
    p = ShapePixels(shape, frame);
    ASSERT_EQ(p.outline.segments.size(), 2u);
    EXPECT_EQ(p.outline.segments[1].p[0].x, kFarthestPixel);
    EXPECT_EQ(p.outline.segments[1].p[0].y, kFarthestPixel);
    shape.outline.segments[1].p[0].x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(ShapePixels(shape, frame).outline.segments.empty());
    Shape bare;
    bare.outline.segments = {Seg(SegmentKind::Move, 0, 0), Seg(SegmentKind::Line, 100, 100)};
    EXPECT_TRUE(ShapePixels(bare, frame).outline.segments.empty());
    // Values beyond the enumerations take the defaults.
    bare.stroke = SolidStroke(0);
    bare.stroke.cap = static_cast<LineCap>(77);
    bare.stroke.join = static_cast<LineJoin>(77);
    bare.rule = static_cast<FillRule>(77);
    p = ShapePixels(bare, frame);
    EXPECT_EQ(p.stroke.cap, LineCap::Butt);
    EXPECT_EQ(p.stroke.join, LineJoin::Round);
    EXPECT_EQ(p.rule, FillRule::EvenOdd);
}

}  // namespace
