// Writes the level-2 pictures of the render-level tests into a folder, one NAME.wpg each: compound
// paths with holes, polycurves, linear and radial gradients under a turned and scaled group,
// dashed pens of several styles and widths, rounded rectangles and ellipses, a bitmap turned by a
// quarter and one mirrored, 8-bit run-length bitmaps, text with accented characters, and a mixed
// picture of the level-2 generator (tools/mkwpg2).
//
// Like the level-1 fixtures, each picture is small (3 x 2 inches, 288 x 192 pixels) and keeps its
// shapes apart, so that the share of differing pixels measures how each renderer draws one kind
// of thing. Bitmaps are drawn at four output pixels a pixel or more: poppler smooths a bitmap that
// is enlarged less than four times (whatever the PDF asks), which would blur every edge in it.
//
// Usage: level2_fixtures OUTDIR [NAME...]   (no NAME: every picture; --list prints the names)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "bitmap_art.h"
#include "clip_art.h"
#include "wpg2_builder.h"

namespace {

using namespace wpg2test;

// The frame: 3 x 2 inches of 1200ths, y upward.
constexpr double kWidth = 3600, kHeight = 2400;

constexpr Colour kBlack{0, 0, 0}, kRed{210, 40, 40}, kBlue{40, 70, 200}, kGreen{30, 150, 60};
constexpr Colour kYellow{240, 210, 30}, kPurple{130, 40, 160}, kWhite{255, 255, 255};

constexpr uint16_t kOutline = kFramed | kClosed | kFilled;

// The matrix of a turn by degrees and a scale by sx, sy about the origin, then a move.
Head Turned(uint16_t drawing, double degrees, double sx, double sy, double e, double f) {
    const double t = degrees * std::numbers::pi / 180;
    Head h = Head::WithMatrix(drawing, sx * std::cos(t), sx * std::sin(t), -sy * std::sin(t), sy * std::cos(t), e, f);
    h.flags |= kRotation;
    h.angle = degrees;
    return h;
}

std::vector<Point> Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A circle of four cubic nodes (incoming control, anchor, outgoing control), counter-clockwise.
std::vector<Point> CircleNodes(double cx, double cy, double r) {
    const double k = r * 0.5523;
    return {{cx + k, cy - r}, {cx + r, cy}, {cx + r, cy + k},  // right
            {cx + r, cy + k}, {cx, cy + r}, {cx - k, cy + r},  // top (its controls on the tangent)
            {cx - r, cy + k}, {cx - r, cy}, {cx - r, cy - k},  // left
            {cx - k, cy - r}, {cx, cy - r}, {cx + k, cy - r}};  // bottom
}

// Compound paths: the inner parts cut holes by the even-odd rule, whatever their direction.
void Holes(Wpg2Builder &b) {
    b.penColour(kBlack).penSize(24);
    // A square with two square holes, the second wound the other way.
    b.brushColour(kRed);
    b.compound(Head::Plain(kOutline), 3);
    b.polyline(Head::Plain(kOutline), Square(200, 1250, 1100, 2200));
    b.polyline(Head::Plain(kOutline), Square(330, 1400, 580, 1650));
    b.polyline(Head::Plain(kOutline), {{720, 1800}, {720, 2050}, {970, 2050}, {970, 1800}});
    // A ring of two ellipses, filled but not framed.
    b.brushColour(kBlue);
    b.compound(Head::Plain(kClosed | kFilled), 2);
    b.ellipse(Head::Plain(kClosed | kFilled), {1800, 1720}, {480, 420});
    b.ellipse(Head::Plain(kClosed | kFilled), {1800, 1720}, {220, 180});
    // A curved outline with a rectangular hole, under a turn and a scale of the compound path.
    b.brushColour(kGreen);
    b.compound(Turned(kOutline, 25, 1.1, 0.9, 2950, 1700), 2);
    b.polycurve(Head::Plain(kOutline), CircleNodes(0, 0, 430));
    b.rectangle(Head::Plain(kOutline), -180, -120, 180, 120);
    // Two overlapping parts: where they overlap is a hole too.
    b.brushColour(kYellow);
    b.compound(Head::Plain(kOutline), 2);
    b.polyline(Head::Plain(kOutline), Square(300, 200, 1300, 900));
    b.polyline(Head::Plain(kOutline), Square(800, 500, 1700, 1100));
    // Only framed: the outline of every part, nothing filled.
    b.penColour(kPurple).penSize(36);
    b.compound(Head::Plain(kFramed | kClosed), 2);
    b.polyline(Head::Plain(0), {{2100, 200}, {3400, 200}, {2750, 1100}});
    b.polyline(Head::Plain(0), {{2550, 350}, {2950, 350}, {2750, 650}});
}

// Polycurves open and closed, filled, framed, and under a matrix.
void Curves(Wpg2Builder &b) {
    b.penColour(kBlue).penSize(30);
    // An open wave: stroked only, whatever the brush.
    b.polycurve(Head::Plain(kFramed), {{100, 1700}, {200, 1700}, {500, 2250}, {800, 2250}, {1000, 1300},
                                       {1200, 1300}, {1500, 2100}, {1700, 2100}, {1800, 2100}});
    // A closed curve filled and framed, one of its nodes a corner (controls not on one line).
    b.penColour(kBlack).penSize(18).brushColour(kYellow);
    b.polycurve(Head::Plain(kOutline), {{2100, 1300}, {2200, 1300}, {2700, 1150},
                                        {3300, 1400}, {3400, 1800}, {3300, 2250},
                                        {2900, 2250}, {2400, 2250}, {2150, 1800}});
    // Filled only, its closing segment back to the first anchor.
    b.brushColour(kPurple);
    b.polycurve(Head::Plain(kClosed | kFilled), {{200, 300}, {300, 300}, {900, 100}, {1300, 700}, {1200, 1100},
                                                 {700, 1100}, {400, 1000}, {150, 800}, {150, 600}});
    // A circle of curves, scaled wide and turned by its own matrix.
    b.penColour(kRed).penSize(12).brushColour(kGreen);
    b.polycurve(Turned(kOutline, -30, 2.0, 1.0, 2500, 600), CircleNodes(0, 0, 220));
}

// Linear and radial gradients inside a group that turns and scales them: a gradient lies in its
// object's own coordinates, so it turns with the object.
void Gradients(Wpg2Builder &b) {
    b.penColour(kBlack).penSize(12);
    b.group(Turned(0, 20, 0.9, 1.15, 1250, 1200), -1100, -900, 1100, 900, 12);
    b.brushGradient(0, 0, 0).gradientColours(1, {kRed, kBlue});
    b.rectangle(Head::Plain(kOutline), -1000, 100, -150, 800);
    b.brushGradient(90, 0, 0).gradientColours(1, {kYellow, kPurple});
    b.rectangle(Head::Plain(kOutline), 100, 100, 1000, 800);
    b.brushGradient(45, 0, 0).gradientColours(1, {kGreen, kWhite, kBlue});
    b.ellipse(Head::Plain(kClosed | kFilled), {-550, -450}, {420, 330});
    b.brushGradient(0, 0, 0).gradientColours(4, {kYellow, kRed});
    b.rectangle(Head::Plain(kOutline), 150, -800, 950, -100);
    // Two radial gradients whose centres the offsets move: on a turned ellipse of its own, and on
    // a compound path with a hole that its own matrix scales unevenly.
    b.penSize(0);
    b.brushGradient(0, 16000, 16000).gradientColours(4, {kWhite, kGreen});
    b.ellipse(Turned(kOutline, 45, 1, 1, 2900, 1750), {0, 0}, {500, 300});
    b.brushGradient(0, -20000, 0).gradientColours(4, {kYellow, kBlue});
    b.compound(Head::WithMatrix(kClosed | kFilled, 1.0, 0, 0, 0.7, 3000, 420), 2);
    b.polyline(Head::Plain(0), Square(-450, -450, 450, 450));
    b.polyline(Head::Plain(0), Square(-120, -120, 120, 120));
}

// Dashed pens: several styles in rows, at widths from the thinnest line to a wide pen, and a
// dashed closed outline whose dashes run round its corners.
void Pens(Wpg2Builder &b) {
    constexpr uint16_t kStyles[] = {1, 3, 4, 7, 8, 10, 13, 15};
    constexpr double kWidths[] = {0, 12, 30};
    b.penColour(kBlack);
    for (size_t w = 0; w < std::size(kWidths); ++w) {
        b.penSize(kWidths[w]);
        for (size_t s = 0; s < std::size(kStyles); ++s) {
            b.penStyle(kStyles[s]);
            const double x0 = 150 + 760 * static_cast<double>(w), y = 2250 - 230 * static_cast<double>(s);
            b.polyline(Head::Plain(kFramed), {{x0, y}, {x0 + 660, y}});
        }
    }
    b.penColour(kBlue).penSize(45).penStyle(8).brushColour(kYellow);
    b.polyline(Head::Plain(kOutline), {{2500, 1300}, {3400, 1500}, {3300, 2250}, {2600, 2100}});
    b.penColour(kRed).penSize(20).penStyle(12);
    b.polyline(Head::Plain(kFramed), {{2450, 250}, {2800, 1050}, {3050, 300}, {3450, 1100}});
    b.penStyle(4);
    b.ellipse(Head::Plain(kFramed | kClosed), {2480, 950}, {100, 100});
}

// Rounded rectangles (one whose radii exceed half its sides), ellipses whole and turned, an open
// arc and a pie.
void Rounded(Wpg2Builder &b) {
    b.penColour(kBlack).penSize(20).brushColour(kBlue);
    b.rectangle(Head::Plain(kOutline), 150, 1400, 1150, 2250, 200, 120);
    b.rectangle(Head::Plain(kOutline), 1350, 1400, 2050, 2250, 900, 900);
    b.brushColour(kGreen);
    b.rectangle(Turned(kOutline, 30, 1, 1, 2850, 1800), -450, -280, 450, 280, 150, 150);
    b.brushColour(kYellow).penColour(kPurple);
    b.ellipse(Head::Plain(kOutline), {600, 650}, {450, 300});
    b.ellipse(Turned(kOutline, -40, 1, 1, 1650, 650), {0, 0}, {480, 220});
    b.penColour(kRed).penSize(30);
    b.arc(Head::Plain(kFramed), {2250, 450}, {350, 350}, {350, 0}, {0, 350});  // a quarter, open
    b.arc(Head::Plain(kOutline), {3050, 550}, {350, 300}, {0, 300}, {350, 0});  // three quarters, a pie
}

// 12 x 8 pixels of 8 bits: colour blocks of 3 x 4 and a corner pixel, so that a turn or a mirror
// shows in which corner each block lands.
std::vector<Bytes> BlockRows() {
    std::vector<Bytes> rows;
    for (int y = 0; y < 8; ++y) {
        Bytes row;
        for (int x = 0; x < 12; ++x)
            row.push_back(static_cast<uint8_t>(y == 0 && x == 0 ? 5 : 1 + (x / 3 + 4 * (y / 4)) % 8));
        rows.push_back(row);
    }
    return rows;
}
const std::vector<Colour> kBlockPalette = {kWhite, kRed, kGreen, kBlue, kYellow, kBlack, kPurple, {0, 160, 160},
                                           {240, 130, 40}};

// One 8-bit bitmap of BlockRows in a rectangle centred on the origin, placed by head.
void BlockBitmap(Wpg2Builder &b, const Head &head, double halfWidth, double halfHeight) {
    b.bitmap(head, -halfWidth, -halfHeight, halfWidth, halfHeight, 2);
    b.palette(0, kBlockPalette);
    b.bitmapData(12, 8, 4, 1, rle::Encode(BlockRows()));
}

// The same bitmap upright, turned a quarter counter-clockwise, and mirrored left to right.
void BitmapTurned(Wpg2Builder &b) {
    b.penColour(kBlack).penSize(12).brushColour({200, 200, 200});
    b.rectangle(Head::Plain(kOutline), 100, 100, 3500, 2300);
    BlockBitmap(b, Head::WithMatrix(0, 1, 0, 0, 1, 650, 1200), 480, 320);
    BlockBitmap(b, Head::WithMatrix(0, 0, 1, -1, 0, 1800, 1200), 480, 320);
    BlockBitmap(b, Head::WithMatrix(0, -1, 0, 0, 1, 2950, 1200), 480, 320);
}

// Run-length bitmaps of 8 bits: rows of runs and literals, difference rows against the row
// above, repeated rows, runs of zeros, of 0xFF and runs continued, at eight output pixels a pixel;
// and the generator's kind (a blend with discs and grain).
void BitmapRle(Wpg2Builder &b) {
    // 16 x 12: coded row by row.
    const Bytes stripes = Concat({rle::Copies(4, 1), rle::Copies(4, 2), rle::Copies(4, 3), rle::Literal({4, 5, 6, 7})});
    const Bytes data = Concat({
        stripes, rle::RepeatRows(2),                                              // rows 0 to 2
        rle::Difference(), rle::Zeros(4), rle::Copies(4, 7), rle::Zeros(8),       // row 3: the green block turns purple
        rle::RepeatRows(2),                                                       // rows 4, 5
        rle::Ones(8), rle::Copies(2, 8), rle::More(6),                            // row 6: white, then orange
        rle::Difference(), rle::Literal({0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 6, 0, 6, 0, 6, 0}),  // row 7
        rle::Copies(16, 3), rle::RepeatRows(3),                                   // rows 8 to 11
    });
    std::vector<Colour> palette(256, kWhite);
    const Colour some[] = {kBlack, kRed, kGreen, kBlue, kYellow, kPurple, {0, 160, 160}, {120, 200, 40},
                           {240, 130, 40}};
    for (size_t i = 0; i < std::size(some); ++i) palette[i] = some[i];
    palette[14] = {90, 30, 20};  // 8 ^ 6: the difference row's orange turned
    b.bitmap(Head::WithMatrix(0, 1, 0, 0, 1, 900, 1200), -800, -600, 800, 600, 2);
    b.palette(0, palette);
    b.bitmapData(16, 12, 4, 1, data);
    // The generator's kind of bitmap: 32 x 24 pixels, its palette inside it, at four output pixels
    // a pixel.
    mkwpg2::Random random(5, 0);
    const mkwpg2::BitmapArt art = mkwpg2::MakeBitmapArt(random, 32, 24);
    b.bitmap(Head::WithMatrix(0, 1, 0, 0, 1, 2650, 1200), -800, -600, 800, 600, 2);
    b.palette(0, art.palette);
    b.bitmapData(32, 24, 4, 1, mkwpg2::EncodeRows(art.rows));
}

// Text lines with accented letters from the one-byte codes, set 1 and set 4 of the WP character
// sets: upright, in another colour and twice the size, and turned by their group.
void Text(Wpg2Builder &b) {
    b.brushColour(kBlack);
    b.textLine(Head::Plain(0, 0), {200, 2000});
    b.textData(Concat({WpText("Caf"), {0x0F}, WpText(" cr"), WpCharacter(1, 47), WpText("me")}));
    b.brushColour(kBlue);
    b.textLine(Head::WithMatrix(0, 2, 0, 0, 2, 0, 0), {100, 700});  // the matrix doubles the size and the point
    b.textData(Concat({WpText("Z"), WpCharacter(1, 71), WpText("rich")}));
    b.brushColour(kRed);
    b.textLine(Head::Plain(0, 0), {200, 250});
    b.textData(Concat({WpText("Se"), WpCharacter(1, 57), WpText("or "), WpCharacter(4, 23), WpText(" 1995")}));
    b.group(Turned(0, 90, 1, 1, 3100, 300), 0, 0, 2000, 300, 2);
    b.brushColour(kPurple);
    b.textLine(Head::Plain(0, 0), {0, 0});
    b.textData(Concat({WpText("Gr"), WpCharacter(1, 71), WpCharacter(1, 23), WpText("e "), WpCharacter(1, 33),
                       WpText(" tous")}));
}

struct Fixture {
    const char *name;
    std::function<void(Wpg2Builder &)> build;
};

const std::vector<Fixture> &Fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"l2_holes", Holes},       {"l2_curves", Curves},         {"l2_gradients", Gradients},
        {"l2_pens", Pens},         {"l2_rounded", Rounded},       {"l2_bitmap_turned", BitmapTurned},
        {"l2_bitmap_rle", BitmapRle}, {"l2_text", Text},
    };
    return fixtures;
}

