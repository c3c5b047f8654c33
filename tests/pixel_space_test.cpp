// The drawing in output pixels that every writer shares: pen widths, snapped outlines, text
// anchors and origins, bitmap boxes and their resampling.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
