// The PNG of a vector picture is drawn by several band threads at once, each on its own Cairo
// context, while Cairo and FreeType share their fonts between them: text in many faces, small
// (Cairo's glyphs) and giant (outlines), among placed bitmaps, must draw every time and draw the
// same pixels every time. Run under ThreadSanitizer too, with no suppression over Cairo's fonts.
#include <gtest/gtest.h>

#include <string>

#include "convert/convert.h"
#include "convert/pixels/glyph_outline.h"
#include "cairo_caches.h"
#include "convert_fixture.h"
#include "wpg_builder.h"

namespace {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

// Text attributes: the height in WPG units, the family code (its high nibble chooses serif,
// monospace or sans-serif), the weight (600 and above: bold).
Body TextAttributes(int16_t height, uint16_t family, int16_t weight) {
    return Body().i16(0).i16(height).fill(10, 0).u16(family).u8(0).u8(1).u8(1).u8(1).i16(weight);
}

// A frame of 26,000 units (2,080 pixels at scale 1) holding texts of 26,000 units (above the 2,048
// pixels Cairo rasterises as glyphs) and of 2,000 units in six faces, and placed bitmaps between.
Bytes TextAndBitmaps() {
    WpgBuilder b;
    b.start(26000, 26000);
    const uint16_t families[] = {0x1000, 0x3000, 0x2000};
    for (int i = 0; i < 150; ++i) {
        const bool giant = i % 3 != 2;
        b.record(13, TextAttributes(giant ? 26000 : 2000, families[i % 3], i % 2 == 0 ? 400 : 700));
        const std::string text = std::string("WgQ@&%Ab").substr(static_cast<size_t>(i % 6));
        b.record(12, Body().i16(static_cast<int16_t>(text.size())).i16((i * 977) % 20000).i16((i * 1319) % 20000).text(text));
        if (i % 8 == 0) {
            const int16_t left = static_cast<int16_t>(i * 400);
            b.record(20, Body().u16(0).i16(left).i16(left).i16(static_cast<int16_t>(left + 6000)).i16(static_cast<int16_t>(left + 3000))
                             .u16(2).u16(2).u16(8).u16(75).u16(75).raw(wpgtest::RleEncodeLiteral({{10, 200}, {90, 30}})));
        }
    }
    return b.end().endOfData().bytes();
}

TEST(CairoThreads, BandsDrawTextOfManyFacesAndSizesTheSameEveryTime) {
    if (!vswpgconv::CairoAvailable()) GTEST_SKIP() << "this build has no Cairo";
    const Bytes file = TextAndBitmaps();
    vswpgconv::ConvertOptions options;
    options.format = vswpgconv::Format::Png;
    options.threads = 8;  // eight bands of 260 rows
    const wpgtest::Converted first = wpgtest::ConvertBytes(file, options);
    ASSERT_EQ(first.result.status, vswpgconv::Status::Ok) << first.result.message;
    for (int run = 1; run < 20; ++run) {
        SCOPED_TRACE(run);
        const wpgtest::Converted again = wpgtest::ConvertBytes(file, options);
        EXPECT_EQ(again.result.status, vswpgconv::Status::Ok) << again.result.message;
        EXPECT_TRUE(again.out == first.out);
    }
}

// Each band draws only the items that reach its rows: items whose ink lies far from their points
// (mitred corners of a wide pen, turned text, curves beyond their ends, arcs) drawn across the
// edges between bands give the same pixels in eight bands as in one.
TEST(CairoThreads, BandsPassOverOnlyItemsOutsideTheirRows) {
    if (!vswpgconv::CairoAvailable()) GTEST_SKIP() << "this build has no Cairo";
    WpgBuilder b;
    b.start(9600, 7200);  // 768 x 576 pixels: eight bands of 72 rows
    b.record(2, Body().u8(1).u8(4).u16(160)).record(1, Body().u8(0).u8(0));
    for (int i = 0; i < 8; ++i) {
        // A sharp spike whose mitred tip reaches rows far from its points.
        const int16_t x = static_cast<int16_t>(600 + i * 1100), y = static_cast<int16_t>(830 * i + 200);
        b.record(6, Body().i16(3).i16(x).i16(y).i16(static_cast<int16_t>(x + 60)).i16(static_cast<int16_t>(y + 500))
                         .i16(static_cast<int16_t>(x + 120)).i16(y));
    }
    b.record(2, Body().u8(2).u8(9).u16(40)).record(1, Body().u8(23).u8(12));
    b.record(9, Body().i16(4800).i16(3600).i16(4000).i16(2500).i16(30).i16(20).i16(300).u16(1));
    b.record(19, Body().u32(0).i16(4).i16(200).i16(3600).i16(3000).i16(7100).i16(6000).i16(100).i16(9400).i16(3600));
    for (int i = 0; i < 6; ++i) {
        b.record(13, Body().i16(0).i16(700).fill(10, 0).u16(0x3000).u8(0).u8(1).u8(1).u8(1).i16(static_cast<int16_t>(i * 600)));
        b.record(12, Body().i16(5).i16(static_cast<int16_t>(1000 + i * 1400)).i16(static_cast<int16_t>(1200 * i + 600)).text("Turn!"));
    }
    const Bytes file = b.end().endOfData().bytes();
    vswpgconv::ConvertOptions options;
    options.format = vswpgconv::Format::Png;
    options.threads = 1;
    const wpgtest::Converted one = wpgtest::ConvertBytes(file, options);
    ASSERT_EQ(one.result.status, vswpgconv::Status::Ok) << one.result.message;
    options.threads = 8;
    const wpgtest::Converted eight = wpgtest::ConvertBytes(file, options);
    ASSERT_EQ(eight.result.status, vswpgconv::Status::Ok) << eight.result.message;
    EXPECT_TRUE(one.out == eight.out);
}

}  // namespace
