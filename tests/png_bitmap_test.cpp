// The PNG of a bitmap picture: decoded with the PNG library, every pixel compared with the lines
// given; the PNG form of each depth; missing lines transparent in the form that can say so; whole
// and fractional scales; the widest bitmap; and the base64 sink the SVG embeds it through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/sink/base64_sink.h"
#include "convert/sink/bitmap_picture_sink.h"
#include "convert/pdf/pdf_bitmap.h"
#include "convert/png/png_bitmap.h"
#include "convert/pixels/resample.h"
#include "convert/svg/svg_bitmap.h"
#include "png_decode.h"

namespace {

using namespace vswpgconv;
using wpgtest::DecodedPng;
using wpgtest::DecodeBase64;
using wpgtest::DecodePng;

constexpr uint8_t kIndexed = 3, kGrey = 0, kRgb = 2, kRgba = 6;

// Deterministic bytes: smooth enough to compress, varied enough to catch a misplaced byte.
struct Lcg {
    uint32_t state;
    uint8_t Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
};

struct Picture {
    BitmapInfo info;
    std::vector<std::vector<uint8_t>> lines;
    std::vector<bool> given;  // which lines are handed to the sink

    // Line y's pixel x as RGBA.
    std::array<uint8_t, 4> Pixel(uint32_t x, uint32_t y) const {
        const uint8_t *line = lines[y].data();
        if (info.bitsPerPixel == 24) return {line[x * 3], line[x * 3 + 1], line[x * 3 + 2], 255};
        const unsigned d = info.bitsPerPixel;
        const unsigned v = (line[x * d / 8] >> (8 - d - (x * d) % 8)) & ((1u << d) - 1);
        const Rgb c = v < info.palette.size() ? info.palette[v] : Rgb{};
        return {c.r, c.g, c.b, 255};
    }
};

// A picture of the given depth; `colours` limits the indices used (0: all the depth allows).
Picture MakePicture(uint32_t width, uint32_t height, uint16_t bits, bool grey = false, unsigned colours = 0,
                    uint32_t seed = 7) {
    Picture p;
    p.info.width = width;
    p.info.height = height;
    p.info.bitsPerPixel = bits;
    p.info.grey = grey;
    p.info.bytesPerLine = (width * bits + 7) / 8;
    Lcg rng{seed};
    if (bits != 24) {
        const unsigned entries = 1u << bits;
        if (grey) {
            p.info.palette = {{0, 0, 0}, {255, 255, 255}};
        } else {
            for (unsigned i = 0; i < entries; ++i) p.info.palette.push_back({rng.Next(), rng.Next(), rng.Next()});
        }
    }
    const unsigned limit = colours != 0 ? colours : (bits == 24 ? 256 : 1u << bits);
    for (uint32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> line(p.info.bytesPerLine, 0);
        if (bits == 24) {
            for (uint32_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>((i / 3 + y) * 2 + rng.Next() % 8);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned v = (x + y * 5 + rng.Next() % 3) % limit;
                line[x * bits / 8] |= static_cast<uint8_t>(v << (8 - bits - (x * bits) % 8));
            }
        }
        p.lines.push_back(std::move(line));
    }
    p.given.assign(height, true);
    return p;
}

std::string Encode(const Picture &p, double scale = 1.0, PngBitmapOptions options = {}, std::string *error = nullptr) {
    StringSink out;
    PngBitmap png(out, options);
    BitmapInfo info = p.info;
    info.scale = scale;
    bool ok = png.Begin(info);
    for (uint32_t y = 0; ok && y < p.lines.size(); ++y) {
        if (p.given[y]) ok = png.Line(y, p.lines[y].data());
    }
    ok = ok && png.End();
    if (error != nullptr) *error = out.error();
    return ok ? out.text : std::string();
}

// Every pixel of the decoded PNG against the lines (missing ones transparent), at a whole scale.
void ExpectPixels(const Picture &p, const DecodedPng &png, uint32_t scale = 1) {
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.width, p.info.width * scale);
    ASSERT_EQ(png.height, p.info.height * scale);
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            const uint8_t *got = png.pixel(x, y);
            const uint32_t line = y / scale;
            if (!p.given[line]) {
                ASSERT_EQ(got[3], 0) << "pixel " << x << "," << y << " of a missing line";
                continue;
            }
            const auto want = p.Pixel(x / scale, line);
            ASSERT_EQ(std::memcmp(got, want.data(), 4), 0) << "pixel " << x << "," << y;
        }
    }
}

