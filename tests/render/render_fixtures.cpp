// Writes the pictures of the render-level tests into a folder, one NAME.wpg each: between them
// every record kind the converter draws, every pen style at a hairline and a wide width, every
// hatch kind clear and opaque, every text alignment, faces and angles, Latin-1 letters, rotated
// ellipses, and bitmaps inside vector pictures (records 11 and 20) as well as on their own.
//
// Each picture is small (a few hundred pixels a side) and keeps its shapes apart, so that the
// share of differing pixels measures how each renderer draws one kind of thing.
//
// Usage: render_fixtures OUTDIR [NAME...]   (no NAME: every picture; --list prints the names)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "wpg_builder.h"

namespace {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

// Frame of most pictures: 3 x 2 inches, 288 x 192 pixels at 96 an inch. Its height is not a
// multiple of the hatch spacing (100 units), so that a hatch laid from the bottom and one laid from
// the top do not meet.
constexpr int16_t kWidth = 3600, kHeight = 2350;

// Records by their fields (little-endian words), as the format lays them out.
Body Pen(uint8_t lineStyle, uint8_t colour, uint16_t width) { return Body().u8(lineStyle).u8(colour).u16(width); }
Body Brush(uint8_t fillStyle, uint8_t colour) { return Body().u8(fillStyle).u8(colour); }
Body Rect(int16_t x, int16_t y, int16_t w, int16_t h) { return Body().i16(x).i16(y).i16(w).i16(h); }
Body Ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t rotation, int16_t start, int16_t end,
             uint16_t flags) {
    return Body().i16(cx).i16(cy).i16(rx).i16(ry).i16(rotation).i16(start).i16(end).u16(flags);
}
Body Points(const std::vector<std::pair<int16_t, int16_t>> &points) {
    Body b;
    b.i16(static_cast<int16_t>(points.size()));
    for (const auto &[x, y] : points) b.i16(x).i16(y);
    return b;
}
// Record 13: sizes, five words not used, font type, a byte not used, alignment bytes, colour, angle.
Body TextAttributes(int16_t height, uint16_t fontType, uint8_t horizontal, uint8_t vertical, uint8_t colour,
                    int16_t angle = 0) {
    return Body().i16(0).i16(height).fill(10, 0).u16(fontType).u8(0).u8(horizontal).u8(vertical).u8(colour).i16(angle);
}
Body Text(int16_t x, int16_t y, const std::string &s) {
    return Body().i16(static_cast<int16_t>(s.size())).i16(x).i16(y).text(s);
}

// Font types and their faces: 3408 serif, 6480 monospace (normal weight), 4432 sans-serif.
constexpr uint16_t kSerif = 3408, kMono = 6480, kSans = 4432;
// Line styles and the pen styles they give: 1 solid, 2 dashes, 3 dots, 4 dash-dot, 6 dash-dot-dot.
constexpr uint8_t kLineStyles[] = {1, 2, 3, 4, 6};
// Fill styles giving hatch kinds 0 to 5: horizontal, vertical, /, \, cross, diagonal cross.
constexpr uint8_t kHatchFills[] = {18, 8, 24, 2, 21, 5};

// A picture's records after its start record.
using Build = std::function<void(WpgBuilder &)>;

struct Fixture {
    const char *name;
    Build build;
    int16_t width = kWidth, height = kHeight;
};

void Shapes(WpgBuilder &b) {
    b.record(2, Pen(1, 1, 24)).record(1, Brush(1, 10));
    b.line(200, 2100, 1000, 1500);
    b.record(6, Points({{1200, 1500}, {1500, 2100}, {1800, 1500}, {2100, 2100}}));
    b.record(7, Rect(2400, 1500, 900, 600));
    b.record(2, Pen(1, 4, 12)).record(1, Brush(1, 14));
    b.record(8, Points({{200, 300}, {700, 1200}, {1200, 300}, {200, 900}, {1200, 900}}));  // a star: even-odd
    b.record(9, Ellipse(1900, 750, 450, 350, 0, 0, 360, 0));
    b.record(2, Pen(1, 0, 0)).record(1, Brush(1, 9));
    b.record(7, Rect(2700, 300, 600, 900));
}

void Arcs(WpgBuilder &b) {
    b.record(2, Pen(1, 1, 20)).record(1, Brush(1, 12));
    b.record(9, Ellipse(600, 1700, 450, 400, 0, 30, 300, 0));   // open arc
    b.record(9, Ellipse(1800, 1700, 450, 400, 0, 30, 300, 2));  // chord
    b.record(9, Ellipse(3000, 1700, 450, 400, 0, 30, 300, 1));  // pie
    b.record(9, Ellipse(600, 600, 450, 300, 0, 200, 90, 1));    // pie across 0 degrees
    // Rotated: about their centres, counter-clockwise.
    b.record(9, Ellipse(1800, 600, 500, 200, 30, 0, 360, 0));
    b.record(9, Ellipse(3000, 600, 500, 250, -45, 0, 270, 2));
}

