// What colour maps change beyond the palette the filter sends with a section: the two colours of a
// 1-bit bitmap (in a bitmap picture and inside a vector picture), and the colours a palette-index
// picture draws after a later map, which must be those of the same picture sent as RGB.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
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
constexpr uint32_t kNavy = 0x203080, kAmber = 0xF0C020, kRed = 0xE02020, kGreen = 0x20A040;

struct Map {
    uint16_t first;
    std::vector<uint32_t> rgb;
};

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
                EXPECT_EQ(wpgtest::FirstRowColours(out.out, format == Format::Svg, 2), expected) << "the bitmap picture";
            }
            const Converted out = wpgtest::ConvertBytes(vector.bytes(), format);
            ASSERT_EQ(out.result.status, Status::Ok) << out.result.message;
            EXPECT_EQ(wpgtest::FirstRowColours(out.out, format == Format::Svg, 2), expected) << "the bitmap in a vector picture";
        }
    }
}

// The colours of the drawn elements of an SVG in their order: a rectangle's fill, a line's
// stroke; the backdrop left out.
std::vector<std::string> DrawnColours(const std::string &svg) {
    std::vector<std::string> colours;
    std::istringstream lines(svg);
    bool backdrop = true;
    for (std::string line; std::getline(lines, line);) {
        const bool rect = line.rfind("<rect", 0) == 0, stroke = line.rfind("<line", 0) == 0;
        if (!rect && !stroke) continue;
        if (rect && std::exchange(backdrop, false)) continue;
        const std::string key = rect ? "fill=\"" : "stroke=\"";
        const size_t at = line.find(key);
        colours.push_back(at == std::string::npos ? "" : line.substr(at + key.size(), 7));
    }
    return colours;
}

// A colour map later in a picture changes what comes after it, and the same whether the picture's
// colours come as palette indices (a map before its first drawing record) or as RGB (none): an
// attribute keeps the colour it had when it arrived, one that comes after the map takes the new.
TEST(ColourMaps, ALaterMapChangesWhatFollowsAsInAnRgbPicture) {
    // Where the second rectangle and the map before it lie: after the first, on the next page, or
    // among the records a point list passes over (up to a record of type 49).
    enum class Second { Follows, NextPage, PassedOver };
    struct Case {
        const char *what;
        std::vector<uint16_t> brushes;  // one rectangle each: its fill index, or 0 for the brush in force
        std::vector<Map> maps;          // before the rectangle of the same place
        std::vector<std::string> colours;
        Second second = Second::Follows;
    };
    const Case cases[] = {
        {"a brush after the map", {16, 16}, {{16, {kRed}}, {16, {kGreen}}}, {"#e02020", "#20a040"}},
        {"a brush from before the map", {16, 0}, {{16, {kRed}}, {16, {kGreen}}}, {"#e02020", "#e02020"}},
        {"two maps before one brush", {16, 16}, {{16, {kRed}}, {15, {kAmber, kGreen}}}, {"#e02020", "#20a040"}},
        {"the last entry of a map cut at 256", {255, 255}, {{255, {kRed}}, {254, {kNavy, kGreen, kAmber}}},
         {"#e02020", "#20a040"}},
        {"a map on a later page", {16, 16}, {{16, {kRed}}, {16, {kGreen}}}, {"#e02020", "#20a040"},
         Second::NextPage},
        // The filter reads neither the map a point list passes over nor the rectangle after it.
        {"a map a point list passes over", {16, 16, 16}, {{16, {kRed}}, {16, {kGreen}}, {17, {kGreen}}},
         {"#e02020", "#e02020"}, Second::PassedOver},
    };
    for (const Case &c : cases) {
        for (const bool indices : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (indices ? ", palette indices" : ", RGB"));
            WpgBuilder b;
            b.start(1200, 1200);
            // A map before the first drawing record makes the picture's colours palette indices.
            if (indices) b.colorMap(200, {kWhite});
            b.record(2, Body().u8(1).u8(0).u16(0)).line(0, 0, 10, 10);
            const bool pages = c.second == Second::NextPage, passed = c.second == Second::PassedOver;
            for (size_t i = 0; i < c.brushes.size(); ++i) {
                if (pages && i != 0) b.end();
                if (passed && i == 1) b.record(47, Body().u8(31).u8(10).i16(2).i16(0).i16(0).i16(50).i16(50));
                b.colorMap(c.maps[i].first, c.maps[i].rgb);
                if (c.brushes[i] != 0) b.record(1, Body().u8(1).u8(static_cast<uint8_t>(c.brushes[i])));
                b.record(7, Body().i16(static_cast<int16_t>(100 + 300 * i)).i16(100).i16(200).i16(200));
                if (passed && i == 1) b.record(49, Body());
            }
            b.end().endOfData();
            std::vector<std::string> drawn;
            for (size_t page = 1; page <= (pages ? c.brushes.size() : 1); ++page) {
                const Converted svg = wpgtest::ConvertBytes(b.bytes(), Format::Svg, page);
                ASSERT_EQ(svg.result.status, Status::Ok) << svg.result.message;
                std::vector<std::string> colours = DrawnColours(svg.out);
                // The line is drawn first on the first page.
                if (page == 1 && !colours.empty()) colours.erase(colours.begin());
                drawn.insert(drawn.end(), colours.begin(), colours.end());
            }
            EXPECT_EQ(drawn, c.colours);
        }
    }
}

}  // namespace
