// Text records: 13 (attributes), 12 (string) and 24 (word-processor text).
#include <gtest/gtest.h>

#include <string>

#include "reader/palette.h"
#include "vector_trace.h"
#include "vswpg/vswpg.h"

using namespace vectortest;
using wpgtest::Body;
using namespace std::string_literals;

namespace {

Body TextAttributes(int size1, int size2, int fontType, int horizontal, int vertical, int color,
                    int angle) {
    return Body().i16(size1).i16(size2).fill(10, 0xEE).u16(fontType).u8(0xEE).u8(horizontal)
        .u8(vertical).u8(color).i16(angle);
}

std::string Font(int height, int width, int angle, int weight, int family) {
    char familyHex[3];
    snprintf(familyHex, sizeof familyHex, "%02x", family);
    return Attr(VATTR_FONT, Hex16({height, width, angle, angle, weight}) + std::string(14, '0') +
                                familyHex + std::string(64, '0'));
}

std::string Text(int x, int y, int alignment, int count, const std::string &chars) {
    return Object(VOBJ_TEXT, Hex16({x, y, alignment, count}) + HexBytes(chars));
}

std::string TextColor(uint32_t value) { return Attr(VATTR_TEXT_COLOR, Hex32({value})); }

// Record 24 at (10, 20) with sizes 7 and -8 (width 3, height -6), angle 0.
Body WpText(const std::string &stream, int streamLength = -1) {
    if (streamLength < 0) streamLength = static_cast<int>(stream.size());
    return Body().u32(0).i16(0).u16(streamLength).i16(10).u16(0xEEEE).u16(0xEEEE).i16(20).i16(7)
        .i16(-8).u8(0xEE).text(stream);
}

const std::string kWpFont = Font(-6, 3, 0, 0, 0);  // before any record 13

uint32_t DefaultRgb(int index) {
    const vswpg::Palette &p = vswpg::DefaultPalette();
    return p[index * 3] | p[index * 3 + 1] << 8 | p[index * 3 + 2] << 16;
}

}  // namespace

TEST(TextAttributes, FontTypes) {
    struct Case {
        int fontType, weight, family;
        bool zeroWidth;
    };
    const Case cases[] = {
        {3408, 700, 0x21, false}, {6480, 400, 0x30, true}, {4432, 700, 0x51, false},
        {0, 700, 0x51, false},    {0xFFFF, 700, 0x51, false}, {0x1951, 700, 0x51, false},
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.record(13, TextAttributes(40, 60, c.fontType, 0, 0, 1, 0));
        EXPECT_EQ(Calls(picture),
                  (Lines{TextColor(0xAA0000), Font(60, c.zeroWidth ? 0 : 40, 0, c.weight, c.family),
                         Mode(1)}))
            << c.fontType;
    }
}

TEST(TextAttributes, AlignmentBytesReachText) {
    struct Case {
        int horizontal, vertical, flags;
    };
    const Case cases[] = {
        {1, 1, 30}, {2, 4, 2}, {0, 0, 8}, {0, 2, 8}, {3, 3, 8},
        {1, 4, 6}, {0, 5, 8}, {255, 255, 8}, {2, 1, 26},
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.record(13, TextAttributes(1, 2, 0, c.horizontal, c.vertical, 0, 0))
            .record(12, Body().i16(1).i16(3).i16(4).text("x"));
        const Lines calls = Calls(picture);
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[3], Text(3, 4, c.flags, 1, "x")) << c.horizontal << " " << c.vertical;
    }
}

// Colour, font and mode, in this order, and no break. With the palette sent the colour is an index.
TEST(TextAttributes, OrderAngleAndPaletteColour) {
    Picture picture(true);
    picture.record(13, TextAttributes(7, 240, 6480, 1, 1, 5, 90))
        .record(13, TextAttributes(7, 240, 6480, 1, 1, 5, -3277));  // -32770 wraps to 32766
    EXPECT_EQ(Calls(picture), (Lines{TextColor(0x1000005), Font(240, 0, 900, 400, 0x30), Mode(1),
                                     TextColor(0x1000005), Font(240, 0, 32766, 400, 0x30), Mode(1)}));
}