struct FormCase {
    const char *name;
    uint16_t bits;
    bool grey;
    unsigned colours;
    uint8_t colourType, depth;                   // the PNG form of a whole picture
    uint8_t missingColourType, missingDepth;     // and of one with lines missing (zero used)
};

const FormCase kForms[] = {
    {"indexed1", 1, false, 0, kIndexed, 1, kIndexed, 2},
    {"grey1", 1, true, 0, kGrey, 1, kGrey, 2},
    {"widened2", 4, false, 4, kIndexed, 4, kIndexed, 4},   // a 2-bit picture, delivered as 4 bits
    {"indexed4", 4, false, 0, kIndexed, 4, kIndexed, 8},
    {"indexed8_few", 8, false, 200, kIndexed, 8, kIndexed, 8},
    {"indexed8_all", 8, false, 0, kIndexed, 8, kRgba, 8},
    {"rgb24", 24, false, 0, kRgb, 8, kRgba, 8},
};

// Lines missing where zero (index 0, black) is never used by the lines that came: zero becomes
// the transparent value, the rows stay as compressed, and the form stays the picture's own.
TEST(PngBitmap, MissingLinesWithZeroUnusedKeepTheForm) {
    for (uint16_t bits : {4, 8, 24}) {
        SCOPED_TRACE(bits);
        Picture p = MakePicture(30, 20, bits);
        for (auto &line : p.lines) {
            if (bits == 24) {
                for (uint8_t &b : line) b |= 1;
            } else {
                for (uint8_t &b : line) b |= bits == 4 ? 0x11 : 0x01;
            }
        }
        for (uint32_t y : {0u, 7u, 18u, 19u}) p.given[y] = false;
        const DecodedPng png = DecodePng(Encode(p));
        EXPECT_EQ(png.colourType, bits == 24 ? kRgb : kIndexed);
        EXPECT_EQ(png.bitDepth, bits == 24 ? 8 : bits);
        EXPECT_TRUE(png.hasTrns);
        ExpectPixels(p, png);
        // No line at all: the same, whatever the lines would have held.
        p.given.assign(20, false);
        ExpectPixels(p, DecodePng(Encode(p)));
    }
}

class PngForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(PngForms, WholePictureRoundTripsInItsOwnForm) {
    const FormCase &c = GetParam();
    // 301 wide: partial bytes at every depth; 700 lines of 8 bits are several strips.
    const Picture p = MakePicture(301, c.bits == 24 ? 400 : 1700, c.bits, c.grey, c.colours);
    const DecodedPng png = DecodePng(Encode(p));
    EXPECT_EQ(png.colourType, c.colourType);
    EXPECT_EQ(png.bitDepth, c.depth);
    EXPECT_FALSE(png.hasTrns);
    ExpectPixels(p, png);
}

TEST_P(PngForms, MissingLinesAreTransparent) {
    const FormCase &c = GetParam();
    Picture p = MakePicture(45, 64, c.bits, c.grey, c.colours);
    if (c.bits == 24) p.lines[1][3] = p.lines[1][4] = p.lines[1][5] = 0;  // black is taken
    // A gap in the middle and the tail: lines skipped, then lines that never come.
    for (uint32_t y = 10; y < 14; ++y) p.given[y] = false;
    for (uint32_t y = 50; y < 64; ++y) p.given[y] = false;
    const DecodedPng png = DecodePng(Encode(p));
    EXPECT_EQ(png.colourType, c.missingColourType);
    EXPECT_EQ(png.bitDepth, c.missingDepth);
    ExpectPixels(p, png);
}

