// Shapes (convert/shape.h) and bitmaps on a parallelogram, as a level-2 picture hands them over,
// through each writer's sink: the PNG's pixels read back, the SVG's elements, the PDF's operators.
// Holes by either fill rule, curves, gradients under a turn and an unequal scale, dashes with their
// caps, joins, the thinnest line, bitmaps turned, mirrored and sheared, and hostile shapes, which
// end in bounded work. How other renderers draw the same pictures is the render-level tests'
// (tests/render, the scenes of tests/support/shape_scenes.h).
#include <gtest/gtest.h>


#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "convert/sink/bitmap_picture_sink.h"
#include "convert/svg/svg_bitmap.h"
#include "convert/raster/cairo_shape.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/raster/png_sink.h"
#include "convert/sink/output_sink.h"
#include "convert/pdf/pdf_writer.h"
#include "convert/svg/svg_writer.h"
#include "picture_fixture.h"
#include "png_decode.h"
#include "shape_scenes.h"

namespace {

using namespace vswpgconv;
using wpgtest::PathBuilder;
using wpgtest::SceneItem;

// The scenes' frame: 3600 x 2400 units drawn 288 x 192 pixels, 12.5 units a pixel, y from the top.
constexpr double kUnit = 12.5;
PathPoint Units(double x, double y) { return {x * kUnit, 2400 - y * kUnit}; }    // of a pixel point
PathPoint Pixel(double x, double y) { return {x / kUnit, (2400 - y) / kUnit}; }  // of a point in units

SceneItem Item(const PathBuilder &path, Paint fill, Stroke stroke = {}, FillRule rule = FillRule::EvenOdd) {
    SceneItem item;
    item.shape.outline = path.outline();
    item.shape.fill = std::move(fill);
    item.shape.stroke = std::move(stroke);
    item.shape.rule = rule;
    return item;
}

SceneItem Bitmap(PlacedBitmap placed) {
    SceneItem item;
    item.isBitmap = true;
    item.bitmap = std::move(placed);
    return item;
}

// What each writer made of the items: the SVG, the PNG's pixels, and the PDF with its content
// streams inflated after it.
struct Drawn {
    std::string svg, pdf, pngError;
#if VSWPG_HAVE_CAIRO
    wpgtest::Image png;
    uint32_t at(PathPoint p) const { return png.at(static_cast<int>(p.x), static_cast<int>(p.y)); }
#endif
};

std::string Inflated(const std::string &pdf) {
    std::string out = pdf;
    for (size_t at = pdf.find("/FlateDecode >>\nstream\n"); at != std::string::npos;
         at = pdf.find("/FlateDecode >>\nstream\n", at + 1)) {
        const size_t begin = at + 23, end = pdf.find("\nendstream", begin);
        const wpgtest::Inflated inflated = wpgtest::InflateZlib(pdf.data() + begin, end - begin);
        out += inflated.bytes;
        EXPECT_TRUE(inflated.whole) << "a content stream that does not inflate";
    }
    return out;
}

Drawn Draw(std::vector<SceneItem> items, RenderOptions options = {}) {
    const wpgtest::Scene scene{"test", std::move(items)};
    Drawn d;
    std::ostringstream svg;
    auto svgSink = NewSvgSink(options, svg);
    EXPECT_TRUE(wpgtest::DrawScene(scene, *svgSink)) << svgSink->error();
    d.svg = svg.str();
    if (!CairoAvailable()) return d;
    vswpgconv::StringSink pdf;
    auto pdfSink = NewPdfWriter(options, pdf);
    EXPECT_TRUE(wpgtest::DrawScene(scene, *pdfSink)) << pdfSink->error();
    d.pdf = Inflated(pdf.text);
#if VSWPG_HAVE_CAIRO
    vswpgconv::StringSink png;
    auto pngSink = NewPngSink(options, png);
    if (wpgtest::DrawScene(scene, *pngSink))
        d.png = wpgtest::ReadPng(png.text);
    else
        d.pngError = pngSink->error();
#endif
    return d;
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};
constexpr uint32_t kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF, kBlackPixel = 0xFF000000, kWhitePixel = 0xFFFFFFFF;

class ShapeWriters : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CairoAvailable()) GTEST_SKIP() << "this build has no Cairo";
    }
};

