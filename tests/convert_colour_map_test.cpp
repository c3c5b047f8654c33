// What colour maps change beyond the palette the filter sends with a section: the two colours of a
// 1-bit bitmap (in a bitmap picture and inside a vector picture).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert_fixture.h"
#include "png_decode.h"
#include "wpg_builder.h"

namespace {

using vswpgconv::Format;
using vswpgconv::Status;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::Converted;
using wpgtest::WpgBuilder;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr uint32_t kNavy = 0x203080, kAmber = 0xF0C020, kRed = 0xE02020;

struct Map {
    uint16_t first;
    std::vector<uint32_t> rgb;
};

// The first two pixels of a PNG, or of the PNG the first image of an SVG holds, as 0xRRGGBB.
std::vector<uint32_t> FirstPixels(const std::string &out, Format format) {
    std::string png = out;
    if (format == Format::Svg) {
        const std::string prefix = "data:image/png;base64,";
        const size_t at = out.find(prefix);
        if (at == std::string::npos) return {};
        const size_t start = at + prefix.size();
        png = wpgtest::DecodeBase64(out.substr(start, out.find('"', start) - start));
    }
    const wpgtest::DecodedPng image = wpgtest::DecodePng(png);
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < 2 && x < image.width; ++x) {
        const uint8_t *p = image.pixel(x, 0);
        row.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
    return row;
}

// A 1-bit bitmap of 8 x 1 pixels, 0 then 1 then six 0s.
const Bytes &OneBitLine() {
    static const Bytes line = wpgtest::RleEncodeLiteral({{0x40}});
    return line;
}

// The colour maps before a 1-bit bitmap decide its two colours, in a bitmap picture and inside a
// vector picture alike; entries no map of the picture set stay black for 0 and white for 1.
TEST(ColourMaps, GiveAOneBitBitmapItsTwoColours) {
    struct Case {
        const char *what;
        std::vector<Map> before, after;  // after: inside a vector picture, after the bitmap
        uint32_t zero, one;
    };
    const Case cases[] = {
        {"no map", {}, {}, kBlack, kWhite},
        {"entries 0 and 1", {{0, {kNavy, kAmber}}}, {}, kNavy, kAmber},
        {"entry 1 alone", {{1, {kAmber}}}, {}, kBlack, kAmber},
        {"entry 0 alone", {{0, {kNavy}}}, {}, kNavy, kWhite},
        {"the later of two maps", {{0, {kNavy, kAmber}}, {0, {kRed}}}, {}, kRed, kAmber},
        {"a map of other entries", {{2, {kNavy, kAmber}}}, {}, kBlack, kWhite},
        {"a map after the bitmap", {}, {{0, {kNavy, kAmber}}}, kBlack, kWhite},
    };
    for (const Case &c : cases) {
        WpgBuilder picture;
        for (const Map &m : c.before) picture.colorMap(m.first, m.rgb);
        picture.bitmap(8, 1, 1, OneBitLine()).end().endOfData();
        // In a vector picture the maps follow its first drawing record, so they are read by the
        // vector loop, not by the section's scan.
        WpgBuilder vector;
        vector.start(1200, 1200).line(0, 0, 10, 10);
        for (const Map &m : c.before) vector.colorMap(m.first, m.rgb);
        vector.record(11, Body().u16(8).u16(1).u16(1).u16(0).u16(0).raw(OneBitLine()));
        for (const Map &m : c.after) vector.colorMap(m.first, m.rgb);
        vector.end().endOfData();
        const std::vector<uint32_t> expected = {c.zero, c.one};
        for (const Format format : {Format::Png, Format::Svg}) {
            if (!vswpgconv::FormatAvailable(format)) continue;
            SCOPED_TRACE(std::string(c.what) + ", " + vswpgconv::FormatName(format));
            if (c.after.empty()) {
                const Converted out = wpgtest::ConvertBytes(picture.bytes(), format);
                ASSERT_EQ(out.result.status, Status::Ok) << out.result.message;
                EXPECT_EQ(FirstPixels(out.out, format), expected) << "the bitmap picture";
            }
            const Converted out = wpgtest::ConvertBytes(vector.bytes(), format);
            ASSERT_EQ(out.result.status, Status::Ok) << out.result.message;
            EXPECT_EQ(FirstPixels(out.out, format), expected) << "the bitmap in a vector picture";
        }
    }
}

}  // namespace