// The mixed picture: one of the generator's, of 60 objects: outlines, compound paths with holes,
// gradients and a bitmap, 273 x 255 pixels.
constexpr const char *kMixed = "l2_mixed";
Bytes Mixed() { return mkwpg2::ClipArt(1, 199, mkwpg2::ClipArtSize{60}); }

bool Write(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Fixture &f : Fixtures()) std::printf("%s\n", f.name);
        std::printf("%s\n", kMixed);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: level2_fixtures OUTDIR [NAME...] | --list\n");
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
        bool known = std::strcmp(argv[i], kMixed) == 0;
        for (const Fixture &f : Fixtures()) known = known || std::strcmp(argv[i], f.name) == 0;
        if (!known) {
            std::fprintf(stderr, "level2_fixtures: no picture is named %s (--list names them)\n", argv[i]);
            return 2;
        }
    }
    bool ok = true;
    for (const Fixture &f : Fixtures()) {
        if (!wanted(f.name)) continue;
        Wpg2Builder b;
        b.start(0, 0, kWidth, kHeight);
        b.lineJoin(3);
        f.build(b);
        ok = Write(dir + "/" + f.name + ".wpg", b.end().bytes()) && ok;
    }
    if (wanted(kMixed)) ok = Write(dir + "/" + kMixed + ".wpg", Mixed()) && ok;
    if (!ok) std::fprintf(stderr, "level2_fixtures: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