TEST(Text, Strings) {
    const std::string longText(600, 'T');
    struct Case {
        const char *name;
        Body body;
        Lines expected;
    };
    const Case cases[] = {
        {"five characters", Body().i16(5).i16(1).i16(2).text("hello"), {Text(1, 2, 0, 5, "hello")}},
        {"empty", Body().i16(0).i16(1).i16(2), {Text(1, 2, 0, 0, "")}},
        // Cut at the 506-byte area; every character is still consumed, so the marker follows.
        {"longer than the area", Body().i16(600).i16(1).i16(2).text(longText),
         {Text(1, 2, 0, 506, longText.substr(0, 506))}},
        {"exactly the area", Body().i16(506).i16(1).i16(2).text(longText.substr(0, 506)),
         {Text(1, 2, 0, 506, longText.substr(0, 506))}},
        // No characters, and the loop skips the rest of the record by its length.
        {"negative count", Body().i16(-3).i16(1).i16(2).text("abc"), {Text(1, 2, 0, -3, "")}},
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.record(12, c.body);
        Lines expected = c.expected;
        expected.push_back(Break());
        EXPECT_EQ(Calls(picture), expected) << c.name;
    }
}

// The text stream of record 24, by the classes of its bytes. Colours are RGB even with the palette
// sent; function codes after the first character are part of the text.
TEST(WpText, FunctionClasses) {
    struct Case {
        const char *name;
        std::string stream;
        Lines expected;
    };
    const std::string colour4 = "\xD4\x02\x02\x00\x00\x04"s;
    const Case cases[] = {
        {"printable first", "ABC", {Text(10, 20, 0, 2, "AB")}},
        {"one character", "A", {Text(10, 20, 0, 0, "A")}},
        {"fixed-length function", "\xC3\x0C\xC3" "ABC", {Text(10, 20, 0, 2, "AB")}},
        {"single-byte function", "\x0A" "XY", {Text(10, 20, 0, 1, "X")}},
        {"function up to its closing byte", "\xC8" "ab\xC8" "Z!", {Text(10, 20, 0, 1, "Z")}},
        {"closing byte not looked at again", "\xC8\xC8\xC8\xC8" "Z!", {Text(10, 20, 0, 1, "Z")}},
        {"colour change", colour4 + "Hi" + colour4 + "!",
         {TextColor(DefaultRgb(4)), Text(10, 20, 0, 8, "Hi" + colour4)}},
        {"other sub-function", "\xD0\x05\x03\x00"s "AAA" "Ok!", {Text(10, 20, 0, 2, "Ok")}},
        {"colour change of length 1", "\xD4\x02\x01\x00\x05"s "Hey", {Text(10, 20, 0, 2, "He")}},
        {"colour change of length 0", "\xD4\x02\x00\x00"s "Hey", {Text(10, 20, 0, 2, "He")}},
        {"colour change of length 3", "\xD4\x02\x03\x00\x00\x06\x41"s "Hey",
         {TextColor(DefaultRgb(6)), Text(10, 20, 0, 2, "He")}},
    };
    for (const Case &c : cases) {
        Picture picture(true);
        picture.record(24, WpText(c.stream));
        Lines expected;
        for (const std::string &line : c.expected) {
            if (line.rfind("SO_DRAW_OBJECT", 0) == 0) {
                expected.push_back(Mode(1));
                expected.push_back(kWpFont);
            }
            expected.push_back(line);
        }
        expected.push_back(Break());
        EXPECT_EQ(Calls(picture), expected) << c.name;
    }
}

