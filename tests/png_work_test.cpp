// The PNG's work estimate and its bound: what an item costs follows the size it is drawn at and the
// part of it on the raster, and --max-work sets the bound, which its message names.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "convert/convert.h"
#include "convert/model/picture.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/raster/png_work.h"
#include "cairo_caches.h"
#include "convert_fixture.h"
#include "picture_fixture.h"
#include "wpg_builder.h"

#if VSWPG_HAVE_CAIRO

namespace {

using namespace vswpgconv;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

constexpr int16_t kSide = 12000;  // 10 inches: 960 pixels at scale 1

// The estimated work of the items of a picture drawn at scale, the background left out.
double Work(const Bytes &file, double scale) {
    const Picture picture = wpgtest::PictureOf(file);
    const RasterSize size = PngSize(picture, scale);
    double work = 0;
    for (const Item &item : picture.vector.pages.at(0).items) work += ItemWork(picture.vector, item, size);
    return work;
}

// A polyline of many points zigzagging across the box from (x, y), w x h units.
Body Zigzag(int x, int y, int w, int h, int points) {
    Body body;
    body.i16(static_cast<int16_t>(points));
    for (int i = 0; i < points; ++i)
        body.i16(static_cast<int16_t>(x + w * i / (points - 1))).i16(static_cast<int16_t>(y + (i % 2) * h));
    return body;
}

// The attributes of a text 1200 units high in the sans-serif face, left and baseline aligned, in
// colour 1: made apart from the text, since GCC 12 at -O3, inlining the whole chain of a case, sees
// an overflow of the record's bytes that is not there.
[[gnu::noinline]] Body TextAttributes() {
    return Body().i16(0).i16(1200).fill(10, 0).u16(0x1150).u8(0).u8(0).u8(1).u8(1).i16(0);
}

void AddText(WpgBuilder &b, int16_t x, int16_t y) {
    b.record(13, TextAttributes());
    const std::string text = "Text of some size across the page";
    b.record(12, Body().i16(static_cast<int16_t>(text.size())).i16(x).i16(static_cast<int16_t>(y + 4000)).text(text));
}

// Kinds of items, each placed at (x, y) on a picture of kSide units a side.
struct Case {
    const char *name;
    std::function<void(WpgBuilder &, int16_t x, int16_t y)> add;
};

const Case kCases[] = {
    {"dashed line", [](WpgBuilder &b, int16_t x, int16_t y) {
         b.record(2, Body().u8(2).u8(4).u16(12));
         b.line(x, y, static_cast<int16_t>(x + 9000), static_cast<int16_t>(y + 9000));
     }},
    {"dotted zigzag", [](WpgBuilder &b, int16_t x, int16_t y) {
         b.record(2, Body().u8(3).u8(4).u16(0));
         b.record(6, Zigzag(x, y, 9000, 9000, 400));
     }},
    {"filled polygon of crossing edges", [](WpgBuilder &b, int16_t x, int16_t y) {
         b.record(2, Body().u8(1).u8(4).u16(24)).record(1, Body().u8(1).u8(9));
         b.record(8, Zigzag(x, y, 9000, 9000, 400));
     }},
    {"hatched rectangle", [](WpgBuilder &b, int16_t x, int16_t y) {
         b.record(2, Body().u8(0).u8(0).u16(0)).record(1, Body().u8(22).u8(9));
         b.record(7, Body().i16(x).i16(y).i16(9000).i16(9000));
     }},
    {"text", [](WpgBuilder &b, int16_t x, int16_t y) { AddText(b, x, y); }},
};

Bytes Picture1(const Case &c, int16_t x, int16_t y) {
    WpgBuilder b;
    b.start(kSide, kSide);
    c.add(b, x, y);
    return b.endOfData().bytes();
}

TEST(PngWork, FollowsTheSizeDrawnAndThePartOnThePage) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes inside = Picture1(c, 1000, 1000);
        const double full = Work(inside, 1), quarter = Work(inside, 0.25);
        // Pixels, rows and dashes go down with the size; what each item costs alone stays.
        EXPECT_LT(quarter, full / 2);
        // Beyond the right edge of the frame: only the passing over.
        const double beyond = Work(Picture1(c, 14000, 1000), 1);
        EXPECT_LT(beyond, full / 10);
    }
}

// A picture converts by default; a small --max-work refuses it with the option named, and the
// same bound raised lets it through.
TEST(PngWork, MaxWorkSetsTheBound) {
    WpgBuilder b;
    b.start(4800, 3600);
    kCases[2].add(b, 100, 100);
    const Bytes file = b.endOfData().bytes();
    ConvertOptions options;
    options.format = Format::Png;
    EXPECT_TRUE(wpgtest::ConvertBytes(file, options).result.written());

    options.maxWork = 1000000;
    const wpgtest::Converted refused = wpgtest::ConvertBytes(file, options);
    EXPECT_EQ(refused.result.status, Status::Bound);
    EXPECT_NE(refused.result.message.find("too complex to draw as a PNG"), std::string::npos) << refused.result.message;
    EXPECT_NE(refused.result.message.find("(raise --max-work)"), std::string::npos) << refused.result.message;
    EXPECT_TRUE(refused.out.empty());

    options.maxWork = 1000000000000;
    EXPECT_TRUE(wpgtest::ConvertBytes(file, options).result.written());
}

}  // namespace

#endif  // VSWPG_HAVE_CAIRO