TEST_F(ShapeWriters, HolesFollowTheFillRule) {
    // A box in a box turning the same way: a hole by the even-odd rule, none by the nonzero one;
    // turning the other way, a hole by both.
    auto nested = [](double x, bool reversed) {
        return PathBuilder().box(x, 400, x + 900, 1300).box(x + 250, 650, x + 650, 1050, reversed);
    };
    const Drawn d = Draw({Item(nested(200, false), wpgtest::SolidPaint(kRed), {}, FillRule::EvenOdd),
                          Item(nested(1350, false), wpgtest::SolidPaint(kBlue), {}, FillRule::NonZero),
                          Item(nested(2500, true), wpgtest::SolidPaint(kRed), wpgtest::SolidStroke(kBlack, 0),
                               FillRule::NonZero)});
#if VSWPG_HAVE_CAIRO
    EXPECT_EQ(d.at(Pixel(650, 850)), kWhitePixel) << "even-odd: a hole";
    EXPECT_EQ(d.at(Pixel(300, 500)), kRedPixel);
    EXPECT_EQ(d.at(Pixel(1800, 850)), kBluePixel) << "nonzero, the same turn: no hole";
    EXPECT_EQ(d.at(Pixel(2950, 850)), kWhitePixel) << "nonzero, the other turn: a hole";
#endif
    EXPECT_EQ(Count(d.svg, "fill-rule=\"evenodd\""), 1u) << d.svg;
    EXPECT_EQ(Count(d.svg, "fill-rule=\"nonzero\""), 2u);
    EXPECT_EQ(Count(d.pdf, "\nf*\n"), 1u);
    EXPECT_EQ(Count(d.pdf, "\nf\n"), 1u);
    EXPECT_EQ(Count(d.pdf, "\nB\n"), 1u) << "filled and stroked at once";
}

TEST_F(ShapeWriters, CubicCurvesAreFilledAndStroked) {
    // A ring of two circles of cubic arcs; an open curve stroked 48 units (4 pixels) wide.
    PathBuilder ring;
    ring.circle(900, 1200, 600).circle(900, 1200, 300);
    PathBuilder arch;
    arch.move(2000, 600).cubic(2000, 2400, 3200, 2400, 3200, 600);
    const Drawn d = Draw({Item(ring, wpgtest::SolidPaint(kRed)), Item(arch, {}, wpgtest::SolidStroke(kBlue, 48))});
#if VSWPG_HAVE_CAIRO
    EXPECT_EQ(d.at(Pixel(900, 1200)), kWhitePixel) << "the ring's hole";
    EXPECT_EQ(d.at(Pixel(900, 1650)), kRedPixel);
    EXPECT_EQ(d.at(Pixel(1450, 1200)), kRedPixel) << "inside the arc, beyond the chords of its ends";
    // The arch's top: the cubic reaches 3/4 of the way to its controls, at 1950.
    EXPECT_EQ(d.at(Pixel(2600, 1950)), kBluePixel);
    EXPECT_EQ(d.at(Pixel(2600, 1800)), kWhitePixel) << "the curve is not filled";
#endif
    EXPECT_EQ(Count(d.svg, "C"), 9u) << d.svg;
    EXPECT_EQ(Count(d.pdf, " c\n"), 9u);
    EXPECT_NE(d.pdf.find("\nS\n"), std::string::npos);
}

// The colour of a two-stop gradient from black to white at offset t, padded.
uint32_t Grey(double t) {
    const auto v = static_cast<uint32_t>(std::lround(255 * std::clamp(t, 0.0, 1.0)));
    return 0xFF000000u | v << 16 | v << 8 | v;
}

bool Near(uint32_t a, uint32_t b, int slack) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > slack) return false;
    return true;
}

