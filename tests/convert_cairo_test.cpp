// PNG and PDF output through Cairo: bitmaps checked pixel by pixel after reading the PNG back,
// vector pages with y flipped, solid and hatched fills in both modes, the PDF's pages, the raster
// bound, and every golden picture drawn without failing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/raster/cairo_writer.h"
#include "convert/model/picture.h"
#include "convert/svg/svg_writer.h"
#include "picture_fixture.h"
#include "wpg_builder.h"

#if VSWPG_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

using namespace vswpgconv;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

// Cairo and fontconfig keep caches for the process; they go back when the tests are over.
class CairoCaches : public ::testing::Environment {
public:
    void TearDown() override { ReleaseCairoCaches(); }
};
const auto *const kCaches = ::testing::AddGlobalTestEnvironment(new CairoCaches);

class CairoWriter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CairoAvailable()) GTEST_SKIP() << "this build has no Cairo";
    }
};

#if VSWPG_HAVE_CAIRO

std::string Png(const Picture &picture, RenderOptions options = {}) {
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(WritePng(picture, options, out, error)) << error;
    return out.str();
}

uint32_t Argb(Rgb c) { return 0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

TEST_F(CairoWriter, BitmapPngMatchesTheLinesPixelByPixel) {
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
        const Picture p = wpgtest::PictureOf(
            wpgtest::BitmapFile(c.width, static_cast<uint16_t>(c.lines.size()), c.depth, c.lines, c.colours));
        RenderOptions options;
        options.scale = 2;
        const wpgtest::Image image = wpgtest::ReadPng(Png(p, options));
        ASSERT_EQ(image.width, 2 * c.width);
        ASSERT_EQ(image.height, 2 * static_cast<int>(c.lines.size()));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                EXPECT_EQ(image.at(x, y), Argb(c.pixels[static_cast<size_t>(y / 2)][static_cast<size_t>(x / 2)]))
                    << "pixel " << x << "," << y;
    }
}

