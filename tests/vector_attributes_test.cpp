// Pen and brush attributes: records 1, 2 and 36.
#include <gtest/gtest.h>

#include "reader/palette.h"
#include "vector_trace.h"
#include "vswpg/vswpg.h"

using namespace vectortest;
using wpgtest::Body;

namespace {

std::string Brush(int style, uint32_t color, int hatch) {
    return Attr(VATTR_BRUSH, Hex16({style, 0}) + Hex32({color}) + Hex16({hatch, 0}));
}

std::string Pen(int style, int width, uint32_t color) {
    return Attr(VATTR_PEN, Hex16({style, width, width, 0}) + Hex32({color}));
}

uint32_t DefaultRgb(int index) {
    const vswpg::Palette &p = vswpg::DefaultPalette();
    return p[index * 3] | p[index * 3 + 1] << 8 | p[index * 3 + 2] << 16;
}

struct StyleRow {
    int first, last;
    int brush, hatch;  // hatch -1: unchanged
};

// The fill style rows as the format defines them.
const StyleRow kFillRows[] = {
    {0, 0, 1, -1},   {1, 1, 0, 0},    {2, 4, 2, 3},    {5, 7, 2, 5},    {8, 10, 2, 1},
    {11, 17, 0, 0},  {18, 20, 2, 0},  {21, 23, 2, 4},  {24, 26, 2, 2},  {27, 30, 0, 0},
    {31, 31, 2, 3},  {32, 32, 0, 0},  {33, 38, 2, 3},  {39, 40, 2, 0},  {41, 42, 2, 1},
    {43, 254, 0, 0}, {255, 255, 0, 0},
};

}  // namespace

// Every fill style byte, in one picture: record i has fill style i and colour index i. With the
// palette sent, colours are palette indices, except the white of fill style 255.
TEST(FillAttributes, EveryFillStyleByte) {
    Picture picture(true);
    Lines expected;
    int hatch = 0;
    for (const StyleRow &row : kFillRows)
        for (int style = row.first; style <= row.last; ++style) {
            picture.record(1, Body().u8(style).u8(style));
            if (row.hatch >= 0) hatch = row.hatch;
            const uint32_t color = style == 255 ? 0xFFFFFFu : 0x1000000u + style;
            expected.push_back(Brush(row.brush, color, hatch));
            expected.push_back(Mode(2));
        }
    EXPECT_EQ(Calls(picture), expected);
}

TEST(FillAttributes, StyleZeroKeepsHatchAndRgbColours) {
    Picture picture;  // no palette: colours are the RGB values of the working palette
    picture.record(1, Body().u8(7).u8(9)).record(1, Body().u8(0).u8(1)).record(1, Body().u8(255).u8(3));
    EXPECT_EQ(Calls(picture), (Lines{Brush(2, DefaultRgb(9), 5), Mode(2),
                                     Brush(1, DefaultRgb(1), 5), Mode(2),
                                     Brush(0, 0xFFFFFF, 0), Mode(2)}));
    EXPECT_EQ(DefaultRgb(1), 0xAA0000u);
}

// Every line style byte, in one picture: record i has line style i, colour index i, width 3i.
TEST(LineAttributes, EveryLineStyleByte) {
    const int kPenStyles[16] = {5, 0, 1, 2, 3, 1, 4, 1, 3, 1, 2, 2, 1, 1, 1, 3};
    for (bool palette : {false, true}) {
        Picture picture(palette);
        Lines expected;
        for (int style = 0; style < 256; ++style) {
            picture.record(2, Body().u8(style).u8(style).u16(3 * style));
            const uint32_t color = palette ? 0x1000000u + style : DefaultRgb(style);
            expected.push_back(Pen(style < 16 ? kPenStyles[style] : 0, 3 * style, color));
            expected.push_back(Mode(2));
        }
        EXPECT_EQ(Calls(picture), expected) << "palette " << palette;
    }
}

// Record 36: each case gives the flags, the fields that follow them, and what is sent. The record's
// length says 2 and the fields follow in the stream, so the marker after them is found only when
// the handler took exactly the fields its flags select.
TEST(ExtendedAttributes, FlagCombinations) {
    struct Case {
        const char *name;
        bool palette;
        uint16_t flags;
        Body fields;
        Lines expected;
    };
    const Case cases[] = {
        {"no flags", false, 0x0000, Body(), {}},
        {"bits selecting nothing", false, 0x0307, Body(), {}},
        {"one dropped word", false, 0x8000, Body().u16(0xEEEE), {}},
        {"pen and brush, palette sent", true, 0x0808,
         Body().raw({16, 32, 48, 0}).u16(0xEEEE).raw({1, 2, 3, 0xEE}),
         {Pen(0, 0, 0x2302010), Brush(0, 0x2030201, 0)}},
        {"pen only, no palette", false, 0x0800, Body().raw({16, 32, 48, 0xEE}),
         {Pen(0, 0, 0x302010)}},
        {"brush only", false, 0x0008, Body().u16(0xEEEE).raw({7, 8, 9, 0xEE}),
         {Brush(0, 0x090807, 0)}},
        {"every bit", false, 0xFFFF,
         Body().u16(0xE1E1).u16(0xE2E2).u16(0xE3E3).u32(0xE4E4E4E4)
             .raw({0x10, 0x20, 0x30, 0xE5})
             .u32(0xE6E6E6E6).u16(0xE7E7).u16(0xE8E8).u32(0xE9E9E9E9).u32(0xEAEAEAEA)
             .u16(0xEBEB).raw({0x40, 0x50, 0x60, 0xEC}),
         {Pen(0, 0, 0x302010), Brush(0, 0x605040, 0)}},
    };
    for (const Case &c : cases) {
        Picture picture(c.palette);
        picture.recordWithLength(36, 2, Body().u16(c.flags).raw(c.fields.bytes()));
        EXPECT_EQ(Calls(picture), c.expected) << c.name;
    }
}

// Styles and widths go out as records 1 and 2 left them; record 36 sends no mode and no break.
TEST(ExtendedAttributes, KeepsStylesAndSendsNoMode) {
    Picture picture;
    picture.record(2, Body().u8(3).u8(1).u16(10))
        .record(1, Body().u8(7).u8(1))
        .record(36, Body().u16(0x0808).raw({1, 2, 3, 0}).u16(0).raw({4, 5, 6, 0}));
    EXPECT_EQ(Calls(picture), (Lines{Pen(2, 10, 0xAA0000), Mode(2), Brush(2, 0xAA0000, 5), Mode(2),
                                     Pen(2, 10, 0x030201), Brush(2, 0x060504, 5)}));
}