TEST_F(ShapeWriters, GradientsUnderATurnAndAnUnequalScale) {
    // Both in a space turned by 30 degrees and stretched 2 : 0.5 about (1800, 1200); the linear one
    // across the whole frame, the radial one (an ellipse on the page) over its right half.
    const Affine space = wpgtest::TurnAndScale(1800, 1200, 30, 2, 0.5);
    Paint linear;
    linear.kind = PaintKind::Linear;
    linear.stops = {{0, kBlack}, {1, kWhite}};
    linear.from = {1500, 1200}, linear.to = {2100, 1200};
    linear.space = space;
    Paint radial = linear;
    radial.kind = PaintKind::Radial;
    radial.centre = {1800, 1200}, radial.radius = 500;
    const Drawn d = Draw({Item(PathBuilder().box(0, 0, 1800, 2400), linear),
                          Item(PathBuilder().box(1800, 0, 3600, 2400), radial)});
    // The offset at a point of the page, from the gradient's own space.
    const double r = 30 * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    auto own = [&](double x, double y) {  // the inverse of the space: turn back, then shrink
        const double dx = x - 1800, dy = y - 1200;
        return PathPoint{1800 + (c * dx + s * dy) / 2, 1200 + (-s * dx + c * dy) / 0.5};
    };
    struct Probe {
        int x, y;  // a pixel
    };
#if VSWPG_HAVE_CAIRO
    for (const Probe p : {Probe{10, 10}, Probe{70, 100}, Probe{100, 60}, Probe{130, 180}, Probe{40, 150}}) {
        const PathPoint u = Units(p.x + 0.5, p.y + 0.5), g = own(u.x, u.y);
        EXPECT_TRUE(Near(d.png.at(p.x, p.y), Grey((g.x - 1500) / 600), 3)) << "linear at " << p.x << ", " << p.y;
    }
    for (const Probe p : {Probe{150, 95}, Probe{180, 80}, Probe{160, 120}, Probe{220, 60}, Probe{280, 180}}) {
        const PathPoint u = Units(p.x + 0.5, p.y + 0.5), g = own(u.x, u.y);
        EXPECT_TRUE(Near(d.png.at(p.x, p.y), Grey(std::hypot(g.x - 1800, g.y - 1200) / 500), 3))
            << "radial at " << p.x << ", " << p.y;
    }
#endif
    // SVG: in user space, the radial one under its matrix; PDF: axial and radial shadings, padded.
    EXPECT_NE(d.svg.find("<linearGradient id=\"gradient1\" gradientUnits=\"userSpaceOnUse\""), std::string::npos) << d.svg;
    EXPECT_NE(d.svg.find("<radialGradient id=\"gradient2\" gradientUnits=\"userSpaceOnUse\" cx=\"0\" cy=\"0\""),
              std::string::npos);
    EXPECT_NE(d.svg.find("gradientTransform=\"matrix("), std::string::npos);
    EXPECT_NE(d.svg.find("fill=\"url(#gradient2)\""), std::string::npos);
    EXPECT_NE(d.pdf.find("/ShadingType 2 "), std::string::npos);
    EXPECT_NE(d.pdf.find("/ShadingType 3 "), std::string::npos);
    EXPECT_EQ(Count(d.pdf, "/Extend [true true]"), 2u);
    EXPECT_NE(d.pdf.find("/Shading << /Sh0 "), std::string::npos) << "named in the resources";
    EXPECT_NE(d.pdf.find("W* n\n/Sh0 sh\nQ"), std::string::npos) << "painted inside the path's clip";
    EXPECT_NE(d.pdf.find(" cm\n/Sh1 sh\nQ"), std::string::npos) << "the radial one under its space";
}

