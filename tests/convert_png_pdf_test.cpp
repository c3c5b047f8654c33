// PNG and PDF output, through the converter as users run it: bitmaps checked pixel by pixel after
// reading the PNG back, vector pages with y flipped, solid and hatched fills in both modes, the
// PDF's pages, the raster and drawing bounds, and every golden picture written in each format or
// refused in one line.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "files.h"
#include "convert/convert.h"
#include "convert/model/picture.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/raster/png_work.h"
#include "cairo_caches.h"
#include "convert_fixture.h"
#include "picture_fixture.h"
#include "wpg_builder.h"

#if VSWPG_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

using namespace vswpgconv;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::Converted;
using wpgtest::WpgBuilder;

class PngAndPdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FormatAvailable(Format::Png)) GTEST_SKIP() << "this build has no Cairo";
    }
};

#if VSWPG_HAVE_CAIRO

std::string Png(const Bytes &file, double scale = 1) { return wpgtest::Output(file, Format::Png, 0, scale); }

uint32_t Argb(Rgb c) { return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

TEST_F(PngAndPdf, BitmapPngMatchesTheLinesPixelByPixel) {
    struct Case {
        const char *name;
        uint16_t width, depth;
        std::vector<Bytes> lines;
        std::vector<uint32_t> colours;
        std::vector<std::vector<Rgb>> pixels;  // row by row, the first line on top
    };
    const Rgb k{0, 0, 0}, w{255, 255, 255}, r{255, 0, 0}, g{0, 255, 0}, b{0, 0, 255};
    const Case cases[] = {
        {"8 bits", 3, 8, {{1, 2, 3}, {3, 0, 1}}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {{r, g, b}, {b, k, r}}},
        {"1 bit", 3, 1, {{0xA0}, {0x40}}, {}, {{w, k, w}, {k, w, k}}},
        {"4 bits", 4, 4, {{0x12, 0x30}, {0x03, 0x21}}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
         {{r, g, b, k}, {k, b, g, r}}},
        {"24 bits", 2, 24, {{255, 0, 0, 0, 0, 255}, {0, 255, 0, 255, 255, 255}}, {}, {{r, b}, {g, w}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file =
            wpgtest::BitmapFile(c.width, static_cast<uint16_t>(c.lines.size()), c.depth, c.lines, c.colours);
        const wpgtest::Image image = wpgtest::ReadPng(Png(file, 2));
        ASSERT_EQ(image.width, 2 * c.width);
        ASSERT_EQ(image.height, 2 * static_cast<int>(c.lines.size()));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                EXPECT_EQ(image.at(x, y), Argb(c.pixels[static_cast<size_t>(y / 2)][static_cast<size_t>(x / 2)]))
                    << "pixel " << x << "," << y;
    }
}

TEST_F(PngAndPdf, BitmapLinesThatNeverCameStayClear) {
    // Height 3, the record ends after two lines.
    const Converted png = wpgtest::ConvertBytes(wpgtest::BitmapFile(2, 3, 8, {{1, 1}, {1, 1}}, {0x000000, 0xFF0000}),
                                                Format::Png);
    ASSERT_TRUE(png.result.written()) << png.result.message;
    const wpgtest::Image image = wpgtest::ReadPng(png.out);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.at(1, 1), 0xFFFF0000u);
    EXPECT_EQ(image.at(0, 2), 0u);
    EXPECT_EQ(image.at(1, 2), 0u);
}

// Counts the pixels of a colour inside a box of the image.
int Count(const wpgtest::Image &image, int x0, int y0, int x1, int y1, uint32_t argb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += image.at(x, y) == argb;
    return n;
}

TEST_F(PngAndPdf, VectorPngFlipsYAndFillsInBothModes) {
    // One inch square. Red solid rectangles at the bottom left and top right; blue
    // cross hatching over the top right one, opaque (mode 2) on the left half, clear (mode 1) on the
    // right half.
    WpgBuilder b;
    b.start(1200, 1200).colorMap(0, {0x000000, 0xFF0000, 0x0000FF});
    b.record(2, Body().u8(0).u8(0).u16(0));  // no line
    b.record(1, Body().u8(1).u8(1));         // solid red
    b.record(7, Body().i16(0).i16(0).i16(600).i16(300));
    b.record(7, Body().i16(600).i16(600).i16(600).i16(600));
    b.record(1, Body().u8(21).u8(2));        // cross hatch, blue; mode 2
    b.record(7, Body().i16(600).i16(600).i16(300).i16(600));
    // Text attributes send mode 1: the next hatch leaves what lies beneath between its lines.
    b.record(13, Body().i16(0).i16(100).fill(10, 0).u16(0).u8(0).u8(0).u8(0).u8(0).i16(0));
    b.record(7, Body().i16(900).i16(600).i16(300).i16(600));
    // At scale 4 the hatch lines of 10 units are over 3 pixels wide.
    const wpgtest::Image image = wpgtest::ReadPng(Png(b.endOfData().bytes(), 4));
    ASSERT_EQ(image.width, 384);
    ASSERT_EQ(image.height, 384);
    const uint32_t red = 0xFFFF0000, white = 0xFFFFFFFF, blue = 0xFF0000FF;
    EXPECT_EQ(image.at(40, 360), red) << "y 0 is the bottom";
    EXPECT_EQ(image.at(40, 40), white) << "the background";
    EXPECT_EQ(image.at(120, 240), white);
    // Opaque hatch: blue lines on white, no red left.
    EXPECT_GT(Count(image, 200, 8, 280, 180, blue), 500);
    EXPECT_GT(Count(image, 200, 8, 280, 180, white), 5000);
    EXPECT_EQ(Count(image, 200, 8, 280, 180, red), 0);
    // Clear hatch: blue lines on the red beneath.
    EXPECT_GT(Count(image, 300, 8, 376, 180, blue), 500);
    EXPECT_GT(Count(image, 300, 8, 376, 180, red), 5000);
    EXPECT_EQ(Count(image, 300, 8, 376, 180, white), 0);
}

int PdfPages(const std::string &pdf) {
    static const std::regex kPage("/Type\\s*/Page[^s]");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), kPage), std::sregex_iterator()));
}

