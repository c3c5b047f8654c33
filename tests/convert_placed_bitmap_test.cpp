// Bitmaps inside vector pictures, through the whole converter: each drawn in its box (type 20) or
// at its natural size at the frame's top-left corner (type 11), in its place among the items and
// on its page, in every format, within the bound on bitmap pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert_fixture.h"
#include "picture_fixture.h"
#include "png_decode.h"
#include "wpg_builder.h"

namespace {

using vswpgconv::Status;
using vswpgconv::Format;
using wpgtest::Converted;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// 8 x 2 pixels, one bit each: the top line black then white, the bottom line white then black.
Body BitmapFields(uint16_t xResolution, uint16_t yResolution) {
    return Body().u16(8).u16(2).u16(1).u16(xResolution).u16(yResolution).raw(
        wpgtest::RleEncodeLiteral({{0x0F}, {0xF0}}));
}

// A type-20 record of 8 x 2 pixels in the box 0, 0, right, top, turned by angle: the top line black
// then white, the bottom line black.
Body Turned(int16_t angle, int16_t right, int16_t top) {
    return Body().i16(angle).i16(0).i16(0).i16(right).i16(top).u16(8).u16(2).u16(1).u16(75).u16(75).raw(
        wpgtest::RleEncodeLiteral({{0x0F}, {0x00}}));
}

// A frame of one inch (96 pixels), red all over, a bitmap, then a blue box over part of it. The
// colour map leaves entries 0 and 1, a 1-bit bitmap's colours, as they were.
WpgBuilder Framed(const Body &bitmap, uint8_t type) {
    WpgBuilder b;
    b.start(1200, 1200).colorMap(2, {0xFF0000, 0x0000FF});
    b.record(2, Body().u8(0).u8(2).u16(0));  // no line
    b.record(1, Body().u8(1).u8(2));         // solid red
    b.record(7, Body().i16(0).i16(0).i16(1200).i16(1200));
    b.record(type, bitmap);
    b.record(1, Body().u8(1).u8(3));  // solid blue, drawn over the bitmap's right quarter
    b.record(7, Body().i16(450).i16(0).i16(150).i16(600));
    b.end();
    return b;
}

struct Probe {
    int x, y;
    uint32_t argb;
};

void ExpectPixels(const std::string &png, const std::vector<Probe> &probes, const char *what) {
#if VSWPG_HAVE_CAIRO
    const wpgtest::Image image = wpgtest::ReadPng(png);
    ASSERT_EQ(image.width, 96) << what;
    for (const Probe &p : probes) EXPECT_EQ(image.at(p.x, p.y), p.argb) << what << " at " << p.x << ", " << p.y;
#else
    (void)png, (void)probes, (void)what;
#endif
}

TEST(PlacedBitmaps, DrawnInTheirBoxesAndInDrawingOrder) {
    if (!vswpgconv::FormatAvailable(Format::Png)) GTEST_SKIP() << "this build has no Cairo";
    struct Case {
        const char *what;
        uint8_t type;
        Body bitmap;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // The lower left quarter, pixels 0-48 x 48-96: each bitmap pixel 6 x 24 output pixels.
        {"type 20 in its box", 20, Body().i16(0).i16(0).i16(0).i16(600).i16(600).raw(BitmapFields(75, 75).bytes()),
         {{2, 50, kBlack}, {26, 50, kWhite}, {2, 80, kWhite}, {26, 80, kBlack}, {40, 50, kBlue}, {70, 20, kRed},
          {10, 20, kRed}}},
        // Turned about the box's centre, counter-clockwise by whole degrees (modulo 360). The
        // turned bitmap's one white quarter (the top line's right half) shows where it went.
        {"type 20 turned by 90", 20, Turned(90, 600, 600),
         {{10, 55, kWhite}, {10, 80, kBlack}, {30, 55, kBlack}, {30, 80, kBlack}, {70, 20, kRed}}},
        {"type 20 turned by -270", 20, Turned(-270, 600, 600), {{10, 55, kWhite}, {10, 80, kBlack}, {30, 55, kBlack}}},
        {"type 20 turned by 540", 20, Turned(540, 600, 600), {{10, 80, kWhite}, {10, 55, kBlack}, {30, 55, kBlack}}},
        {"type 20 turned by 270", 20, Turned(270, 600, 600), {{30, 80, kWhite}, {30, 55, kBlack}, {10, 80, kBlack}}},
        {"type 20 turned by 360", 20, Turned(360, 600, 600), {{30, 55, kWhite}, {10, 55, kBlack}, {30, 80, kBlack}}},
        // A wide box turned by 90 stands on its centre: 600 x 300 units about (300, 150) covers
        // x 150-450 and y -150-450, pixels 12-36 by 60-108 (cut at 96).
        {"type 20 wide, turned by 90", 20, Turned(90, 600, 300),
         {{14, 62, kWhite}, {14, 94, kBlack}, {34, 62, kBlack}, {10, 80, kRed}, {40, 80, kBlue}, {20, 56, kRed}}},
        // 8 / 48 by 2 / 24 inches: 16 x 8 pixels from the top-left corner.
        {"type 11 at 48 x 24 per inch", 11, BitmapFields(48, 24),
         {{1, 1, kBlack}, {9, 1, kWhite}, {1, 6, kWhite}, {1, 9, kRed}, {17, 1, kRed}}},
        // Without a resolution: the output's own pixels, 8 x 2.
        {"type 11 without a resolution", 11, BitmapFields(0, 0),
         {{3, 0, kBlack}, {4, 0, kWhite}, {0, 1, kWhite}, {0, 2, kRed}, {8, 0, kRed}}},
    };
    for (const Case &c : cases) {
        WpgBuilder b = Framed(c.bitmap, c.type);
        const Converted png = wpgtest::ConvertBytes(b.endOfData().bytes(), Format::Png);
        ASSERT_EQ(png.result.status, Status::Ok) << c.what << ": " << png.result.message;
        ExpectPixels(png.out, c.probes, c.what);
    }
}

TEST(PlacedBitmaps, EveryFormatHoldsThemInOrder) {
    WpgBuilder b = Framed(Body().i16(0).i16(0).i16(0).i16(600).i16(600).raw(BitmapFields(75, 75).bytes()), 20);
    const Bytes file = b.endOfData().bytes();

    // SVG: the image, an embedded PNG of the box's pixels, between the two boxes.
    const Converted svg = wpgtest::ConvertBytes(file, Format::Svg);
    ASSERT_EQ(svg.result.status, Status::Ok) << svg.result.message;
    const size_t red = svg.out.find("fill=\"#ff0000\""), image = svg.out.find("<image x=\"0\" y=\"48\" width=\"48\" height=\"48\"");
    const size_t blue = svg.out.find("fill=\"#0000ff\"");
    ASSERT_NE(image, std::string::npos) << svg.out;
    EXPECT_LT(red, image);
    EXPECT_LT(image, blue);
    EXPECT_NE(svg.out.find("data:image/png;base64,", image), std::string::npos);

    if (!vswpgconv::FormatAvailable(Format::Pdf)) return;
    const Converted pdf = wpgtest::ConvertBytes(file, Format::Pdf);
    ASSERT_EQ(pdf.result.status, Status::Ok) << pdf.result.message;
    EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
}

TEST(PlacedBitmaps, APageOfOnlyABitmapIsAPage) {
    WpgBuilder b;
    b.start(1200, 1200).line(0, 0, 1200, 1200).end();
    b.record(11, BitmapFields(0, 0)).end();
    const Bytes file = b.endOfData().bytes();
    const Converted svg = wpgtest::ConvertBytes(file, Format::Svg, 2);
    ASSERT_EQ(svg.result.status, Status::Ok) << svg.result.message;
    EXPECT_NE(svg.out.find("<image x=\"0\" y=\"0\" width=\"8\" height=\"2\""), std::string::npos) << svg.out;
    EXPECT_EQ(svg.out.find("<line"), std::string::npos) << "the line is on page 1";
    EXPECT_EQ(wpgtest::ConvertBytes(file, Format::Svg, 1).out.find("<image"), std::string::npos);
    if (!vswpgconv::FormatAvailable(Format::Png)) return;
    const Converted png = wpgtest::ConvertBytes(file, Format::Png, 2);
    ASSERT_EQ(png.result.status, Status::Ok) << png.result.message;
    ExpectPixels(png.out, {{0, 0, kBlack}, {7, 0, kWhite}, {0, 1, kWhite}, {0, 5, kWhite}}, "page 2");
}

TEST(PlacedBitmaps, TheirPixelsTogetherAreBounded) {
    // Two bitmaps of 60 million pixels each, their lines missing, after a line (a first bitmap
    // would make it a bitmap picture): the second passes the bound of 100 million before anything
    // of it is decoded.
    WpgBuilder b;
    b.start(1200, 1200).line(0, 0, 10, 10);
    for (int i = 0; i < 2; ++i) b.record(11, Body().u16(10000).u16(6000).u16(1).u16(75).u16(75));
    b.end();
    const Converted svg = wpgtest::ConvertBytes(b.endOfData().bytes(), Format::Svg);
    EXPECT_EQ(svg.result.status, Status::Bound) << svg.result.message;
    EXPECT_NE(svg.result.message.find("bitmaps of the picture are too large"), std::string::npos) << svg.result.message;
}

// Red then blue, enlarged from 2 pixels to 3: the same pixels as a bitmap picture (at scale 1.5)
// and inside a vector picture (a type-11 bitmap of 2 pixels at 64 an inch, 3 output pixels wide),
// in SVG and PNG alike: each output pixel shows the pixel its centre falls in.
TEST(PlacedBitmaps, EnlargedWithTheNearestPixelRuleOfABitmapPicture) {
    const Bytes redBlue = wpgtest::RleEncodeLiteral({{255, 0, 0, 0, 0, 255}});
    WpgBuilder bitmap;
    bitmap.start(2, 1).bitmap(2, 1, 24, redBlue).end();
    WpgBuilder vector;
    vector.start(1200, 1200).line(0, 0, 10, 10);
    vector.record(11, Body().u16(2).u16(1).u16(24).u16(64).u16(96).raw(redBlue)).end();
    const std::vector<uint32_t> expected = {0xFF0000, 0x0000FF, 0x0000FF};
    for (const Format format : {Format::Svg, Format::Png}) {
        if (!vswpgconv::FormatAvailable(format)) continue;
        SCOPED_TRACE(vswpgconv::FormatName(format));
        EXPECT_EQ(wpgtest::FirstRowColours(wpgtest::Output(bitmap.endOfData().bytes(), format, 0, 1.5), format == Format::Svg, 3), expected)
            << "the bitmap picture";
        EXPECT_EQ(wpgtest::FirstRowColours(wpgtest::Output(vector.endOfData().bytes(), format), format == Format::Svg, 3), expected)
            << "the bitmap in a vector picture";
    }
}

}  // namespace