TEST_F(ShapeWriters, GradientStopsStepAndPad) {
    // Stops from 0.25 to 0.75 with a sharp step at 0.5, along the frame's width.
    Paint p;
    p.kind = PaintKind::Linear;
    p.stops = {{0.25, kRed}, {0.5, kRed}, {0.5, kBlue}, {0.75, kBlue}};
    p.from = {0, 0}, p.to = {3600, 0};
    const Drawn d = Draw({Item(PathBuilder().box(0, 0, 3600, 2400), p)});
#if VSWPG_HAVE_CAIRO
    EXPECT_EQ(d.at({10, 96}), kRedPixel) << "padded before the first stop";
    EXPECT_EQ(d.at({140, 96}), kRedPixel);
    EXPECT_EQ(d.at({147, 96}), kBluePixel) << "the step";
    EXPECT_EQ(d.at({280, 96}), kBluePixel) << "padded after the last stop";
#endif
    // The PDF's function: a colour, a blend of equal colours, a step, and a colour again.
    EXPECT_NE(d.pdf.find("/FunctionType 3 /Domain [0 1] /Functions ["), std::string::npos) << d.pdf;
    EXPECT_NE(d.pdf.find("/Bounds [0.25 0.5 0.75]"), std::string::npos);
}

TEST_F(ShapeWriters, DashesCarryTheirCaps) {
    // Lines 100 units (8 pixels) wide along row 96, dashes of 20 pixels on and off from x 32: the
    // first gap runs from 52 to 72. A square cap reaches 4 pixels into it, a round one as far on the
    // line's middle, not at its edge.
    const LineCap caps[] = {LineCap::Butt, LineCap::Square, LineCap::Round};
    struct Probe {
        PathPoint at;
        bool inked[3];  // by butt, square and round caps
    };
    const Probe probes[] = {
        {{40, 96}, {true, true, true}},      // on a dash
        {{53, 96}, {false, true, true}},     // in the gap, within the cap's reach
        {{55, 92}, {false, true, false}},    // the cap's corner
        {{58, 96}, {false, false, false}},   // beyond the cap
    };
    for (int i = 0; i < 3; ++i) {
        Stroke s = wpgtest::SolidStroke(kBlue, 100, caps[i]);
        s.dashes = {250, 250};
        const Drawn d = Draw({Item(PathBuilder().move(400, 1200).line(3200, 1200), {}, s)});
#if VSWPG_HAVE_CAIRO
        for (const Probe &p : probes)
            EXPECT_EQ(d.at(p.at), p.inked[i] ? kBluePixel : kWhitePixel) << "cap " << i << " at " << p.at.x << ", " << p.at.y;
#endif
        EXPECT_NE(d.svg.find("stroke-dasharray=\"20 20\""), std::string::npos) << d.svg;
        EXPECT_NE(d.pdf.find("8 w\n[20 20] 0 d\n"), std::string::npos) << d.pdf;
        const char *svgCap[] = {"", " stroke-linecap=\"square\"", " stroke-linecap=\"round\""};
        EXPECT_NE(d.svg.find(svgCap[i]), std::string::npos);
        const char *pdfCap[] = {"0 J ", "2 J ", "1 J "};
        EXPECT_NE(d.pdf.find(pdfCap[i]), std::string::npos);
    }
}