TEST_F(PngAndPdf, PdfHoldsEveryPageOrTheOneAskedFor) {
    WpgBuilder b;
    b.start(2400, 1200).line(0, 0, 100, 100).end().record(12, Body().i16(3).i16(10).i16(10).text("abc"));
    const Bytes file = b.endOfData().bytes();
    const std::string all = wpgtest::Output(file, Format::Pdf);
    EXPECT_EQ(all.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(PdfPages(all), 2);
    EXPECT_NE(all.find("/MediaBox [0 0 144 72]"), std::string::npos) << "2 x 1 inches in points";
    EXPECT_EQ(PdfPages(wpgtest::Output(file, Format::Pdf, 2)), 1);

    const std::string image = wpgtest::Output(wpgtest::BitmapFile(2, 1, 8, {{0, 1}}), Format::Pdf);
    EXPECT_EQ(image.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(PdfPages(image), 1);
}

// A frame that is not a whole number of pixels: the PNG, the SVG and the PDF page have the same
// whole pixels, the PDF's at its points a pixel, and the drawing reaches the same last row.
TEST_F(PngAndPdf, EveryFormatHasTheSameWholePixels) {
    // 9,597 x 7,199 units: 767.76 x 575.92 pixels at 96 an inch, 2,399.25 x 1,799.75 at 300.
    WpgBuilder b;
    b.start(9597, 7199);
    b.record(2, Body().u8(1).u8(0).u16(0));  // a black hairline along the bottom row
    b.line(0, 2, 9597, 2);
    const Bytes file = b.endOfData().bytes();
    struct Case {
        double scale;
        const char *svg, *mediaBox;
        int width, height;
    };
    const Case cases[] = {
        {1, "width=\"768\" height=\"576\" viewBox=\"0 0 768 576\"", "/MediaBox [0 0 576 432]", 768, 576},
        {300.0 / 96, "width=\"2399\" height=\"1800\" viewBox=\"0 0 2399 1800\"", "/MediaBox [0 0 1799.25 1350]", 2399, 1800},
    };
    for (const Case &c : cases) {
        const wpgtest::Image png = wpgtest::ReadPng(Png(file, c.scale));
        EXPECT_EQ(png.width, c.width) << c.scale;
        EXPECT_EQ(png.height, c.height) << c.scale;
        EXPECT_EQ(png.at(c.width / 2, c.height - 1), 0xFF000000u) << "the hairline on the last row, " << c.scale;
        EXPECT_NE(wpgtest::Output(file, Format::Svg, 0, c.scale).find(c.svg), std::string::npos) << c.scale;
        EXPECT_NE(wpgtest::Output(file, Format::Pdf, 0, c.scale).find(c.mediaBox), std::string::npos) << c.scale;
    }
}

TEST_F(PngAndPdf, RasterAboveTheBoundsIsRefusedBeforeDrawing) {
    const Bytes file = WpgBuilder().start(32000, 32000).line(0, 0, 1, 1).endOfData().bytes();
    // About 51,000 pixels a side.
    const Converted big = wpgtest::ConvertBytes(file, Format::Png, 0, 20);
    EXPECT_EQ(big.result.status, Status::Bound);
    EXPECT_NE(big.result.message.find("above the limit"), std::string::npos) << big.result.message;
    EXPECT_TRUE(big.out.empty());
    const Converted missing = wpgtest::ConvertBytes(file, Format::Png, 2);
    EXPECT_FALSE(missing.result.written());
    EXPECT_EQ(missing.result.message, "page 2 does not exist (the picture has 1 page)");
}

TEST_F(PngAndPdf, LongStrokesDrawnInPiecesMatchOneStroke) {
    // A dashed line across the picture: once as two points, once as 2,001 collinear points, which
    // is stroked in pieces that carry the dash pattern on.
    auto picture = [](int16_t points) {
        WpgBuilder b;
        b.start(2400, 1200).record(2, Body().u8(2).u8(4).u16(24));  // dashes, 24 units
        Body poly;
        poly.i16(points);
        for (int i = 0; i < points; ++i) poly.i16(static_cast<int16_t>(100 + 2200 * i / (points - 1))).i16(600);
        b.record(6, poly);
        return b.endOfData().bytes();
    };
    const wpgtest::Image one = wpgtest::ReadPng(Png(picture(2), 2));
    const wpgtest::Image pieces = wpgtest::ReadPng(Png(picture(2001), 2));
    ASSERT_EQ(one.pixels.size(), pieces.pixels.size());
    // Inked: green below half (the pen is red, 170, 0, 0); edge pixels may blend a little
    // differently where a piece repeats the last segment of the one before.
    auto inked = [](uint32_t argb) { return ((argb >> 8) & 0xFF) < 128; };
    int differ = 0, ink = 0;
    for (size_t i = 0; i < one.pixels.size(); ++i) {
        differ += inked(one.pixels[i]) != inked(pieces.pixels[i]);
        ink += inked(one.pixels[i]);
    }
    EXPECT_GT(ink, 500);
    EXPECT_LE(differ, 8) << "the dashes go on where each piece begins";
}

TEST_F(PngAndPdf, GiantTextIsDrawnAsOutlines) {
    // A frame of 100 units with text 32,767 units high, drawn at 800 pixels a unit: far beyond
    // what the font rasteriser takes as glyphs.
    WpgBuilder b;
    b.start(100, 100);
    b.record(13, Body().i16(0).i16(32767).fill(10, 0).u16(3408).u8(0).u8(1).u8(1).u8(1).i16(30));
    b.record(12, Body().i16(4).i16(-30000).i16(-30000).text("W@&%"));
    b.record(12, Body().i16(1).i16(50).i16(0).text("I"));
    const Bytes file = b.endOfData().bytes();
    const wpgtest::Image image = wpgtest::ReadPng(Png(file, 100));
    EXPECT_EQ(image.width, 800);
    EXPECT_NE(Count(image, 0, 0, 800, 800, 0xFFFFFFFFu), 800 * 800) << "the I covers part of the picture";
    const std::string pdf = wpgtest::Output(file, Format::Pdf, 0, 100);
    EXPECT_NE(pdf.find("/Subtype /Form"), std::string::npos) << "the glyphs are outlines";
}

TEST_F(PngAndPdf, PngOfTooMuchDrawingIsRefusedBeforeDrawing) {
    // 15,000 rectangles, each over the whole of a 2,560-pixel square: beyond the bound of the
    // drawing a PNG may cost, while SVG and PDF take it.
    WpgBuilder b;
    b.start(32000, 32000).record(1, Body().u8(1).u8(4));
    for (int i = 0; i < 15000; ++i) b.record(7, Body().i16(0).i16(0).i16(32000).i16(32000));
    const Bytes file = b.endOfData().bytes();
    const Converted png = wpgtest::ConvertBytes(file, Format::Png);
    EXPECT_EQ(png.result.status, Status::Bound);
    EXPECT_NE(png.result.message.find("too complex to draw as a PNG"), std::string::npos) << png.result.message;
    EXPECT_TRUE(png.out.empty());
    EXPECT_TRUE(wpgtest::ConvertBytes(file, Format::Pdf).result.written());
    // 128 pixels a side.
    EXPECT_TRUE(wpgtest::ConvertBytes(file, Format::Png, 0, 0.05).result.written());
}

// An honest picture's drawing is far below the bound: the sample's one line at its natural size.
TEST(PngWork, AnHonestPictureIsFarBelowTheBound) {
    const Picture sample =
        wpgtest::PictureOf(WpgBuilder().start(4800, 3600).line(0, 0, 4800, 3600).endOfData().bytes());
    const RasterSize size = PngSize(sample, 1);
    double work = BackgroundWork(size);
    for (const Item &item : sample.vector.pages[0].items) work += ItemWork(sample.vector, item, size);
    EXPECT_LT(work, kMaxPngWork / 1000);
}

#endif  // VSWPG_HAVE_CAIRO

// Every golden picture is written in each format, or refused with one line: the same for SVG and
// PDF, which hold any picture; a PNG may meet its raster bound. The forced file types of NAME.args
// do not change what the writers get, so they are not used. In shares that run at the same time.
class ConvertGolden : public ::testing::TestWithParam<int> {};

TEST_P(ConvertGolden, EveryGoldenPictureIsWrittenOrRefusedInOneLine) {
    const std::vector<std::string> names = wpgtest::GoldenPictures(GetParam());
    if (names.empty()) GTEST_SKIP() << "no golden pictures in " << VSWPG_SHARED_DIR;
    size_t written = 0;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const Bytes file = wpgtest::SlurpBytes(name);
        const Converted svg = wpgtest::ConvertBytes(file, Format::Svg);
        if (!svg.result.written()) {
            EXPECT_FALSE(svg.result.message.empty());
            EXPECT_EQ(svg.result.message.find('\n'), std::string::npos);
            EXPECT_NE(svg.result.status, Status::OutputFailed) << svg.result.message;
            continue;
        }
        EXPECT_EQ(svg.out.rfind("<?xml", 0), 0u);
        if (FormatAvailable(Format::Png)) {
            const Converted png = wpgtest::ConvertBytes(file, Format::Png);
            if (png.result.written())
                EXPECT_EQ(png.out.substr(1, 3), "PNG");
            else
                EXPECT_NE(png.result.message.find("above the limit"), std::string::npos) << png.result.message;
            const Converted pdf = wpgtest::ConvertBytes(file, Format::Pdf);
            EXPECT_TRUE(pdf.result.written()) << pdf.result.message;
            EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
        }
        ++written;
    }
    EXPECT_GT(written, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shares, ConvertGolden, ::testing::Range(0, wpgtest::kGoldenShares));

}  // namespace