TEST_F(CairoWriter, BitmapLinesThatNeverCameStayClear) {
    // Height 3, the record ends after two lines.
    const Picture p = wpgtest::PictureOf(wpgtest::BitmapFile(2, 3, 8, {{1, 1}, {1, 1}}, {0x000000, 0xFF0000}));
    const wpgtest::Image image = wpgtest::ReadPng(Png(p));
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

TEST_F(CairoWriter, VectorPngFlipsYAndFillsInBothModes) {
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
    const Picture p = wpgtest::PictureOf(b.endOfData().bytes());
    RenderOptions options;
    options.scale = 4;  // hatch lines of 10 units, over 3 pixels wide
    const wpgtest::Image image = wpgtest::ReadPng(Png(p, options));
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

TEST_F(CairoWriter, PdfHoldsEveryPageOrTheOneAskedFor) {
    WpgBuilder b;
    b.start(2400, 1200).line(0, 0, 100, 100).end().record(12, Body().i16(3).i16(10).i16(10).text("abc"));
    const Picture p = wpgtest::PictureOf(b.endOfData().bytes());
    std::string error;
    std::ostringstream all;
    ASSERT_TRUE(WritePdf(p, {}, all, error)) << error;
    EXPECT_EQ(all.str().rfind("%PDF-", 0), 0u);
    EXPECT_EQ(PdfPages(all.str()), 2);
    EXPECT_NE(all.str().find("/MediaBox [ 0 0 144 72 ]"), std::string::npos) << "2 x 1 inches in points";

    RenderOptions second;
    second.page = 2;
    std::ostringstream one;
    ASSERT_TRUE(WritePdf(p, second, one, error)) << error;
    EXPECT_EQ(PdfPages(one.str()), 1);

    const Picture bitmap = wpgtest::PictureOf(wpgtest::BitmapFile(2, 1, 8, {{0, 1}}));
    std::ostringstream image;
    ASSERT_TRUE(WritePdf(bitmap, {}, image, error)) << error;
    EXPECT_EQ(image.str().rfind("%PDF-", 0), 0u);
    EXPECT_EQ(PdfPages(image.str()), 1);
}

TEST_F(CairoWriter, RasterAboveTheBoundsIsRefusedBeforeDrawing) {
    const Picture p = wpgtest::PictureOf(WpgBuilder().start(32000, 32000).line(0, 0, 1, 1).endOfData().bytes());
    RenderOptions options;
    options.scale = 20;  // about 51,000 pixels a side
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(WritePng(p, options, out, error));
    EXPECT_NE(error.find("above the limit"), std::string::npos) << error;
    EXPECT_TRUE(out.str().empty());
    options.page = 2;
    options.scale = 1;
    EXPECT_FALSE(WritePng(p, options, out, error));
    EXPECT_EQ(error, "page 2 does not exist (the picture has 1 page)");
}

TEST_F(CairoWriter, LongStrokesDrawnInPiecesMatchOneStroke) {
    // A dashed line across the picture: once as two points, once as 2,001 collinear points, which
    // is stroked in pieces that carry the dash pattern on.
    auto picture = [](int16_t points) {
        WpgBuilder b;
        b.start(2400, 1200).record(2, Body().u8(2).u8(4).u16(24));  // dashes, 24 units
        Body poly;
        poly.i16(points);
        for (int i = 0; i < points; ++i) poly.i16(static_cast<int16_t>(100 + 2200 * i / (points - 1))).i16(600);
        b.record(6, poly);
        return wpgtest::PictureOf(b.endOfData().bytes());
    };
    RenderOptions options;
    options.scale = 2;
    const wpgtest::Image one = wpgtest::ReadPng(Png(picture(2), options));
    const wpgtest::Image pieces = wpgtest::ReadPng(Png(picture(2001), options));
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

TEST_F(CairoWriter, GiantTextIsDrawnAsOutlines) {
    // A frame of 100 units with text 32,767 units high, drawn at 800 pixels a unit: far beyond
    // what the font rasteriser takes as glyphs.
    WpgBuilder b;
    b.start(100, 100);
    b.record(13, Body().i16(0).i16(32767).fill(10, 0).u16(3408).u8(0).u8(1).u8(1).u8(1).i16(30));
    b.record(12, Body().i16(4).i16(-30000).i16(-30000).text("W@&%"));
    b.record(12, Body().i16(1).i16(50).i16(0).text("I"));
    const Picture p = wpgtest::PictureOf(b.endOfData().bytes());
    RenderOptions options;
    options.scale = 100;
    const wpgtest::Image image = wpgtest::ReadPng(Png(p, options));
    EXPECT_EQ(image.width, 800);
    EXPECT_NE(Count(image, 0, 0, 800, 800, 0xFFFFFFFFu), 800 * 800) << "the I covers part of the picture";
    std::ostringstream pdf;
    std::string error;
    EXPECT_TRUE(WritePdf(p, options, pdf, error)) << error;
}

TEST_F(CairoWriter, PngOfTooMuchDrawingIsRefusedBeforeDrawing) {
    // 15,000 rectangles, each over the whole of a 2,560-pixel square: beyond the bound of the
    // drawing a PNG may cost, while SVG and PDF take it.
    WpgBuilder b;
    b.start(32000, 32000).record(1, Body().u8(1).u8(4));
    for (int i = 0; i < 15000; ++i) b.record(7, Body().i16(0).i16(0).i16(32000).i16(32000));
    const Picture p = wpgtest::PictureOf(b.endOfData().bytes());
    EXPECT_GT(PngWork(p, {}), kMaxPngWork);
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(WritePng(p, {}, out, error));
    EXPECT_NE(error.find("too complex to draw as a PNG"), std::string::npos) << error;
    EXPECT_TRUE(out.str().empty());
    RenderOptions small;
    small.scale = 0.05;  // 128 pixels a side
    EXPECT_LT(PngWork(p, small), kMaxPngWork);

    const Picture sample = wpgtest::PictureOf(WpgBuilder().start(4800, 3600).line(0, 0, 4800, 3600).endOfData().bytes());
    EXPECT_LT(PngWork(sample, {}), kMaxPngWork / 1000);
}

#endif  // VSWPG_HAVE_CAIRO

Bytes Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every golden picture reads into the model and is written in each format, or is refused with one
// line. The forced file types of NAME.args do not change what the writers get, so they are not used.
TEST(ConvertGolden, EveryGoldenPictureIsWrittenOrRefusedInOneLine) {
    const std::string folder = std::string(VSWPG_SHARED_DIR) + "/golden";
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) GTEST_SKIP() << "no " << folder;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wpg") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    size_t written = 0;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        Picture picture;
        const ReadResult read = wpgtest::ReadPictureBytes(Slurp(folder + "/" + name), picture);
        if (read.status != ReadStatus::Ok) {
            EXPECT_FALSE(read.error.empty());
            EXPECT_EQ(read.error.find('\n'), std::string::npos);
            continue;
        }
        std::string error;
        std::ostringstream svg;
        EXPECT_TRUE(WriteSvg(picture, {}, svg, error)) << error;
        EXPECT_EQ(svg.str().rfind("<?xml", 0), 0u);
        if (CairoAvailable()) {
            std::ostringstream png, pdf;
            const bool pngWritten = WritePng(picture, {}, png, error);
            if (pngWritten)
                EXPECT_EQ(png.str().substr(1, 3), "PNG");
            else
                EXPECT_NE(error.find("above the limit"), std::string::npos) << error;
            EXPECT_TRUE(WritePdf(picture, {}, pdf, error)) << error;
            EXPECT_EQ(pdf.str().rfind("%PDF-", 0), 0u);
        }
        ++written;
    }
    EXPECT_GT(written, 0u);
}

}  // namespace