TEST_F(ShapeWriters, JoinsMitreRoundAndBevel) {
    // A line 16 pixels wide along row 160 to (144, 160), turning up there: the outer corner is to
    // the lower right. A mitre fills it square, a round join up to 8 pixels from the turn, a
    // bevel up to its chord.
    const LineJoin joins[] = {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
    const bool nearCorner[] = {true, true, false}, atCorner[] = {true, false, false};
    for (int i = 0; i < 3; ++i) {
        PathBuilder turn;
        turn.move(400, 400).line(1800, 400).line(1800, 1800);
        // A turn too sharp for the mitre limit: bevelled whatever the join.
        PathBuilder sharp;
        sharp.move(2000, 1000).line(3400, 1100).line(2000, 1200);
        const Drawn d = Draw({Item(turn, {}, wpgtest::SolidStroke(kBlue, 200, LineCap::Butt, joins[i])),
                              Item(sharp, {}, wpgtest::SolidStroke(kRed, 60, LineCap::Butt, joins[i]))});
#if VSWPG_HAVE_CAIRO
        EXPECT_EQ(d.at({148, 164}), nearCorner[i] ? kBluePixel : kWhitePixel) << "join " << i;
        EXPECT_EQ(d.at({151, 167}), atCorner[i] ? kBluePixel : kWhitePixel) << "join " << i;
        EXPECT_EQ(d.at({276, 104}), kWhitePixel) << "join " << i << ": a mitre 14 widths long is cut";
#endif
        const char *svgJoin[] = {"", " stroke-linejoin=\"round\"", " stroke-linejoin=\"bevel\""};
        EXPECT_NE(d.svg.find(svgJoin[i]), std::string::npos) << d.svg;
        EXPECT_EQ(Count(d.svg, "stroke-linejoin"), i == 0 ? 0u : 2u) << "SVG's default is the mitre";
        const char *pdfJoin[] = {"0 j\n", "1 j\n", "2 j\n"};
        EXPECT_EQ(Count(d.pdf, pdfJoin[i]), 2u) << d.pdf;
    }
}

TEST_F(ShapeWriters, TheThinnestLineIsOnePixel) {
    // Lines along the rows at 95.76 pixels: a width of 0 or of 5 units (0.4 pixels) is one pixel
    // on row 95; 20 units (1.6 pixels) are two, on the pixel edge at 96: rows 95 and 96.
    struct Case {
        double width;
        std::vector<int> rows;
    };
    for (const Case &c : {Case{0, {95}}, Case{5, {95}}, Case{20, {95, 96}}}) {
        const Drawn d = Draw({Item(PathBuilder().move(400, 1203).line(3200, 1203), {}, wpgtest::SolidStroke(kBlack, c.width))});
#if VSWPG_HAVE_CAIRO
        for (int y = 93; y < 99; ++y) {
            const bool inked = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
            EXPECT_EQ(d.at({100, static_cast<double>(y)}), inked ? kBlackPixel : kWhitePixel) << c.width << " at row " << y;
        }
#endif
        const std::string width = std::to_string(c.rows.size());
        // One pixel is said just past one in SVG, which Chromium would draw as a hairline.
        const std::string svgWidth = c.rows.size() == 1 ? "1.01" : width;
        EXPECT_NE(d.svg.find("stroke-width=\"" + svgWidth + "\""), std::string::npos) << d.svg;
        EXPECT_NE(d.pdf.find("\n" + width + " w\n"), std::string::npos);
    }
}

Rgb Quarter(int x, int y) {
    static constexpr Rgb kQuarters[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 0}}};
    return kQuarters[y][x];
}

TEST(SkewedBitmaps, TurnedMirroredAndShearedInEveryWriter) {
    // 2 x 2 pixels (red, green over blue, yellow), each 10 output pixels a side.
    const auto grid = wpgtest::BlockBitmap(2, 2, Quarter);
    const PathPoint corner = Units(20, 80);  // picture units of the pixel corner (20, 80)
    auto at = [&](double dx, double dy) { return PathPoint{corner.x + dx * kUnit, corner.y - dy * kUnit}; };
    struct Case {
        const char *what;
        PathPoint topLeft, topRight, bottomLeft;
        uint32_t quarters[2][2];  // the colours of the box's quarters: upper left, upper right; lower
    };
    constexpr uint32_t r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF, y = 0xFFFFFF00;
    const Case cases[] = {
        {"upright", at(0, 0), at(20, 0), at(0, 20), {{r, g}, {b, y}}},
        {"a quarter turn counter-clockwise", at(0, 20), at(0, 0), at(20, 20), {{g, y}, {r, b}}},
        {"mirrored", at(20, 0), at(0, 0), at(20, 20), {{g, r}, {y, b}}},
        {"upside down", at(0, 20), at(20, 20), at(0, 0), {{b, y}, {r, g}}},
    };
    for (const Case &c : cases) {
        const Drawn d = Draw({Bitmap(wpgtest::SkewedBitmap(grid, c.topLeft, c.topRight, c.bottomLeft))});
        EXPECT_NE(d.svg.find("clip-path=\"url(#clip1)\""), std::string::npos) << c.what << d.svg;
        EXPECT_NE(d.svg.find("<image x=\"20\" y=\"80\" width=\"20\" height=\"20\""), std::string::npos) << c.what;
        if (!CairoAvailable()) continue;
        EXPECT_NE(d.pdf.find("20 80 19.98 19.98 re\nW n\n"), std::string::npos) << c.what << ": clipped to the run";
        // The PDF's image: the box's 20 x 20 pixels as the PNG has them, each twice across and down.
        const size_t image = d.pdf.find("BI /W 40 /H 40 /CS /RGB /BPC 8 /I false ID ");
        ASSERT_NE(image, std::string::npos) << c.what;
        const std::string_view rgb = std::string_view(d.pdf).substr(d.pdf.find("ID ", image) + 3, 40 * 40 * 3);
        ASSERT_EQ(rgb.size(), 40u * 40 * 3);
#if VSWPG_HAVE_CAIRO
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_EQ(d.png.at(25 + 10 * j, 85 + 10 * i), c.quarters[i][j]) << c.what;
        for (int v = 0; v < 40; ++v)
            for (int u = 0; u < 40; ++u) {
                const auto *px = reinterpret_cast<const uint8_t *>(rgb.data()) + 3 * (40 * v + u);
                const uint32_t colour = 0xFF000000u | uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2];
                ASSERT_EQ(colour, d.png.at(20 + u / 2, 80 + v / 2)) << c.what << " at " << u << "," << v;
            }
        EXPECT_EQ(d.png.at(19, 85), kWhitePixel) << c.what;
        EXPECT_EQ(d.png.at(40, 99), kWhitePixel) << c.what;
#endif
    }