INSTANTIATE_TEST_SUITE_P(Depths, PngForms, ::testing::ValuesIn(kForms),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PngBitmap, OutputIsTheSameWhateverTheThreads) {
    const Picture p = MakePicture(3000, 300, 8);  // about 4 strips
    PngBitmapOptions one, many;
    one.threads = 1;
    many.threads = 4;
    const std::string a = Encode(p, 1.0, one), b = Encode(p, 1.0, many);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(PngBitmap, CompressedDataBeyondMemoryGoesThroughATemporaryFile) {
    Picture p = MakePicture(2000, 400, 24);
    p.given[399] = false;  // read back from the file too, for the transparent form
    PngBitmapOptions options;
    options.spoolMemory = 4096;
    options.compression = 0;
    ExpectPixels(p, DecodePng(Encode(p, 1.0, options)));
    // Where no temporary file can be made, memory holds it all.
    const char *saved = std::getenv("TMPDIR");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", "/nonexistent-folder-of-the-png-test", 1);
    ExpectPixels(p, DecodePng(Encode(p, 1.0, options)));
    if (saved != nullptr) ::setenv("TMPDIR", before.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST(PngBitmap, EveryCompressionLevelDecodes) {
    const Picture p = MakePicture(200, 100, 24);
    size_t stored = 0, best = 0;
    for (int level = 0; level <= 9; ++level) {
        PngBitmapOptions options;
        options.compression = level;
        const std::string png = Encode(p, 1.0, options);
        ExpectPixels(p, DecodePng(png));
        if (level == 0) stored = png.size();
        if (level == 9) best = png.size();
    }
    EXPECT_LT(best, stored);
}

TEST(PngBitmap, WholeScalesReplicatePixels) {
    for (uint16_t bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        Picture p = MakePicture(7, 5, bits);
        p.given[4] = false;
        ExpectPixels(p, DecodePng(Encode(p, 3.0)), 3);
    }
}

TEST(PngBitmap, WidestBitmapRoundTrips) {
    for (uint16_t bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        const Picture p = MakePicture(65535, 2, bits);
        ExpectPixels(p, DecodePng(Encode(p)));
    }
    // Reduced, it is an RGB image of half the width.
    const DecodedPng half = DecodePng(Encode(MakePicture(65535, 2, 8), 0.5));
    ASSERT_TRUE(half.ok) << half.error;
    EXPECT_EQ(half.width, 32768u);
    EXPECT_EQ(half.height, 1u);
}

TEST(PngBitmap, RefusesWhatItCannotWrite) {
    struct Bad {
        const char *what;
        uint32_t width, height;
        uint16_t bits;
        uint32_t bytesPerLine;
        double scale;
    } const cases[] = {
        {"no width", 0, 1, 8, 0, 1},
        {"two bits", 4, 1, 2, 1, 1},
        {"line size", 4, 1, 8, 3, 1},
        {"negative scale", 4, 1, 8, 4, -1},
        {"beyond the pixel bound", 65535, 65535, 8, 65535, 1},
    };
    for (const Bad &bad : cases) {
        SCOPED_TRACE(bad.what);
        StringSink out;
        PngBitmap png(out);
        BitmapInfo info;
        info.width = bad.width;
        info.height = bad.height;
        info.bitsPerPixel = bad.bits;
        info.bytesPerLine = bad.bytesPerLine;
        info.palette.assign(256, Rgb{});
        info.scale = bad.scale;
        EXPECT_FALSE(png.Begin(info));
        EXPECT_FALSE(out.error().empty());
        EXPECT_FALSE(png.End());
    }
}

TEST(PngBitmap, AFailingOutputSaysWhy) {
    const Picture p = MakePicture(100, 100, 24);
    StringSink out;
    out.SetLimit(500, "the output passes its bound");
    PngBitmap png(out);
    ASSERT_TRUE(png.Begin(p.info));
    for (uint32_t y = 0; y < 100; ++y) png.Line(y, p.lines[y].data());
    EXPECT_FALSE(png.End());
    EXPECT_EQ(out.error(), "the output passes its bound");
}

// Lines in any order, repeated, beyond the height, and scales of every kind: every PNG still
// decodes to its size, every PDF is whole (run under the sanitizers, this is the check of the odd
// paths).
TEST(PngBitmap, AnyOrderOfLinesGivesAWholePicture) {
    Lcg rng{11};
    const uint16_t depths[] = {1, 4, 8, 24};
    const double scales[] = {1, 2, 3, 0.3, 0.5, 1.7};
    for (int round = 0; round < 40; ++round) {
        const uint16_t bits = depths[rng.Next() % 4];
        const Picture p = MakePicture(1 + rng.Next() % 70, 1 + rng.Next() % 40, bits, bits == 1 && rng.Next() % 2,
                                      1 + rng.Next() % 256, rng.Next());
        const double scale = scales[rng.Next() % 6];
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << p.info.width << " x " << p.info.height
                                        << ", " << bits << " bits, scale " << scale);
        StringSink out, pdfOut;
        PngBitmap png(out);
        PdfBitmap pdf(pdfOut);
        BitmapInfo info = p.info;
        info.scale = scale;
        ASSERT_TRUE(png.Begin(info));
        ASSERT_TRUE(pdf.Begin(info));
        for (int k = 0; k < 30; ++k) {
            const uint32_t row = rng.Next() % (p.info.height + 3);
            png.Line(row, p.lines[std::min(row, p.info.height - 1)].data());
            pdf.Line(row, p.lines[std::min(row, p.info.height - 1)].data());
        }
        ASSERT_TRUE(png.End()) << out.error();
        ASSERT_TRUE(pdf.End()) << pdfOut.error();
        EXPECT_EQ(pdfOut.text.rfind("%PDF-1.4\n", 0), 0u);
        EXPECT_TRUE(pdfOut.text.ends_with("%%EOF\n"));
        EXPECT_FALSE(png.Line(0, p.lines[0].data()));
        const DecodedPng decoded = DecodePng(out.text);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.width, png.width());
        EXPECT_EQ(decoded.height, png.height());
    }
}

// ---- fractional scales ----

std::vector<std::array<uint8_t, 4>> Resample(uint32_t w, uint32_t h, const std::vector<uint8_t> &rgb,
                                             const std::vector<bool> &given, double scale, uint32_t &outW,
                                             uint32_t &outH) {
    Resampler r;
    std::vector<std::array<uint8_t, 4>> pixels;
    EXPECT_TRUE(r.Start(w, h, scale, [&](const uint8_t *row, uint8_t alpha) {
        for (uint32_t x = 0; x < r.width(); ++x) pixels.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2], alpha});
        return true;
    }));
    for (uint32_t y = 0; y < h; ++y) {
        if (given[y]) r.Row(rgb.data() + size_t{y} * w * 3);
        else r.Missing();
    }
    EXPECT_TRUE(r.done());
    outW = r.width();
    outH = r.height();
    return pixels;
}

