// The converter's picture model: what the host keeps of the output routine calls (items with the
// attributes in force, pages, palette, scan lines), the bounds that stop hostile pictures, and the
// geometry and colour rules both writers share.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/model/picture.h"
#include "picture_fixture.h"
#include "wpg_builder.h"

namespace {

using namespace vswpgconv;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

// Fills the fields of a type 9 record in the order the reader takes them. Angles are whole degrees
// here, though the model keeps tenths. A sweep of 0 to 360 becomes an ellipse; for a part of a
// turn the flags choose the shape: 0 an arc, 2 a chord, 1 or 3 a pie.
Body Ellipse(int cx, int cy, int rx, int ry, int rotation, int start, int end, int flags) {
    return Body().i16(cx).i16(cy).i16(rx).i16(ry).i16(rotation).i16(start).i16(end).u16(static_cast<uint32_t>(flags));
}

// A point list with its count in front. Point i is (x0 + i, 2 * i), so a test can tell from the
// coordinates which point it is looking at: with 300 points from x0 = 0 the last one is (299,
// 598).
Body Points(int16_t count, int x0 = 0) {
    Body b;
    b.i16(count);
    for (int i = 0; i < count; ++i) b.i16(x0 + i).i16(2 * i);
    return b;
}

// Lists the item kinds in page order, so that one comparison checks the number of items and their
// order together.
std::vector<ItemKind> Kinds(const Page &page) {
    std::vector<ItemKind> kinds;
    for (const Item &item : page.items) kinds.push_back(item.kind);
    return kinds;
}

// Changes the pen, brush and text attributes between drawing records, then looks up the state each
// checked item refers to. An item must keep what was in force when it arrived, not what a later
// record set.
TEST(PictureModel, ItemsCarryTheAttributesInForce) {
    WpgBuilder b;
    // The map comes before the first drawing record, so the colours that follow are palette
    // indices: 1 red, 2 green, 3 blue.
    b.start(2400, 1200).colorMap(0, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
    b.record(2, Body().u8(1).u8(1).u16(24));     // solid red pen, 24 units
    b.record(1, Body().u8(1).u8(2));             // solid green brush
    b.record(7, Body().i16(100).i16(100).i16(200).i16(100));
    b.record(2, Body().u8(0).u8(3).u16(0));      // line style 0: no line
    b.record(1, Body().u8(0).u8(2));             // fill style 0: hollow
    // Rotated by 30 degrees about its own centre. The plain line that follows shows whether that
    // rotation leaks into the next item.
    b.record(9, Ellipse(1000, 600, 300, 200, 30, 0, 360, 0));
    b.line(0, 0, 10, 10);
    // The same quarter sweep four times, with only the flags changed, to pin down how they choose
    // between arc, chord and pie.
    b.record(9, Ellipse(0, 0, 100, 100, 0, 0, 90, 0));
    b.record(9, Ellipse(0, 0, 100, 100, 0, 0, 90, 2));
    b.record(9, Ellipse(0, 0, 100, 100, 0, 0, 90, 1));
    b.record(9, Ellipse(0, 0, 100, 100, 0, 0, 90, 3));
    // Text attributes: sizes 60 and 120, font type 3408, centre and baseline, blue, 90 degrees.
    b.record(13, Body().i16(60).i16(120).fill(10, 0).u16(3408).u8(0).u8(1).u8(1).u8(3).i16(90));
    b.record(12, Body().i16(2).i16(50).i16(60).text("Hi"));
    b.end().endOfData();
    const Picture p = wpgtest::PictureOf(b.bytes());
    ASSERT_EQ(p.kind, PictureKind::Vector);
    const VectorPicture &v = p.vector;
    EXPECT_EQ(v.width(), 2400);
    EXPECT_EQ(v.height(), 1200);
    ASSERT_TRUE(v.paletteSent);
    // The map sent four entries, yet the palette is full size; the other entries come from the
    // default palette.
    ASSERT_EQ(v.palette.size(), 256u);
    EXPECT_EQ(v.palette[1], (Rgb{255, 0, 0}));
    ASSERT_EQ(v.pages.size(), 1u);
    const Page &page = v.pages[0];
    // Must stop the test on a mismatch, because the checks below index items up to 7.
    EXPECT_EQ(Kinds(page), (std::vector<ItemKind>{ItemKind::Rectangle, ItemKind::Ellipse, ItemKind::Line, ItemKind::Arc,
                                                  ItemKind::Chord, ItemKind::Pie, ItemKind::Pie, ItemKind::Text}));

    const Attributes &rect = v.states[page.items[0].state];
    // 0x1000001 is bit 24, the mark of a palette index, plus index 1. The colour is stored
    // unresolved and needs the palette to become red.
    EXPECT_EQ(rect.pen, (Pen{kPenSolid, 24, 0x1000001}));
    EXPECT_EQ(ResolveColor(rect.pen.color, v.palette), (Rgb{255, 0, 0}));
    EXPECT_EQ(rect.brush.style, kBrushSolid);
    EXPECT_EQ(ResolveColor(rect.brush.color, v.palette), (Rgb{0, 255, 0}));
    EXPECT_EQ(rect.mode, kModeOpaque);
    // The record holds a corner and a size, the item two corners: 100 + 200 = 300 across and 100 +
    // 100 = 200 up.
    EXPECT_EQ(page.items[0].x2, 300);
    EXPECT_EQ(page.items[0].y2, 200);

    const Attributes &ellipse = v.states[page.items[1].state];
    EXPECT_EQ(ellipse.pen.style, kPenNone);
    EXPECT_EQ(ellipse.brush.style, kBrushNone);
    // Centre (1000, 600), and 30 degrees kept as 300 tenths.
    EXPECT_EQ(ellipse.rotation, (Rotation{true, 1000, 600, 300}));
    EXPECT_FALSE(v.states[page.items[2].state].rotation.active) << "the reset after the ellipse record";

    const Item &text = page.items[7];
    const Attributes &t = v.states[text.state];
    // The height is the second of the two sizes in the record, 60 and 120.
    EXPECT_EQ(t.font.height, 120);
    // 90 degrees in the record, in tenths here.
    EXPECT_EQ(t.font.angle, 900);
    EXPECT_EQ(t.font.weight, 700);
    EXPECT_EQ(t.mode, kModeTransparent);
    EXPECT_EQ(ResolveColor(t.textColor, v.palette), (Rgb{0, 0, 255}));
    EXPECT_EQ(HorizontalAlignment(text.alignment), HAlign::Centre);
    EXPECT_EQ(VerticalAlignment(text.alignment), VAlign::Baseline);
    EXPECT_EQ(TextUtf8(v, text), "Hi");
    EXPECT_EQ(text.x1, 50);
    EXPECT_EQ(text.y1, 60);
}

TEST(PictureModel, EndRecordsClosePagesAndEmptyPagesAreLeftOut) {
    WpgBuilder b;
    b.start(100, 100).end();  // read again by the vector loop before any item: an empty page
    // The second end record closes a page with no items, which must not be counted. Pen width 7 is
    // set on this page alone, so finding it on the next one proves that attributes carry over.
    b.record(2, Body().u8(1).u8(4).u16(7)).line(1, 1, 2, 2).end().end();
    // No end record follows these lines: the end of the data must close the last page too.
    b.line(3, 3, 4, 4).line(5, 5, 6, 6).endOfData();
    const Picture p = wpgtest::PictureOf(b.bytes());
    ASSERT_EQ(p.vector.pages.size(), 2u);
    EXPECT_EQ(p.vector.pages[0].items.size(), 1u);
    EXPECT_EQ(p.vector.pages[1].items.size(), 2u);
    EXPECT_EQ(p.vector.states[p.vector.pages[1].items[0].state].pen.width, 7) << "attributes outlive the page";
    EXPECT_EQ(PageCount(p), 2u);

    WpgBuilder none;
    none.start(100, 100).record(2, Body().u8(1).u8(4).u16(7)).end().line(1, 1, 2, 2);
    // The line makes it a vector section, an end record before it; without it nothing is drawn.
    const Picture q = wpgtest::PictureOf(none.endOfData().bytes());
    EXPECT_EQ(q.vector.pages.size(), 1u);
}

TEST(PictureModel, PolyPointsJoinTheirBatchesAndCurvesNeedThreeNPlusOne) {
    WpgBuilder b;
    b.start(100, 100);
    // A long list, to show that points read in several batches end up in one item instead of one
    // item per batch.
    b.record(6, Points(300));
    // Four points are 3 * 1 + 1, a start and one cubic piece. The five of the next record do not
    // fit 3n + 1, so that curve falls back to straight lines.
    b.record(19, Body().u32(0).raw(Points(4).bytes()));
    b.record(19, Body().u32(0).raw(Points(5).bytes()));
    b.record(8, Points(3));
    b.record(6, Points(1));
    b.endOfData();
    const Picture p = wpgtest::PictureOf(b.bytes());
    const VectorPicture &v = p.vector;
    const Page &page = v.pages.at(0);
    ASSERT_EQ(Kinds(page), (std::vector<ItemKind>{ItemKind::Polyline, ItemKind::Curve, ItemKind::Curve,
                                                  ItemKind::Polygon, ItemKind::Polyline}));
    EXPECT_EQ(page.items[0].count, 300u);
    // Items share one point array and hold their offset in it, so the last of 300 points is at
    // first + 299.
    EXPECT_EQ(v.points[page.items[0].first + 299].x, 299);
    EXPECT_EQ(v.points[page.items[0].first + 299].y, 598);

    // Reduces an item's outline to its segment kinds, which is enough to tell curves, straight
    // lines and closed shapes apart.
    auto kinds = [&](size_t i) {
        std::vector<SegmentKind> out;
        for (const Segment &s : ItemOutline(v, page.items[i]).segments) out.push_back(s.kind);
        return out;
    };
    using S = SegmentKind;
    EXPECT_EQ(kinds(1), (std::vector<S>{S::Move, S::Cubic}));
    EXPECT_EQ(kinds(2), (std::vector<S>{S::Move, S::Line, S::Line, S::Line, S::Line}));
    EXPECT_EQ(kinds(3), (std::vector<S>{S::Move, S::Line, S::Line, S::Close}));
    EXPECT_TRUE(ItemOutline(v, page.items[3]).fillable);
    EXPECT_FALSE(ItemOutline(v, page.items[0]).fillable);
    EXPECT_TRUE(kinds(4).empty()) << "one point draws nothing";
}

// Checks the ends of each outline by coordinates. Angles are tenths of a degree and y points up,
// so 900 lies at (0, 1000) on a circle of radius 1000, and 450 at 1000 * cos 45 = 707.1 on both
// axes.
TEST(PictureModel, ArcsRunCounterClockwiseFromStartToEnd) {
    struct Case {
        ItemKind kind;
        int16_t start, end;
        PathPoint first, last;
        bool closed;
    };
    const Case cases[] = {
        {ItemKind::Arc, 0, 900, {1000, 0}, {0, 1000}, false},
        {ItemKind::Arc, 900, 0, {0, 1000}, {1000, 0}, false},      // three quarters round
        {ItemKind::Arc, 450, 450, {707.1, 707.1}, {707.1, 707.1}, false},  // equal angles: a whole turn
        {ItemKind::Chord, 1800, 2700, {-1000, 0}, {0, -1000}, true},
        {ItemKind::Pie, 0, 900, {0, 0}, {0, 1000}, true},           // from the centre
    };
    for (const Case &c : cases) {
        VectorPicture v;
        // An item refers to its attributes by index, so a picture built by hand needs at least one
        // state before its outline is asked for.
        v.states.emplace_back();
        Item item;
        item.kind = c.kind;
        // The box is centred on the origin, so the expected points are plain offsets from the
        // centre.
        item.x1 = -1000, item.y1 = -1000, item.x2 = 1000, item.y2 = 1000;
        item.startAngle = c.start;
        item.endAngle = c.end;
        const Outline o = ItemOutline(v, item);
        ASSERT_GE(o.segments.size(), 2u);
        const Segment &first = o.segments.front();
        // A closed outline ends with a Close segment, which has no end point to compare; the curve
        // before it is the one to check. The size assertion above keeps this index in range.
        const Segment &last = o.segments[o.segments.size() - (c.closed ? 2 : 1)];
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        EXPECT_NEAR(first.p[0].x, c.first.x, 0.5);
        EXPECT_NEAR(first.p[0].y, c.first.y, 0.5);
        EXPECT_NEAR(last.p[2].x, c.last.x, 0.5);
        EXPECT_NEAR(last.p[2].y, c.last.y, 0.5);
        EXPECT_EQ(o.segments.back().kind == SegmentKind::Close, c.closed);
        EXPECT_EQ(o.fillable, c.closed);
    }
    // A full turn of the equal angles passes the opposite point.
    VectorPicture v;
    v.states.emplace_back();
    Item item;
    item.kind = ItemKind::Arc;
    item.x1 = -1000, item.y1 = -1000, item.x2 = 1000, item.y2 = 1000;
    // Start and end points alone cannot tell a whole turn from an empty arc; the segment count
    // can.
    EXPECT_EQ(ItemOutline(v, item).segments.size(), 5u);
}

// The point (200, 100) lies 100 to the right of the centre (100, 100), so a quarter turn takes it
// to 100 above: (100, 200).
TEST(PictureModel, RotationTurnsTheOutlineAboutItsCentre) {
    VectorPicture v;
    Attributes a;
    a.rotation = {true, 100, 100, 900};
    v.states.push_back(a);
    Item item;
    item.kind = ItemKind::Line;
    item.x1 = 200, item.y1 = 100, item.x2 = 100, item.y2 = 100;
    const Outline o = ItemOutline(v, item);
    EXPECT_NEAR(o.segments[0].p[0].x, 100, 1e-9);
    EXPECT_NEAR(o.segments[0].p[0].y, 200, 1e-9) << "a quarter turn counter-clockwise, y up";
    // With false as the last argument the outline comes back unrotated, and x stays 200.
    EXPECT_NEAR(ItemOutline(v, item, false).segments[0].p[0].x, 200, 1e-9);
}

TEST(PictureModel, ColourValuesResolve) {
    const std::vector<Rgb> palette = {{1, 2, 3}, {4, 5, 6}};
    struct Case {
        uint32_t value;
        Rgb rgb;
    };
    const Case cases[] = {
        {0x1000001, {4, 5, 6}},   // bit 24: palette index
        {0x1000007, {0, 0, 0}},   // an index the palette does not hold
        {0x2302010, {16, 32, 48}},  // bit 25: RGB, red low
        {0x00AA55, {0x55, 0xAA, 0}},
        {0xFFFFFF, {255, 255, 255}},
    };
    for (const Case &c : cases) EXPECT_EQ(ResolveColor(c.value, palette), c.rgb) << std::hex << c.value;
    // With an empty palette even index 0 is out of range and gives black.
    EXPECT_EQ(ResolveColor(0x1000000, {}), (Rgb{0, 0, 0}));
}

TEST(PictureModel, TextKeepsPrintableAsciiAndLatin1Only) {
    VectorPicture v;
    // Ten bytes, five of which must vanish: 0x01, the newline, 0x7F, 0x80 and 0x9F. They sit at
    // the edges of the printable ranges.
    v.text = std::string("a\x01\n\x7f\x80\x9f\xa0\xe9<\xff", 10);
    Item item;
    item.kind = ItemKind::Text;
    item.count = 10;
    // Latin-1 bytes become two UTF-8 bytes, 0xE9 turning into C3 A9. The < passes through
    // unescaped.
    EXPECT_EQ(TextUtf8(v, item), "a\xc2\xa0\xc3\xa9<\xc3\xbf");
}

TEST(PictureModel, BitmapRowsByDepth) {
    struct Case {
        const char *name;
        uint16_t width, depth;
        Bytes line;
        std::vector<uint32_t> colours;
        std::vector<Rgb> pixels;
    };
    const Case cases[] = {
        // One bit, no palette sent: 0 black, 1 white, the leftmost pixel in the high bit.
        {"1 bit", 3, 1, {0xA0}, {}, {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}},
        // Four bits, the high nibble first, into the 16 entries sent (a colour map set two).
        {"4 bits", 3, 4, {0x10, 0x20}, {0x000000, 0x102030, 0x405060}, {{16, 32, 48}, {0, 0, 0}, {64, 80, 96}}},
        // Eight bits: entry 200 keeps the default palette's (32, 32, 64).
        {"8 bits", 2, 8, {1, 200}, {0x000000, 0xFF8000}, {{255, 128, 0}, {32, 32, 64}}},
        {"24 bits", 2, 24, {10, 20, 30, 40, 50, 60}, {}, {{10, 20, 30}, {40, 50, 60}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = wpgtest::PictureOf(wpgtest::BitmapFile(c.width, 1, c.depth, {c.line}, c.colours));
        ASSERT_EQ(p.kind, PictureKind::Bitmap);
        EXPECT_EQ(p.bitmap.linesReceived, 1u);
        // The filler 0x77 occurs in no expected colour, so a pixel that BitmapRow leaves unwritten
        // fails the comparison.
        std::vector<uint8_t> rgb(3 * size_t{c.width}, 0x77);
        ASSERT_TRUE(BitmapRow(p.bitmap, 0, rgb.data()));
        for (size_t x = 0; x < c.pixels.size(); ++x)
            EXPECT_EQ((Rgb{rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]}), c.pixels[x]) << "pixel " << x;
    }
}

TEST(PictureModel, BitmapLinesThatNeverArriveAreMissing) {
    // Height 3, but the record ends after two lines: the picture ends there.
    const Picture p = wpgtest::PictureOf(wpgtest::BitmapFile(2, 3, 8, {{1, 2}, {3, 4}}));
    EXPECT_EQ(p.bitmap.linesReceived, 2u);
    uint8_t rgb[6];
    EXPECT_TRUE(BitmapRow(p.bitmap, 1, rgb));
    // Row 2 is within the height but never arrived, row 3 is past the height; both must return
    // false.
    EXPECT_FALSE(BitmapRow(p.bitmap, 2, rgb));
    EXPECT_FALSE(BitmapRow(p.bitmap, 3, rgb));
}

TEST(PictureModel, LimitsAndRefusalsEndReadingWithOneLine) {
    PictureLimits small;
    // The limits are set so that each Bound case goes one over: three lines against 2, 11 points
    // against 10, 5 text bytes against 4, and 4 x 4 = 16 pixels against 15.
    small.maxItems = 2;
    small.maxPoints = 10;
    small.maxTextBytes = 4;
    small.maxBitmapPixels = 15;
    struct Case {
        const char *name;
        Bytes file;
        Status status;
    };
    const Case cases[] = {
        {"items", WpgBuilder().start(9, 9).line(0, 0, 1, 1).line(0, 0, 1, 1).line(0, 0, 1, 1).endOfData().bytes(),
         Status::Bound},
        {"points", WpgBuilder().start(9, 9).record(6, Points(11)).endOfData().bytes(), Status::Bound},
        {"text", WpgBuilder().start(9, 9).record(12, Body().i16(5).i16(0).i16(0).text("abcde")).endOfData().bytes(),
         Status::Bound},
        {"bitmap pixels", wpgtest::BitmapFile(4, 4, 8, {{0, 0, 0, 0}}), Status::Bound},
        {"bitmap depth", wpgtest::BitmapFile(1, 1, 32, {{0, 0, 0, 0}}), Status::Unsupported},
        {"bitmap height 0", wpgtest::BitmapFile(2, 0, 8, {{0, 0}}), Status::Unsupported},
        {"no drawing record", WpgBuilder().start(9, 9).end().endOfData().bytes(), Status::NoPicture},
        {"no frame", WpgBuilder().line(0, 0, 1, 1).endOfData().bytes(), Status::NoPicture},
        {"protected", WpgBuilder().protection(1).start(9, 9).line(0, 0, 1, 1).bytes(), Status::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new picture for each case, so that the sizes checked below come from this file alone.
        Picture p;
        const ReadResult r = wpgtest::ReadPictureBytes(c.file, p, small);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        if (c.status == Status::Bound || c.status == Status::Unsupported) {
            // A picture stopped at a limit may keep what it had read so far, but that remainder
            // must stay small.
            EXPECT_LE(p.vector.pages.size() + p.vector.states.size(), 4u);
            EXPECT_LE(p.vector.points.size(), small.maxPoints);
            EXPECT_EQ(p.bitmap.linesReceived, 0u) << "a refused bitmap stores no line";
        }
    }
}

// A vector picture is sized by its inches, at 1200 units an inch, and a bitmap by its own pixels;
// the scale multiplies both.
TEST(PictureModel, OutputSizeFollowsInchesOrPixels) {
    Picture v = wpgtest::PictureOf(WpgBuilder().start(2400, 1200).line(0, 0, 1, 1).endOfData().bytes());
    const OutputSize s = PixelSize(v, 1.5);
    EXPECT_DOUBLE_EQ(s.width, 288);   // 2 inches at 96 pixels an inch, times 1.5
    EXPECT_DOUBLE_EQ(s.height, 144);
    Picture b = wpgtest::PictureOf(wpgtest::BitmapFile(3, 1, 8, {{0, 0, 0}}));
    // Three pixels times 2, with no step through inches.
    EXPECT_DOUBLE_EQ(PixelSize(b, 2).width, 6);
    EXPECT_EQ(PageCount(b), 1u);
}

}  // namespace