// Each fixed-length function passes over its own number of further bytes (printable ones here).
TEST(WpText, FixedLengthTable) {
    const int kFurther[8] = {3, 8, 10, 2, 2, 4, 5, 6};
    for (int code = 0xC0; code <= 0xC7; ++code) {
        Picture picture;
        picture.record(24, WpText(std::string(1, static_cast<char>(code)) +
                                  std::string(kFurther[code - 0xC0], 'A') + "ZZ"));
        EXPECT_EQ(Calls(picture), (Lines{Mode(1), kWpFont, Text(10, 20, 0, 1, "Z"), Break()}))
            << std::hex << code;
    }
}

// The scan stays within the record: a function that does not fit in the room left, or a next byte
// with no room for it, ends it. Nothing more is sent then (colours met before are), there is no
// break, and the reader ends at the record's end.
TEST(WpText, RoomRules) {
    struct Case {
        const char *name;
        std::string stream;
        Lines expected;
    };
    const Case cases[] = {
        {"fixed-length function too long", "\xC1" "ab", {}},
        {"closing byte missing", "\xC9" "abc", {}},
        {"variable-length header cut", "\xD4\x02", {}},
        {"colour change too long, not sent", "\xD4\x02\x08\x00\x00\x04"s, {}},
        {"no room for a next byte", "\x0A\x0B", {}},
        {"colour, then nothing printable", "\xD4\x02\x02\x00\x00\x04\x0A\x0B"s,
         {TextColor(DefaultRgb(4))}},
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.record(24, WpText(c.stream));
        EXPECT_EQ(Calls(picture), c.expected) << c.name;
    }
}

TEST(WpText, Counts) {
    struct Case {
        const char *name;
        Body body;
        Lines expected;
    };
    const std::string longText(600, 'T');
    const Case cases[] = {
        // The count runs past the record: the text takes the next record's first bytes, and the
        // reader goes back to the record's end.
        {"count past the record", WpText("AB", 5), {Text(10, 20, 0, 4, "AB\x05\x08")}},
        {"negative count", WpText("\x0A\x0A\x0A" "ABC", 1), {Text(10, 20, 0, -3, "A")}},
        {"cut at the area", WpText(longText, 700), {Text(10, 20, 0, 506, longText.substr(0, 506))}},
        {"507 characters", WpText(longText.substr(0, 508)),
         {Text(10, 20, 0, 506, longText.substr(0, 506))}},
    };
    for (const Case &c : cases) {
        Picture picture;
        picture.record(24, c.body);
        Lines expected{Mode(1), kWpFont};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back(Break());
        EXPECT_EQ(Calls(picture), expected) << c.name;
    }
}

// A record shorter than its 22 header bytes has no room: nothing is sent, and reading goes on at
// its end. When the first stream byte (beyond the record) is printable, it is collected all the
// same; here it is the type byte of the record that follows.
TEST(WpText, ShortRecord) {
    Picture nothing;
    nothing.recordWithLength(24, 10, Body().u32(0).i16(0).u16(5).i16(0));
    EXPECT_EQ(Calls(nothing), Lines{});

    Picture printable;
    wpgtest::Body header = WpText("", 1);
    printable.recordWithLength(24, 21, header).record('A', Body());  // 'A': a type without a handler
    EXPECT_EQ(Calls(printable), (Lines{Mode(1), kWpFont, Text(10, 20, 0, 0, "A"), Break()}));
}

// Sizes: width = first / 2, height = second * 3 / 4, both truncating toward zero. Weight, family
// and alignment stay as record 13 left them; the angle is the record's own.
TEST(WpText, HeaderAndFontFields) {
    Picture picture;
    picture.record(13, TextAttributes(1, 1, 3408, 1, 1, 0, 0))
        .record(24, Body().u32(0).i16(45).u16(1).i16(-1).u16(0).u16(0).i16(-2).i16(-7).i16(5).u8(0)
                        .text("Q"))
        .record(24, Body().u32(1).fill(30, 0x41));  // not a known header: passed over whole
    EXPECT_EQ(Calls(picture), (Lines{TextColor(0), Font(1, 1, 0, 700, 0x21), Mode(1), Mode(1),
                                     Font(3, -3, 450, 700, 0x21), Text(-1, -2, 30, 0, "Q"),
                                     Break()}));
}
