/*
 * Builds the named scenes that exercise drawing: fill rules, curves, gradients, dashes, joins,
 * thin lines and placed bitmaps. Small helpers make paths, paints, strokes and bitmaps; one
 * function for each scene puts them together as a list of items, each a shape or a bitmap. Scenes
 * builds the whole list once and keeps it, FindScene looks a scene up by name, and DrawScene plays
 * one into a PictureSink as Begin, the items in order, then End.
 */
#include "shape_scenes.h"

#include <cmath>
#include <numbers>

namespace wpgtest {

using namespace vswpgconv;

// Each step appends one segment and returns the builder, so calls can be chained. A segment has
// room for three points; a move or a line uses the first and leaves the others at zero.
PathBuilder &PathBuilder::move(double x, double y) {
    outline_.segments.push_back({SegmentKind::Move, {{x, y}, {}, {}}});
    return *this;
}
PathBuilder &PathBuilder::line(double x, double y) {
    outline_.segments.push_back({SegmentKind::Line, {{x, y}, {}, {}}});
    return *this;
}
// The points are stored in drawing order: the two control points, then the end point. The start is
// wherever the previous segment ended.
PathBuilder &PathBuilder::cubic(double x1, double y1, double x2, double y2, double x, double y) {
    outline_.segments.push_back({SegmentKind::Cubic, {{x1, y1}, {x2, y2}, {x, y}}});
    return *this;
}
PathBuilder &PathBuilder::close() {
    outline_.segments.push_back({SegmentKind::Close, {}});
    return *this;
}
// The direction matters to the non-zero rule, where a box inside another is a hole only if the two
// turn opposite ways. With y growing upwards, going up the left side first is clockwise.
PathBuilder &PathBuilder::box(double x0, double y0, double x1, double y1, bool clockwise) {
    move(x0, y0);
    if (clockwise)
        line(x0, y1).line(x1, y1).line(x1, y0);
    else
        line(x1, y0).line(x1, y1).line(x0, y1);
    return close();
}
// Four cubics, counter-clockwise from the rightmost point. For r 480 the control points lie about
// 265 units along the tangents.
PathBuilder &PathBuilder::circle(double cx, double cy, double r) {
    const double k = 0.5522847498 * r;  // the control distance of a quarter circle
    move(cx + r, cy);
    cubic(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    cubic(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    cubic(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    cubic(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    return close();
}

Stroke SolidStroke(Rgb color, double width, LineCap cap, LineJoin join) {
    Stroke s;
    s.visible = true;
    s.color = color;
    s.width = width;
    s.cap = cap;
    s.join = join;
    return s;
}

Paint SolidPaint(Rgb color) {
    Paint p;
    p.kind = PaintKind::Solid;
    p.color = color;
    return p;
}

// Read from right to left: move the centre to the origin, scale, turn, move back. The centre
// therefore stays where it is, and the scaling runs along the turned axes. Swapping the scale and
// the turn would shear the space whenever sx and sy differ.
Affine TurnAndScale(double cx, double cy, double degrees, double sx, double sy) {
    const double r = degrees * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
    const Affine there{1, 0, 0, 1, cx, cy}, back{1, 0, 0, 1, -cx, -cy};
    return there.After(Affine{c, s, -s, c, 0, 0}).After(Affine{sx, 0, 0, sy, 0, 0}).After(back);
}

// Makes a 24-bit bitmap with unpadded rows, three bytes a pixel, asking colour for each one. The
// header keeps the full height even when fewer rows arrived: 8 x 6 pixels with 4 rows arrived
// gives 24 bytes a line and 96 bytes of lines, under a header that still says 6.
std::shared_ptr<const BitmapPicture> BlockBitmap(uint16_t width, uint16_t height, Rgb (*colour)(int x, int y),
                                                 uint32_t arrived) {
    auto b = std::make_shared<BitmapPicture>();
    b->header.width = b->header.width2 = width;
    b->header.height = height;
    b->header.bitsPerPixel = 24;
    b->bytesPerLine = uint32_t{width} * 3;
    // More rows than the height are cut to the height, so lines never holds rows the header does
    // not count.
    b->linesReceived = std::min<uint32_t>(arrived, height);
    for (uint32_t y = 0; y < b->linesReceived; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, static_cast<int>(y));
            b->lines.insert(b->lines.end(), {c.r, c.g, c.b});
        }
    return b;
}

// Places a bitmap by three corners of a parallelogram; turning, mirroring and shearing all come
// from where those corners lie.
PlacedBitmap SkewedBitmap(std::shared_ptr<const BitmapPicture> bitmap, PathPoint topLeft, PathPoint topRight,
                          PathPoint bottomLeft) {
    PlacedBitmap p;
    p.bitmap = std::move(bitmap);
    p.skewed = true;
    p.topLeft = topLeft, p.topRight = topRight, p.bottomLeft = bottomLeft;
    // The fourth corner follows from the other three. For corners (150, 1200), (950, 1200) and
    // (450, 300) it is (1250, 300), so the box around the bitmap runs from 150 to 1250 across and
    // from 300 to 1200 up. Without it the box would end at 950.
    const PathPoint last = {topRight.x + bottomLeft.x - topLeft.x, topRight.y + bottomLeft.y - topLeft.y};
    p.left = std::min({topLeft.x, topRight.x, bottomLeft.x, last.x});
    p.right = std::max({topLeft.x, topRight.x, bottomLeft.x, last.x});
    p.bottom = std::min({topLeft.y, topRight.y, bottomLeft.y, last.y});
    p.top = std::max({topLeft.y, topRight.y, bottomLeft.y, last.y});
    return p;
}

// The frame for every scene: 3600 by 2400 units with the origin at the bottom left and y growing
// upwards. The coordinates in the scenes are in these units, so a change here moves or cuts them
// all.
Picture SceneFrame() {
    Picture p;
    p.kind = PictureKind::Vector;
    WpgVectorHeader &h = p.vector.header;
    h.size = 20;
    h.left = 0, h.bottom = 0, h.right = 3600, h.top = 2400;
    h.unitsX = h.unitsY = 1200;
    h.flags = VW_VECTOR_FLAGS_BASE | VW_VECTOR_FLAG_RGB;
    h.background = 0xFFFFFF;
    return p;
}

namespace {

constexpr Rgb kRed{220, 40, 40}, kGreen{30, 150, 60}, kBlue{40, 70, 200}, kYellow{240, 200, 40}, kBlack{0, 0, 0},
    kOrange{240, 130, 20}, kPurple{130, 50, 160};

SceneItem Filled(const PathBuilder &path, Paint fill, FillRule rule = FillRule::EvenOdd, Stroke stroke = {}) {
    SceneItem item;
    item.shape.outline = path.outline();
    item.shape.fill = std::move(fill);
    item.shape.rule = rule;
    item.shape.stroke = std::move(stroke);
    return item;
}

SceneItem Stroked(const PathBuilder &path, Stroke stroke) { return Filled(path, Paint{}, FillRule::EvenOdd, std::move(stroke)); }

// Sets what both kinds of gradient share. The caller must still give from and to for a linear one,
// or centre and radius for a radial one.
Paint Gradient(PaintKind kind, std::vector<GradientStop> stops, Affine space) {
    Paint p;
    p.kind = kind;
    p.stops = std::move(stops);
    p.space = space;
    return p;
}

// Holes by either rule: a box in a box turning the same way, and the other way.
std::vector<SceneItem> FillRules() {
    std::vector<SceneItem> items;
    const double x[] = {200, 1350, 2500};
    const struct {
        FillRule rule;
        bool reversed;
        Rgb color;
    } kinds[] = {{FillRule::EvenOdd, false, kRed}, {FillRule::NonZero, false, kBlue}, {FillRule::NonZero, true, kGreen}};
    for (int i = 0; i < 3; ++i) {
        PathBuilder p;
        // Inside the inner box the first picture has two outlines around each point, an even
        // count, so it is a hole. The second counts 1 + 1 = 2, not zero, so it is filled. The
        // third counts 1 - 1 = 0, a hole again.
        p.box(x[i], 1300, x[i] + 900, 2200).box(x[i] + 250, 1550, x[i] + 650, 1950, kinds[i].reversed);
        items.push_back(Filled(p, SolidPaint(kinds[i].color), kinds[i].rule));
    }
    // A five-pointed star crossing itself: a hole in its middle by the even-odd rule only.
    for (int i = 0; i < 2; ++i) {
        PathBuilder star;
        const double cx = 900 + i * 1800, cy = 620, r = 520;
        for (int k = 0; k < 5; ++k) {
            // Steps of 144 degrees, two fifths of a turn, join every second point: 90, 234, 18,
            // 162 and 306 degrees. The path goes round the centre twice, which is why the two
            // rules differ there.
            const double a = (90 + k * 144) * std::numbers::pi / 180;
            k == 0 ? star.move(cx + r * std::cos(a), cy + r * std::sin(a)) : star.line(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        star.close();
        items.push_back(Filled(star, SolidPaint(i == 0 ? kPurple : kOrange), i == 0 ? FillRule::EvenOdd : FillRule::NonZero,
                               SolidStroke(kBlack, 0)));
    }
    return items;
}

std::vector<SceneItem> Curves() {
    std::vector<SceneItem> items;
    PathBuilder blob;
    // The last cubic ends on the starting point, so close adds no visible edge but makes the
    // corner there a join rather than two caps. The outline arrives heading down and left and
    // leaves heading up, so the round join shows.
    blob.move(300, 1300).cubic(100, 2300, 1300, 2400, 1300, 1700).cubic(1300, 1100, 700, 1500, 300, 1300).close();
    items.push_back(Filled(blob, SolidPaint(kYellow), FillRule::EvenOdd, SolidStroke(kBlue, 40, LineCap::Butt, LineJoin::Round)));
    PathBuilder s;
    // The two cubics do not meet quite smoothly: the first arrives along (100, 2000) and the
    // second leaves along (50, 200), a slight corner within a wide stroke.
    s.move(1600, 1300).cubic(1600, 2600, 2300, 100, 2400, 2100).cubic(2450, 2300, 3300, 2300, 3300, 1300);
    items.push_back(Stroked(s, SolidStroke(kRed, 75)));
    PathBuilder ring;
    // Both circles turn the same way, so the hole depends on the even-odd rule that Filled uses by
    // default; the non-zero rule would fill it.
    ring.circle(900, 600, 480).circle(900, 600, 260);
    items.push_back(Filled(ring, SolidPaint(kGreen)));
    PathBuilder open;
    // The second control point lies below the frame, at y -200, while the curve itself stays
    // inside. Bounds taken from control points come out larger than the curve.
    open.move(1700, 200).cubic(2200, 1200, 2700, -200, 3300, 900);
    items.push_back(Stroked(open, SolidStroke(kBlack, 0)));
    return items;
}

// A linear and a radial gradient, each in a space turned and scaled unequally; a linear one
// whose stops leave its ends padded and meet in a sharp step; a radial one outlined.
std::vector<SceneItem> Gradients() {
    std::vector<SceneItem> items;
    const std::vector<GradientStop> three = {{0, kRed}, {0.5, kYellow}, {1, kBlue}};
    // The axis is 500 units long in its own space and the space is doubled along it, so on the
    // picture the colours spread over 1000 units, at 30 degrees.
    Paint linear = Gradient(PaintKind::Linear, three, TurnAndScale(900, 1750, 30, 2, 0.5));
    linear.from = {650, 1750}, linear.to = {1150, 1750};
    PathBuilder left;
    left.box(200, 1300, 1600, 2200);
    items.push_back(Filled(left, linear));
    Paint radial = Gradient(PaintKind::Radial, three, TurnAndScale(2600, 1750, 45, 1.6, 0.6));
    // A radius of 500 scaled by 1.6 and 0.6 gives an ellipse with half axes of 800 and 300 units.
    radial.centre = {2600, 1750}, radial.radius = 500;
    PathBuilder right;
    right.box(1900, 1300, 3400, 2200);
    items.push_back(Filled(right, radial));
    // On an axis from 200 to 1600 the stops fall at 620, 900, 900 and 1180. Left of 620 the box is
    // plain green, right of 1180 plain orange, and at 900 yellow changes to purple with no blend.
    // The order of the two stops at 0.5 decides which colour is on which side.
    Paint padded = Gradient(PaintKind::Linear, {{0.3, kGreen}, {0.5, kYellow}, {0.5, kPurple}, {0.7, kOrange}}, {});
    padded.from = {200, 0}, padded.to = {1600, 0};
    PathBuilder low;
    low.box(200, 200, 1600, 1000);
    items.push_back(Filled(low, padded));
    // The gradient's ellipse has half axes of 700 and 350 while the circle has radius 420, so the
    // last colour is reached inside the circle only along the short axis.
    Paint ring = Gradient(PaintKind::Radial, {{0, kYellow}, {1, kGreen}}, TurnAndScale(2600, 600, -20, 1, 0.5));
    ring.centre = {2600, 600}, ring.radius = 700;
    PathBuilder round;
    round.circle(2600, 600, 420);
    items.push_back(Filled(round, ring, FillRule::NonZero, SolidStroke(kBlack, 36)));
    return items;
}

// Dashes with each cap, straight and slanted, on wide and thin strokes; an odd count of lengths.
std::vector<SceneItem> Dashes() {
    std::vector<SceneItem> items;
    const LineCap caps[] = {LineCap::Butt, LineCap::Round, LineCap::Square};
    for (int i = 0; i < 3; ++i) {
        const double y = 2100 - i * 420;
        Stroke s = SolidStroke(i == 1 ? kBlue : kRed, 100, caps[i]);
        // Round and square caps add half the width, 50 units, to both ends of a dash, so the gap
        // of 200 shows as 100; with butt caps it shows in full.
        s.dashes = {250, 200};
        items.push_back(Stroked(PathBuilder().move(250, y).line(3350, y), s));
        s.width = 40;
        // The item above has its own copy of the stroke, so s can be changed and used again for
        // the slanted line.
        s.dashes = {100, 150, 20, 150};
        items.push_back(Stroked(PathBuilder().move(250, y - 250).line(3350, y - 120), s));
    }
    Stroke thin = SolidStroke(kBlack, 0);
    thin.dashes = {90};  // odd: on 90, off 90
    // The first leg is 3100 units long and the pattern repeats every 180. The dash that starts at
    // 3060 has 50 units left at the corner and bends round it, so a dash has to carry on from one
    // segment to the next.
    items.push_back(Stroked(PathBuilder().move(250, 500).line(3350, 500).line(3350, 200), thin));
    Stroke dotted = SolidStroke(kGreen, 60, LineCap::Round);
    // A dash of length 0 has only its caps: round ones make dots 60 units wide, 150 apart. Butt
    // caps would draw nothing.
    dotted.dashes = {0, 150};
    items.push_back(Stroked(PathBuilder().move(300, 250).line(3000, 250), dotted));
    return items;
}

// Dashed and dotted hairlines along rows and columns, in picture units that are no whole number
// of pixels: a box, an open path around three sides and single lines.
std::vector<SceneItem> DottedLines() {
    std::vector<SceneItem> items;
    // The patterns repeat after 170, 39 and 183 units. The outline of a box is 2610 units, no
    // whole multiple of any of them, so each pattern is cut off where the box closes.
    const std::vector<std::vector<double>> patterns = {{100, 70}, {13, 26}, {90, 40, 13, 40}};
    for (size_t i = 0; i < patterns.size(); ++i) {
        const double at = 300 + 700 * static_cast<double>(i);
        Stroke s = SolidStroke(kBlack, 0);
        s.dashes = patterns[i];
        items.push_back(Stroked(PathBuilder().box(at, 1400, at + 555, 2150), s));
        items.push_back(Stroked(PathBuilder().move(at, 250).line(at, 1150).line(at + 555, 1150).line(at + 555, 250), s));
        items.push_back(Stroked(PathBuilder().move(2450, 2150 - 150 * static_cast<double>(i)).line(3400, 2150 - 150 * static_cast<double>(i)), s));
        items.push_back(Stroked(PathBuilder().move(2500 + 300 * static_cast<double>(i), 250).line(2500 + 300 * static_cast<double>(i), 1600), s));
    }
    return items;
}

// Dashed strokes far wider than what they outline: a small circle, a box and a sharp open turn,
// with each cap and join.
std::vector<SceneItem> WideDashes() {
    std::vector<SceneItem> items;
    const LineCap caps[] = {LineCap::Butt, LineCap::Round, LineCap::Square};
    const LineJoin joins[] = {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
    const Rgb colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        const double x = 600 + 1150 * i;
        Stroke s = SolidStroke(colours[i], 400, caps[i]);
        s.join = joins[i];
        // The circle is about 628 units round, shorter than one dash of 900, so it is drawn whole.
        // The box is 1200 units round and has one dash and a gap of 300. With a stroke of 400 on a
        // radius of 100, the inner edge of the stroke passes beyond the centre.
        s.dashes = {900, 500};
        PathBuilder circle;
        circle.move(x + 100, 1800).cubic(x + 100, 1855, x + 55, 1900, x, 1900).cubic(x - 55, 1900, x - 100, 1855, x - 100, 1800)
            .cubic(x - 100, 1745, x - 55, 1700, x, 1700).cubic(x + 55, 1700, x + 100, 1745, x + 100, 1800).close();
        items.push_back(Stroked(circle, s));
        items.push_back(Filled(PathBuilder().box(x - 150, 950, x + 150, 1250), SolidPaint(kYellow), FillRule::EvenOdd, s));
        // The two legs are about 502 and 474 units long, so the first dash of 600 goes round the
        // sharp turn, and after the gap a short dash of about 77 is left at the end.
        s.dashes = {600, 300};
        items.push_back(Stroked(PathBuilder().move(x - 250, 250).line(x + 250, 300).line(x - 200, 450), s));
    }
    return items;
}

// A zigzag with each join, a turn too sharp for a mitre (bevelled beyond the limit), and a closed box.
std::vector<SceneItem> Joins() {
    std::vector<SceneItem> items;
    const LineJoin joins[] = {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
    const Rgb colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        const double x = 250 + i * 1150;
        PathBuilder zig;
        // The first two turns have an angle of about 37 degrees, whose mitre is about 3.2 widths
        // long, a quarter of that in the sharp turn below.
        zig.move(x, 1400).line(x + 250, 2150).line(x + 500, 1400).line(x + 750, 2150).line(x + 950, 1700);
        items.push_back(Stroked(zig, SolidStroke(colours[i], 110, LineCap::Butt, joins[i])));
        PathBuilder sharp;
        sharp.move(x, 330).line(x + 900, 400).line(x, 470);  // a mitre 13 widths long: beyond the limit
        items.push_back(Stroked(sharp, SolidStroke(colours[i], 60, LineCap::Butt, joins[i])));
        PathBuilder closed;
        // A closed path has a join at all four corners, the starting one included, so the butt cap
        // given here is not seen.
        closed.box(x + 200, 900, x + 800, 1150);
        items.push_back(Stroked(closed, SolidStroke(kBlack, 70, LineCap::Butt, joins[i])));
    }
    return items;
}

// The thinnest lines: straight along rows and columns (on pixel centres), slanted, curved and
// closed; and strokes of widths that round to one and two pixels.
std::vector<SceneItem> ThinLines() {
    std::vector<SceneItem> items;
    items.push_back(Stroked(PathBuilder().move(200, 2200).line(3400, 2200), SolidStroke(kBlack, 0)));
    items.push_back(Stroked(PathBuilder().move(200, 2000).line(3400, 1700), SolidStroke(kRed, 0)));
    items.push_back(Stroked(PathBuilder().box(300, 1000, 1300, 1500), SolidStroke(kBlue, 0)));
    items.push_back(Stroked(PathBuilder().box(1600, 1000, 2200, 1500), SolidStroke(kBlue, 5)));
    items.push_back(Stroked(PathBuilder().box(2500, 1000, 3300, 1500), SolidStroke(kBlue, 20)));
    items.push_back(Stroked(PathBuilder().move(200, 200).cubic(1200, 1200, 2200, -400, 3400, 800), SolidStroke(kGreen, 0)));
    // Eight equal lines at equal steps of 120 units: uneven rounding to pixels would show as
    // unequal gaps or weights.
    for (int i = 0; i < 8; ++i)
        items.push_back(Stroked(PathBuilder().move(300 + i * 120, 300).line(300 + i * 120, 800), SolidStroke(kBlack, 0)));
    return items;
}

// Colours blocks of 2 x 2 pixels. The step of 3 per block row comes back to 0 after two rows (6 %
// 6), so in a bitmap of 8 x 6 the third band repeats the first, and turning it upside down would
// not show. The one pixel at (0, 0), dark through the added 4 where its block is red, marks the
// corner where the data starts.
Rgb Blocks(int x, int y) {
    static constexpr Rgb kColours[] = {{200, 30, 30}, {30, 160, 60}, {40, 60, 210}, {250, 210, 40}, {20, 20, 20}, {240, 240, 240}};
    return kColours[(x / 2 + 3 * (y / 2) + (x == 0 && y == 0 ? 4 : 0)) % 6];
}

// A bitmap of 8 x 6 pixels turned a quarter, mirrored, sheared, turned by 30 degrees, and cut
// short (its last rows never came), beside it upright.
std::vector<SceneItem> SkewedBitmaps() {
    std::vector<SceneItem> items;
    // The full placements share this one bitmap, so they differ only in where their corners lie.
    const auto bitmap = BlockBitmap(8, 6, Blocks);
    auto add = [&](PlacedBitmap placed) {
        SceneItem item;
        item.isBitmap = true;
        item.bitmap = std::move(placed);
        items.push_back(std::move(item));
    };
    PlacedBitmap upright;
    upright.bitmap = bitmap;
    // 800 by 600 units for 8 x 6 pixels, 100 units a pixel. This placement is not marked as skewed
    // and gives only its box, which makes it the picture to compare the others with.
    upright.left = 150, upright.right = 950, upright.bottom = 1500, upright.top = 2100;
    add(upright);
    // A quarter turn counter-clockwise: the first row runs up the left edge.
    add(SkewedBitmap(bitmap, {1250, 1400}, {1250, 2200}, {1850, 1400}));
    // Mirrored left to right.
    add(SkewedBitmap(bitmap, {2950, 2100}, {2150, 2100}, {2950, 1500}));
    // Sheared: rows shifted to the right as they go down.
    add(SkewedBitmap(bitmap, {150, 1200}, {950, 1200}, {450, 300}));
    // Turned by 30 degrees counter-clockwise about its centre.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    const PathPoint centre{1750, 750};
    // Takes an offset from the centre and gives the turned point. The top left offset (-400, 300)
    // becomes about (-496, 60), so that corner lands near (1254, 810).
    auto turn = [&](double dx, double dy) { return PathPoint{centre.x + dx * c - dy * s, centre.y + dx * s + dy * c}; };
    add(SkewedBitmap(bitmap, turn(-400, 300), turn(400, 300), turn(-400, -300)));
    // Turned and cut short after four rows of six.
    add(SkewedBitmap(BlockBitmap(8, 6, Blocks, 4), {2700, 1200}, {3400, 800}, {2400, 600}));
    return items;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so references to it and
// the pointers FindScene returns stay good.
const std::vector<Scene> &Scenes() {
    static const std::vector<Scene> scenes = {
        {"shape_fill_rules", FillRules()}, {"shape_curves", Curves()},      {"shape_gradients", Gradients()},
        {"shape_dashes", Dashes()},        {"shape_joins", Joins()},        {"shape_thin", ThinLines()},
        {"bitmap_skewed", SkewedBitmaps()},  {"shape_dotted", DottedLines()},
        {"shape_wide_dashes", WideDashes()},
    };
    return scenes;
}

// Gives null for a name that is not in the list; the match is exact.
const Scene *FindScene(std::string_view name) {
    for (const Scene &s : Scenes())
        if (name == s.name) return &s;
    return nullptr;
}

// Stops at the first call the sink refuses and returns false without calling End, so a true result
// means the sink took everything. All items go to page 1 with the same frame, in list order, so
// later ones lie over earlier ones.
bool DrawScene(const Scene &scene, PictureSink &sink) {
    const Picture frame = SceneFrame();
    if (!sink.Begin(frame)) return false;
    for (const SceneItem &item : scene.items) {
        const bool ok = item.isBitmap ? sink.Bitmap(frame.vector, item.bitmap, 1) : sink.Shape(frame.vector, item.shape, 1);
        if (!ok) return false;
    }
    return sink.End(1);
}

}  // namespace wpgtest