TEST(Resampler, ReducingAveragesAreasAndMissingLinesLowerAlpha) {
    // 3 x 3 to 2 x 2 (1.5 input pixels an output pixel): output (0,0) covers pixel (0,0) whole,
    // (1,0) and (0,1) half, (1,1) a quarter: weights 4, 2, 2, 1 of 9.
    std::vector<uint8_t> rgb(27, 0);
    const uint8_t grey[9] = {90, 180, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = grey[i];
    uint32_t w = 0, h = 0;
    auto px = Resample(3, 3, rgb, {true, true, true}, 0.5, w, h);
    ASSERT_EQ(w, 2u);
    ASSERT_EQ(h, 2u);
    EXPECT_EQ(px[0][0], (4 * 90 + 2 * 180) / 9);  // 80
    EXPECT_EQ(px[1][0], (2 * 180 + 1 * 0 + 0) / 9 + 0);  // (180 * 2 + 0) / 9 = 40
    EXPECT_EQ(px[0][3], 255);
    // Without the middle line the top output row holds a whole line of its 1.5: alpha 2/3, and
    // its colour is the mean of what is there.
    px = Resample(3, 3, rgb, {true, false, true}, 0.5, w, h);
    EXPECT_EQ(px[0][3], 170);
    EXPECT_EQ(px[0][0], (2 * 90 + 1 * 180) / 3);  // 120
    EXPECT_EQ(px[2][3], 170);
}

TEST(Resampler, EnlargingTakesTheNearestPixel) {
    // 2 x 2 at 1.5 is 3 x 3: the middle column and row take the second pixel (centre at 1/2).
    const std::vector<uint8_t> rgb = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    uint32_t w = 0, h = 0;
    const auto px = Resample(2, 2, rgb, {true, false}, 1.5, w, h);
    ASSERT_EQ(w, 3u);
    ASSERT_EQ(h, 3u);
    const uint8_t want[9] = {10, 20, 20, 0, 0, 0, 0, 0, 0};
    const uint8_t alpha[9] = {255, 255, 255, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(px[i][0], want[i]) << i;
        EXPECT_EQ(px[i][3], alpha[i]) << i;
    }
}

TEST(PngBitmap, FractionalScaleWritesRgbOrRgbaWhenLinesAreMissing) {
    Picture p = MakePicture(40, 30, 8);
    DecodedPng png = DecodePng(Encode(p, 0.5));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.colourType, kRgb);
    EXPECT_EQ(png.width, 20u);
    EXPECT_EQ(png.height, 15u);
    p.given[29] = false;
    // Reducing, the last output row is half covered: alpha.
    png = DecodePng(Encode(p, 0.5));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.colourType, kRgba);
    EXPECT_EQ(png.pixel(0, 14)[3], 128);
    // Enlarging, rows are covered or not: RGB with a transparent colour (black is not used here).
    png = DecodePng(Encode(p, 2.5));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.colourType, kRgb);
    EXPECT_EQ(png.width, 100u);
    EXPECT_EQ(png.pixel(0, 74)[3], 0);
    EXPECT_EQ(png.pixel(0, 0)[3], 255);
    const auto first = p.Pixel(0, 0);
    EXPECT_EQ(std::memcmp(png.pixel(1, 1), first.data(), 3), 0);
}