void Curves(WpgBuilder &b) {
    b.record(2, Pen(1, 2, 16)).record(1, Brush(0, 0));
    // Curved polyline: four bytes not used, then 3n + 1 points (n cubic segments).
    Body curve = Body().u32(0);
    curve.raw(Points({{200, 300}, {600, 2200}, {1200, 0}, {1600, 1800}, {2000, 2300}, {2400, 200}, {3300, 1200}}).bytes());
    b.record(19, curve);
    // A point list in a sub-record of type 31, then the records passed over up to type 49.
    Body list = Body().u8(31);
    const Body pts = Points({{300, 2000}, {1000, 1600}, {1800, 2100}, {3300, 1700}});
    list.u8(static_cast<uint8_t>(pts.size())).raw(pts.bytes());
    b.record(47, list);
    b.line(0, 0, kWidth, kHeight);  // passed over with the records up to type 49
    b.record(49, Body());
    b.record(2, Pen(1, 0, 0));
    b.line(200, 1200, 3400, 1250);
}

void Colours(WpgBuilder &b) {
    // A colour map, then RGB line and fill colours from the extended attribute record.
    b.colorMap(16, {0xE07020, 0x2080C0, 0x40A040});
    b.record(2, Pen(1, 16, 30)).record(1, Brush(1, 17));
    b.record(7, Rect(200, 1300, 1400, 800));
    b.record(36, Body().u16(0x0808).u8(0x80).u8(0x20).u8(0xA0).u8(0).u16(0).u8(0xF0).u8(0xD0).u8(0x40).u8(0));
    b.record(9, Ellipse(2600, 1700, 700, 400, 0, 0, 360, 0));
    b.record(1, Brush(1, 18));
    b.record(8, Points({{300, 300}, {1800, 1000}, {3300, 300}}));
}

void Pens(WpgBuilder &b, uint16_t width) {
    for (int i = 0; i < 5; ++i) {
        const auto y = static_cast<int16_t>(2100 - i * 400);
        b.record(2, Pen(kLineStyles[i], 0, width));
        b.line(200, y, 3400, y);
        b.line(200, static_cast<int16_t>(y - 150), 3400, static_cast<int16_t>(y - 300));  // slanted
    }
    b.record(2, Pen(0, 0, width));  // the invisible line
    b.line(200, 150, 3400, 150);
}

// A frame of 9,597 x 7,199 units, 767.76 x 575.92 pixels: hairlines and dashes along its bottom
// and right edges, where a drawing stretched to other pixels than the PNG's is a row or a column off,
// and long dashed lines, whose dashes drift when it is.
void OddFrame(WpgBuilder &b) {
    const int16_t right = 9597, top = 7199;
    b.record(2, Pen(1, 0, 0));
    b.line(0, 2, right, 2);
    b.line(static_cast<int16_t>(right - 2), 0, static_cast<int16_t>(right - 2), top);
    for (int i = 1; i < 5; ++i) {
        b.record(2, Pen(kLineStyles[i], 0, 0));
        const auto in = static_cast<int16_t>(40 + 45 * i);
        b.line(0, in, right, in);
        b.line(static_cast<int16_t>(right - in), 0, static_cast<int16_t>(right - in), top);
        b.line(200, static_cast<int16_t>(top - 300 * i), static_cast<int16_t>(right - 600), static_cast<int16_t>(1500 - 250 * i));
    }
    b.record(2, Pen(2, 1, 40)).record(1, Brush(0, 0));
    b.line(300, 4200, 9000, 4200);
    b.record(7, Rect(600, 600, 2401, 1801));
    b.record(1, Brush(kHatchFills[4], 2)).record(2, Pen(3, 0, 0));
    b.record(7, Rect(3600, 600, 3001, 2001));
}