#if VSWPG_HAVE_CAIRO
    // Sheared: each row of the grid 10 pixels further right, the second row's first pixel in the
    // first one's column 10 to 20; cut short: the row that never came is not drawn.
    Drawn d = Draw({Bitmap(wpgtest::SkewedBitmap(grid, at(0, 0), at(20, 0), at(10, 20)))});
    EXPECT_EQ(d.png.at(21, 81), r);
    EXPECT_EQ(d.png.at(31, 81), g);
    EXPECT_EQ(d.png.at(21, 99), kWhitePixel) << "left of the sheared edge";
    EXPECT_EQ(d.png.at(32, 98), b);
    EXPECT_EQ(d.png.at(48, 98), y);
    d = Draw({Bitmap(wpgtest::SkewedBitmap(wpgtest::BlockBitmap(2, 2, Quarter, 1), at(0, 20), at(0, 0), at(20, 20)))});
    EXPECT_EQ(d.png.at(25, 85), g);
    EXPECT_EQ(d.png.at(35, 85), kWhitePixel) << "the second row never came";
    EXPECT_NE(d.pdf.find("\n20 80 9.98 19.98 re\nW n\n"), std::string::npos) << "clipped to the row that came";
#endif
}

TEST_F(ShapeWriters, HostileShapesEndInBoundedWork) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A point that is no number draws nothing; points beyond any output are brought in; a space
    // that maps a gradient onto a line is its last colour; a pattern of dashes finer than a pixel
    // is solid.
    Paint flat;
    flat.kind = PaintKind::Radial;
    flat.stops = {{0, kBlack}, {1, kRed}};
    flat.radius = 100;
    flat.space = {0, 0, 0, 0, 0, 0};
    Stroke fine = wpgtest::SolidStroke(kBlue, 100);
    fine.dashes = {1e-9, 1e-9};
    Drawn d = Draw({Item(PathBuilder().move(0, 0).line(nan, 10).line(100, 100).close(), wpgtest::SolidPaint(kBlack)),
                    Item(PathBuilder().move(-1e300, 1200).line(1e300, 1200).line(1e300, 2400).line(-1e300, 2400).close(), flat),
                    Item(PathBuilder().move(400, 600).line(3200, 600), {}, fine)});
    EXPECT_EQ(Count(d.svg, "<path"), 2u) << d.svg;
    EXPECT_EQ(d.svg.find("stroke-dasharray"), std::string::npos);
#if VSWPG_HAVE_CAIRO
    EXPECT_EQ(d.at({100, 40}), kRedPixel);
    EXPECT_EQ(d.at({100, 144}), kBluePixel) << "solid";
    EXPECT_EQ(d.at({10, 190}), kWhitePixel);