// ---- the interpreter's bitmap pictures, and SVG ----

vswpgconv::Picture BitmapPictureOf(const Picture &p) {
    vswpgconv::Picture picture;
    picture.kind = vswpgconv::PictureKind::Bitmap;
    picture.bitmap.header.width = static_cast<uint16_t>(p.info.width);
    picture.bitmap.header.height = static_cast<uint16_t>(p.info.height);
    picture.bitmap.header.bitsPerPixel = p.info.bitsPerPixel;
    picture.bitmap.bytesPerLine = p.info.bytesPerLine;
    picture.bitmap.paletteSent = !p.info.grey;
    for (const Rgb &c : p.info.palette) picture.bitmap.palette.push_back({c.r, c.g, c.b});
    return picture;
}

TEST(BitmapPictureSink, SvgEmbedsThePngOfTheLines) {
    for (bool grey : {false, true}) {
        Picture p = MakePicture(33, 20, grey ? 1 : 8, grey);
        p.given[19] = false;
        StringSink out;
        BitmapPictureSink sink(std::make_unique<SvgBitmap>(out), nullptr, 2.0, 0, out);
        ASSERT_TRUE(sink.Begin(BitmapPictureOf(p)));
        for (uint32_t y = 0; y < 19; ++y) ASSERT_TRUE(sink.Line(y, p.lines[y].data()));
        ASSERT_TRUE(sink.End(1)) << sink.error();
        const std::string &svg = out.text;
        // The image comes at the output's size, its pixels repeated: every renderer shows it 1:1.
        EXPECT_NE(svg.find("width=\"66\" height=\"40\" viewBox=\"0 0 66 40\""), std::string::npos) << svg.substr(0, 300);
        const size_t at = svg.find("base64,") + 7, end = svg.find('"', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(svg.ends_with("\"/>\n</svg>\n"));
        const DecodedPng png = DecodePng(DecodeBase64(svg.substr(at, end - at)));
        EXPECT_EQ(png.colourType, grey ? kGrey : kIndexed);
        ExpectPixels(p, png, 2);
    }
}

TEST(BitmapPictureSink, RefusesAPageBeyondTheFirstAndOtherPictures) {
    const Picture p = MakePicture(4, 4, 8);
    StringSink out;
    BitmapPictureSink page2(std::make_unique<PngBitmap>(out), nullptr, 1.0, 2, out);
    EXPECT_FALSE(page2.Begin(BitmapPictureOf(p)));
    EXPECT_EQ(page2.error(), "page 2 does not exist (a bitmap has 1 page)");
    BitmapPictureSink vector(std::make_unique<PngBitmap>(out), nullptr, 1.0, 0, out);
    vswpgconv::Picture picture;
    picture.kind = vswpgconv::PictureKind::Vector;
    EXPECT_FALSE(vector.Begin(picture));
}

// ---- base64 ----

TEST(Base64Sink, RoundTripsInPiecesOfAnySize) {
    Lcg rng{3};
    for (size_t length : {0, 1, 2, 3, 4, 5, 10000}) {
        SCOPED_TRACE(length);
        std::string data;
        for (size_t i = 0; i < length; ++i) data.push_back(static_cast<char>(rng.Next()));
        StringSink target;
        Base64Sink sink(target);
        for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece % 7 + 1) {
            ASSERT_TRUE(sink.Write(data.data() + at, std::min(piece, data.size() - at)));
        }
        ASSERT_TRUE(sink.Finish());
        EXPECT_EQ(target.text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(DecodeBase64(target.text), data);
    }
    StringSink target;
    Base64Sink sink(target);
    sink.Put("Man");
    sink.Put("y");
    sink.Finish();
    EXPECT_EQ(target.text, "TWFueQ==");
}

TEST(Base64Sink, TheTargetsFailureReachesTheWriter) {
    StringSink target;
    target.SetLimit(8, "full");
    Base64Sink sink(target);
    EXPECT_TRUE(sink.Put("abcdef"));
    EXPECT_FALSE(sink.Put(std::string(9000, 'x')));
    EXPECT_EQ(sink.error(), "full");
}

}  // namespace