// Dotted and dashed lines along rows and columns in a frame of 300.08 x 195.92 pixels: one-pixel
// lines and three-pixel ones, lines, a rectangle and a polyline, every dash on whole pixels.
void Dots(WpgBuilder &b) {
    for (int i = 1; i < 5; ++i) {
        const auto y = static_cast<int16_t>(2250 - 130 * i), x = static_cast<int16_t>(100 + 130 * i);
        b.record(2, Pen(kLineStyles[i], 0, 0));
        b.line(700, y, 3500, y);
        b.line(x, 150, x, 2250);
        b.record(2, Pen(kLineStyles[i], 0, 38));  // 3.04 pixels: 3
        b.line(700, static_cast<int16_t>(y - 650), 3500, static_cast<int16_t>(y - 650));
    }
    b.record(2, Pen(3, 0, 0)).record(1, Brush(0, 0));
    b.record(7, Rect(800, 150, 1201, 651));
    b.record(6, Points({{2200, 150}, {2200, 750}, {2900, 750}, {2900, 300}, {3450, 300}}));
}

// Dashed pens wider than what they outline: small ellipses, a rectangle, an arc and a polyline, each
// with a pen of 42 pixels (525 units) in every dashed style, one filled beneath its pen.
void WideDashes(WpgBuilder &b) {
    for (int i = 1; i < 5; ++i) {
        const auto x = static_cast<int16_t>(500 + 850 * (i - 1));
        b.record(2, Pen(kLineStyles[i], static_cast<uint8_t>(i), 525)).record(1, Brush(i == 2 ? 1 : 0, 14));
        b.record(9, Ellipse(x, 1850, static_cast<int16_t>(60 + 40 * i), 90, 0, 0, 360, 0));
        b.record(7, Rect(static_cast<int16_t>(x - 100), 1000, 200, 150));
        b.record(6, Points({{static_cast<int16_t>(x - 150), 250}, {static_cast<int16_t>(x + 150), 250},
                            {static_cast<int16_t>(x + 100), 500}}));
    }
}

void Hatches(WpgBuilder &b, bool opaque) {
    b.record(2, Pen(1, 0, 0));
    // A coloured ground beneath, so that clear and opaque hatches differ.
    b.record(1, Brush(1, 14)).record(7, Rect(0, 0, kWidth, kHeight));
    for (int i = 0; i < 6; ++i) {
        b.record(1, Brush(kHatchFills[i], static_cast<uint8_t>(1 + i % 3)));
        // Text attributes set the mode to 1 (clear hatches); fill attributes set it to 2.
        if (!opaque) b.record(13, TextAttributes(100, kSans, 0, 0, 0));
        const auto x = static_cast<int16_t>(150 + (i % 3) * 1150), y = static_cast<int16_t>(i < 3 ? 1250 : 150);
        b.record(7, Rect(x, y, 1000, 950));
    }
}

void TextAlign(WpgBuilder &b) {
    // Crosses mark the anchor points; each word is aligned on its cross.
    const uint8_t vertical[] = {4, 0, 1};  // top, bottom, baseline
    for (int v = 0; v < 3; ++v) {
        for (int h = 0; h < 3; ++h) {
            const auto x = static_cast<int16_t>(600 + h * 1200), y = static_cast<int16_t>(1950 - v * 800);
            b.record(2, Pen(1, 4, 0));
            b.line(static_cast<int16_t>(x - 150), y, static_cast<int16_t>(x + 150), y);
            b.line(x, static_cast<int16_t>(y - 150), x, static_cast<int16_t>(y + 150));
            b.record(13, TextAttributes(240, kSans, static_cast<uint8_t>(h == 0 ? 0 : h == 1 ? 1 : 2), vertical[v], 0));
            b.record(12, Text(x, y, "Hxg"));
        }
    }
}

void TextFaces(WpgBuilder &b) {
    const uint16_t faces[] = {kSerif, kSans, kMono};
    for (int i = 0; i < 3; ++i) {
        b.record(13, TextAttributes(300, faces[i], 0, 1, static_cast<uint8_t>(i == 0 ? 0 : 4)));
        b.record(12, Text(150, static_cast<int16_t>(1900 - i * 700), "Quick fox 0123"));
    }
}

void TextAngles(WpgBuilder &b) {
    const int16_t angles[] = {0, 30, 90, 180, -60};
    const int16_t x[] = {200, 1200, 2000, 3300, 2500};
    const int16_t y[] = {200, 400, 300, 2100, 1700};
    for (int i = 0; i < 5; ++i) {
        b.record(13, TextAttributes(220, kSans, 0, 1, static_cast<uint8_t>(i % 2 ? 1 : 0), angles[i]));
        b.record(12, Text(x[i], y[i], "Angle"));
    }
    // Word-processor text: a colour change, then the characters.
    const Body stream = Body().u8(0xD1).u8(2).u16(2).u8(0).u8(4).text("WP text").u8(0x0A);
    b.record(24, Body().u32(0).i16(0).u16(static_cast<uint16_t>(stream.size())).i16(300).u16(0).u16(0).i16(1300)
                     .i16(200).i16(300).u8(0).raw(stream.bytes()));
}