#endif

    // Many segments crossing each other, filled; and a long zigzag dashed every two pixels: the
    // PNG says at once that it is too complex, before drawing; SVG and PDF keep them.
    PathBuilder crossing;
    crossing.move(0, 0);
    for (int64_t i = 0; i < 200000; ++i) crossing.line(static_cast<double>(i * 7919 % 3600), static_cast<double>(i * 104729 % 2400));
    PathBuilder zigzag;
    zigzag.move(0, 0);
    for (int i = 0; i < 100000; ++i) zigzag.line(i % 2 ? 3600 : 0, i % 2 ? 2400 : 0);
    Stroke dashed = wpgtest::SolidStroke(kBlue, 40, LineCap::Round);
    dashed.dashes = {12.5, 12.5};
    for (const SceneItem &item : {Item(crossing, wpgtest::SolidPaint(kRed)), Item(zigzag, {}, dashed)}) {
        d = Draw({item});
        EXPECT_NE(d.svg.find("<path"), std::string::npos);
        EXPECT_NE(d.pdf.find("%%EOF"), std::string::npos);
#if VSWPG_HAVE_CAIRO
        EXPECT_NE(d.pngError.find("too complex to draw as a PNG"), std::string::npos) << d.pngError;
#endif
    }
    // The same dashes on a line far outside the raster cost little: drawn.
    PathBuilder away;
    away.move(-1e7, -1e7).line(-1e7, 1e7);
    d = Draw({Item(away, {}, dashed), Item(PathBuilder().box(0, 0, 100, 100), wpgtest::SolidPaint(kRed))});
    EXPECT_EQ(d.pngError, "");
}

TEST(ShapeSinks, TheConvertersWrapperPassesThemOn) {
    // Convert gives the interpreter a vector picture's writer inside the bitmap pictures' sink.
    vswpgconv::StringSink out;
    std::ostringstream svg;
    vswpgconv::BitmapPictureSink sink(std::make_unique<vswpgconv::SvgBitmap>(out), NewSvgSink({}, svg), 1, 0, out);
    const wpgtest::Scene scene{"wrapped", {Item(PathBuilder().box(100, 100, 500, 500), wpgtest::SolidPaint(kRed))}};
    ASSERT_TRUE(wpgtest::DrawScene(scene, sink)) << sink.error();
    EXPECT_NE(svg.str().find("<path d=\"M8,184L40,184L40,152L8,152Z\" fill=\"#ff0000\""), std::string::npos) << svg.str();
}

TEST(ShapeWork, GrowsWithWhatTheRasteriserWalks) {
    const RasterSize size{288, 192};
    const PixelFrame frame = FrameOf(wpgtest::SceneFrame().vector, 288, 192);
    auto work = [&](const PathBuilder &path, Paint fill, Stroke stroke = {}) {
        Shape s;
        s.outline = path.outline();
        s.fill = std::move(fill);
        s.stroke = std::move(stroke);
        return ShapeWork(ShapePixels(s, frame), size);
    };
    const PathBuilder box = PathBuilder().box(400, 400, 3200, 2000);
    Paint radial;
    radial.kind = PaintKind::Radial;
    radial.stops = {{0, kBlack}, {1, kRed}};
    radial.radius = 500;
    const double solid = work(box, wpgtest::SolidPaint(kRed));
    EXPECT_GT(work(box, radial), 10 * solid) << "a gradient's pixels cost more";
    Stroke dashed = wpgtest::SolidStroke(kBlue, 24);
    const double stroked = work(box, {}, dashed);
    dashed.dashes = {25, 25};
    EXPECT_GT(work(box, {}, dashed), 10 * stroked) << "every dash counts";
    PathBuilder far;
    far.move(-1e6, 100).line(-1e6, 2300);
    EXPECT_LT(work(far, {}, dashed), work(PathBuilder().move(100, 100).line(100, 2300), {}, dashed))
        << "dashes outside the raster cost little";
}

}  // namespace
