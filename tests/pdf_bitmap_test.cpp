// The PDF of a bitmap picture, rendered by poppler's pdftoppm at the page's own size and enlarged,
// and compared pixel by pixel with the lines given: every depth, missing lines (unpainted, so
// white), a whole scale, the widest bitmap and one past the doubled image's bound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/pdf/pdf_bitmap.h"
#include "png_decode.h"
#include "run_program.h"

namespace {

using namespace vswpgconv;

constexpr const char *kPdftoppm = "/usr/bin/pdftoppm";

struct Lines {
    BitmapInfo info;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<bool> given;

    std::array<uint8_t, 3> Pixel(uint32_t x, uint32_t y) const {
        const uint8_t *line = rows[y].data();
        if (info.bitsPerPixel == 24) return {line[x * 3], line[x * 3 + 1], line[x * 3 + 2]};
        const unsigned d = info.bitsPerPixel;
        const unsigned v = (line[x * d / 8] >> (8 - d - (x * d) % 8)) & ((1u << d) - 1);
        return {info.palette[v].r, info.palette[v].g, info.palette[v].b};
    }
};

Lines Make(uint32_t width, uint32_t height, uint16_t bits, bool grey = false) {
    Lines l;
    l.info.width = width;
    l.info.height = height;
    l.info.bitsPerPixel = bits;
    l.info.grey = grey;
    l.info.bytesPerLine = (width * bits + 7) / 8;
    uint32_t state = 99;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    };
    if (grey) l.info.palette = {{0, 0, 0}, {255, 255, 255}};
    else if (bits != 24) for (unsigned i = 0; i < (1u << bits); ++i) l.info.palette.push_back({next(), next(), next()});
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row(l.info.bytesPerLine);
        for (uint8_t &b : row) b = next();
        l.rows.push_back(std::move(row));
    }
    l.given.assign(height, true);
    return l;
}

// The PDF rendered at zoom x 96 pixels an inch, as RGBA. At its own size (zoom 1) the page shows
// the PNG's pixels; poppler smooths an image it enlarges less than four times, so squares of
// pixels are compared at a zoom of 8 (the image of a small bitmap has each pixel twice).
wpgtest::DecodedPng Render(const Lines &l, double scale, uint32_t zoom) {
    StringSink out;
    PdfBitmap pdf(out);
    BitmapInfo info = l.info;
    info.scale = scale;
    bool ok = pdf.Begin(info);
    for (uint32_t y = 0; ok && y < l.rows.size(); ++y) {
        if (l.given[y]) ok = pdf.Line(y, l.rows[y].data());
    }
    ok = ok && pdf.End();
    EXPECT_TRUE(ok) << out.error();
    const std::string base = ::testing::TempDir() + "pdf_bitmap_" + std::to_string(::getpid());
    std::ofstream(base + ".pdf", std::ios::binary) << out.text;
    const auto run = wpgtest::RunProgram({kPdftoppm, "-r", std::to_string(96 * zoom), "-png", "-singlefile", base + ".pdf", base});
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(base + ".png", std::ios::binary);
    std::stringstream png;
    png << in.rdbuf();
    std::remove((base + ".pdf").c_str());
    std::remove((base + ".png").c_str());
    return wpgtest::DecodePng(png.str());
}

// Each pixel of the lines a square of `scale` device pixels; missing lines white.
void ExpectPixels(const Lines &l, const wpgtest::DecodedPng &png, uint32_t scale) {
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.width, l.info.width * scale);
    ASSERT_EQ(png.height, l.info.height * scale);
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            const std::array<uint8_t, 3> want =
                l.given[y / scale] ? l.Pixel(x / scale, y / scale) : std::array<uint8_t, 3>{255, 255, 255};
            ASSERT_EQ(std::memcmp(png.pixel(x, y), want.data(), 3), 0) << "pixel " << x << "," << y;
        }
    }
}

class PdfBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kPdftoppm, X_OK) != 0) GTEST_SKIP() << "no pdftoppm (Debian: poppler-utils)";
    }
};

TEST_F(PdfBitmapTest, EveryDepthRendersToTheLines) {
    struct Case {
        uint16_t bits;
        bool grey;
    } const cases[] = {{1, false}, {1, true}, {4, false}, {8, false}, {24, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        Lines l = Make(37, 23, c.bits, c.grey);
        for (const uint32_t zoom : {1u, 8u}) {
            SCOPED_TRACE(zoom);
            ExpectPixels(l, Render(l, 1.0, zoom), zoom);
        }
        // Missing lines, a gap and the tail, are not painted.
        for (uint32_t y : {3u, 4u, 20u, 21u, 22u}) l.given[y] = false;
        ExpectPixels(l, Render(l, 1.0, 1), 1);
        ExpectPixels(l, Render(l, 1.0, 8), 8);
    }
}

// At a whole scale the page shows each pixel as a square of that many pixels; the widest bitmap
// (past the doubled image's bound when it is tall enough) still renders whole.
TEST_F(PdfBitmapTest, WholeScaleAndTheWidestBitmap) {
    const Lines small = Make(9, 5, 8);
    ExpectPixels(small, Render(small, 3.0, 1), 3);
    const Lines wide = Make(65535, 2, 24);
    ExpectPixels(wide, Render(wide, 1.0, 1), 1);
    const Lines large = Make(2100, 2100, 8);
    ExpectPixels(large, Render(large, 1.0, 1), 1);
}

}  // namespace