// Latin-1 letters beyond ASCII, in every face: accents, a cedilla, a sharp s, signs.
void TextLatin1(WpgBuilder &b) {
    const uint16_t faces[] = {kSans, kSerif, kMono};
    const char *const lines[] = {"Caf\xe9 \xe0 Z\xfcrich", "Gr\xfc\xdf Gott, Se\xf1or", "\xa9 1995 \xc7" "a co\xfbte"};
    for (int i = 0; i < 3; ++i) {
        b.record(13, TextAttributes(260, faces[i], 0, 1, 0));
        b.record(12, Text(150, static_cast<int16_t>(1900 - i * 700), lines[i]));
    }
}

// Text larger than browsers allow in one font-size of WPG units: 12,000 units is 10 inches.
void TextGiant(WpgBuilder &b) {
    b.record(13, TextAttributes(12000, kSans, 0, 1, 1));
    b.record(12, Text(500, 2000, "Hi"));
}

// 8 bits per pixel, a few colour blocks: 12 x 8 pixels.
Bytes BlockLines() {
    std::vector<Bytes> lines;
    for (int y = 0; y < 8; ++y) {
        Bytes line;
        for (int x = 0; x < 12; ++x) line.push_back(static_cast<uint8_t>((x / 3 + y / 4) % 2 ? 12 + x / 3 : 1 + y / 4));
        lines.push_back(line);
    }
    return wpgtest::RleEncodeLiteral(lines);
}

void EmbeddedBitmap(WpgBuilder &b, bool placed) {
    b.record(2, Pen(1, 0, 12)).record(1, Brush(1, 10));
    b.record(7, Rect(200, 200, 1200, 900));
    if (placed) {
        // Type 20: angle, then left, bottom, right, top of the box the bitmap fills.
        Body body;
        body.i16(0).i16(1600).i16(600).i16(3200).i16(2000);
        body.u16(12).u16(8).u16(8).u16(96).u16(96).raw(BlockLines());
        b.record(20, body);
    } else {
        // Type 11 at its natural size: 12 x 8 pixels at 24 an inch, half an inch by a third.
        Body body;
        body.u16(12).u16(8).u16(8).u16(24).u16(24).raw(BlockLines());
        b.record(11, body);
    }
    b.record(1, Brush(0, 0));
    b.record(9, Ellipse(2400, 1300, 900, 800, 0, 0, 360, 0));  // drawn over the bitmap
}

// Type-20 bitmaps turned by their angle (whole degrees, counter-clockwise) about their box's
// centre: 0, 90, 180 and 30 degrees, each over a hollow rectangle that marks its upright box.
void TurnedBitmaps(WpgBuilder &b) {
    const int16_t angles[] = {0, 90, 180, 30};
    for (int i = 0; i < 4; ++i) {
        const auto left = static_cast<int16_t>(250 + (i % 2) * 1750);
        const auto bottom = static_cast<int16_t>(i < 2 ? 1350 : 250);
        b.record(2, Pen(1, 4, 0)).record(1, Brush(0, 0));
        b.record(7, Rect(left, bottom, 1200, 800));
        Body body;
        body.i16(angles[i]).i16(left).i16(bottom).i16(static_cast<int16_t>(left + 1200));
        body.i16(static_cast<int16_t>(bottom + 800));
        body.u16(12).u16(8).u16(8).u16(96).u16(96).raw(BlockLines());
        b.record(20, body);
    }
}

// 1 bit per pixel, 16 x 8: a wedge on the left, stripes on the right.
Bytes MonoLines() {
    std::vector<Bytes> lines;
    for (int y = 0; y < 8; ++y)
        lines.push_back({static_cast<uint8_t>(0xFF >> y), static_cast<uint8_t>(y % 2 ? 0xAA : 0x55)});
    return wpgtest::RleEncodeLiteral(lines);
}

// 1-bit bitmaps in the colours a colour map gave entries 0 and 1 (navy and amber), in a box and at
// their natural size; a map after them gives entry 1 red for the third.
void OneBitBitmaps(WpgBuilder &b) {
    b.colorMap(0, {0x203080, 0xF0C020});
    b.record(2, Pen(1, 4, 0)).record(1, Brush(0, 0));
    b.record(7, Rect(200, 200, 1500, 900));
    Body placed;
    placed.i16(0).i16(200).i16(200).i16(1700).i16(1100);
    placed.u16(16).u16(8).u16(1).u16(96).u16(96).raw(MonoLines());
    b.record(20, placed);
    b.record(11, Body().u16(16).u16(8).u16(1).u16(24).u16(24).raw(MonoLines()));
    b.colorMap(1, {0xE02020});
    Body later;
    later.i16(0).i16(1900).i16(200).i16(3400).i16(1100);
    later.u16(16).u16(8).u16(1).u16(96).u16(96).raw(MonoLines());
    b.record(20, later);
}

// A colour map later in a palette-index picture (one came before the first drawing record) applies
// to what follows it, as it does in an RGB picture: entry 16 is red for the first rectangle, green
// after the second map. The second rectangle keeps the brush that came before the map (red), the
// third takes it again (green); so does the pen of the line below them.
void LaterColourMap(WpgBuilder &b) {
    b.colorMap(16, {0xE02020});
    b.record(2, Pen(1, 0, 0)).record(1, Brush(1, 16));
    b.record(7, Rect(200, 1000, 900, 1100));
    b.colorMap(16, {0x20A040});
    b.record(7, Rect(1350, 1000, 900, 1100));
    b.record(1, Brush(1, 16));
    b.record(7, Rect(2500, 1000, 900, 1100));
    b.record(2, Pen(1, 16, 120));
    b.line(200, 500, 3400, 500);
}

const std::vector<Fixture> &Fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"shapes", Shapes},
        {"arcs", Arcs},
        {"curves", Curves},
        {"colours", Colours},
        {"pens_hairline", [](WpgBuilder &b) { Pens(b, 0); }},
        {"pens_wide", [](WpgBuilder &b) { Pens(b, 36); }},
        {"hatches_clear", [](WpgBuilder &b) { Hatches(b, false); }},
        {"hatches_opaque", [](WpgBuilder &b) { Hatches(b, true); }},
        {"text_align", TextAlign},
        {"text_faces", TextFaces},
        {"text_angles", TextAngles},
        {"text_latin1", TextLatin1},
        {"text_giant", TextGiant, 14400, 9600},
        {"bitmap_in_vector_11", [](WpgBuilder &b) { EmbeddedBitmap(b, false); }},
        {"bitmap_in_vector_20", [](WpgBuilder &b) { EmbeddedBitmap(b, true); }},
        {"bitmap_turned", TurnedBitmaps},
        {"bitmap_one_bit", OneBitBitmaps},
        {"colour_map_later", LaterColourMap},
        {"odd_frame", OddFrame, 9597, 7199},
        {"dots", Dots, 3601, 2351},
        {"pens_wide_dashed", WideDashes, 3600, 2350},
    };
    return fixtures;
}

// Bitmap pictures of their own (drawn at a scale above 1 by the tests): 8 bits, and 1 bit in the
// colours a colour map before it gave entries 0 and 1.
struct BitmapFixture {
    const char *name;
    std::function<Bytes()> build;
};
const std::vector<BitmapFixture> &BitmapPictures() {
    static const std::vector<BitmapFixture> pictures = {
        {"bitmap", [] { return WpgBuilder().bitmap(12, 8, 8, BlockLines()).bytes(); }},
        {"bitmap_mono",
         [] { return WpgBuilder().colorMap(0, {0x203080, 0xF0C020}).bitmap(16, 8, 1, MonoLines()).bytes(); }},
    };
    return pictures;
}

bool Write(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Fixture &f : Fixtures()) std::printf("%s\n", f.name);
        for (const BitmapFixture &f : BitmapPictures()) std::printf("%s\n", f.name);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_fixtures OUTDIR [NAME...] | --list\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto wanted = [&](const char *name) {
        if (argc == 2) return true;
        for (int i = 2; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0) return true;
        return false;
    };
    for (int i = 2; i < argc; ++i) {
        bool known = false;
        for (const Fixture &f : Fixtures()) known = known || std::strcmp(argv[i], f.name) == 0;
        for (const BitmapFixture &f : BitmapPictures()) known = known || std::strcmp(argv[i], f.name) == 0;
        if (!known) {
            std::fprintf(stderr, "render_fixtures: no picture is named %s (--list names them)\n", argv[i]);
            return 2;
        }
    }
    bool ok = true;
    for (const Fixture &f : Fixtures()) {
        if (!wanted(f.name)) continue;
        WpgBuilder b;
        b.start(f.width, f.height);
        f.build(b);
        b.endOfData();
        ok = Write(dir + "/" + f.name + ".wpg", b.bytes()) && ok;
    }
    for (const BitmapFixture &f : BitmapPictures())
        if (wanted(f.name)) ok = Write(dir + "/" + f.name + ".wpg", f.build()) && ok;
    if (!ok) std::fprintf(stderr, "render_fixtures: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
