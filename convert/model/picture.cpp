// The meaning of the values the filter sends (the table at the top of picture.h), and the geometry
// the writers share.
#include "convert/model/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vswpgconv {

// ---- colours ----

Rgb ResolveColor(uint32_t value, const std::vector<Rgb> &palette) {
    if (value & VW_COLOR_PALETTE_INDEX) {
        const size_t index = value & 0xFF;
        return index < palette.size() ? palette[index] : Rgb{};
    }
    // 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. The casts drop all higher bits, so bit
    // 25 needs no masking.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)};
}

Rgb Background(const VectorPicture &picture) { return ResolveColor(picture.header.background, picture.palette); }

std::optional<Rgb> BackdropColour(const VectorPicture &picture, const Backdrop &backdrop) {
    switch (backdrop.kind) {
    case Backdrop::Kind::Picture: return Background(picture);
    case Backdrop::Kind::Colour: return backdrop.colour;
    case Backdrop::Kind::None: return std::nullopt;
    }
    // Reached only by a value outside the enumeration, which is treated like Kind::Picture.
    return Background(picture);
}

// ---- bitmaps ----

bool BitmapDepthSupported(uint16_t bitsPerPixel) {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24;
}

void GiveOneBitColours(BitmapPicture &bitmap, const OneBitColours &colours) {
    // Setting paletteSent below makes a second call return here, so the first colours given stay.
    // When neither colour is set the flag remains false, and BitmapRow and BitmapPixel supply
    // black and white themselves.
    if (bitmap.header.bitsPerPixel != 1 || bitmap.paletteSent || (!colours.zero && !colours.one)) return;
    bitmap.paletteSent = true;
    bitmap.palette = {colours.zero.value_or(Rgb{0, 0, 0}), colours.one.value_or(Rgb{255, 255, 255})};
}

bool BitmapRow(const BitmapPicture &picture, uint32_t row, uint8_t *rgb) {
    const uint32_t height = picture.header.height;
    if (row >= height) return false;
    const uint32_t stored = kFirstLineIsTop ? row : height - 1 - row;
    if (stored >= picture.linesReceived) return false;
    // Relies on lines holding linesReceived x bytesPerLine bytes, as the model promises; only the
    // line number is tested above. The widening to size_t comes before the product, which could
    // pass 32 bits.
    const uint8_t *line = picture.lines.data() + size_t{stored} * picture.bytesPerLine;
    const uint32_t width = picture.header.width;
    auto put = [&](uint32_t x, Rgb c) {
        rgb[3 * x] = c.r;
        rgb[3 * x + 1] = c.g;
        rgb[3 * x + 2] = c.b;
    };
    auto indexed = [&](uint32_t index) {
        if (index < picture.palette.size()) return picture.palette[index];
        return Rgb{};
    };
    switch (picture.header.bitsPerPixel) {
    case 1:
        for (uint32_t x = 0; x < width; ++x) {
            // Column 10 is in byte 1, shifted right by 7 - 2 = 5, because the leftmost pixel is
            // the high bit.
            const uint32_t bit = (line[x / 8] >> (7 - x % 8)) & 1;
            if (picture.paletteSent)
                put(x, indexed(bit));
            else
                put(x, bit ? Rgb{255, 255, 255} : Rgb{0, 0, 0});
        }
        return true;
    case 4:
        // Column 3 is the low nibble of byte 1, column 2 its high nibble.
        for (uint32_t x = 0; x < width; ++x) put(x, indexed((line[x / 2] >> (x % 2 ? 0 : 4)) & 15));
        return true;
    case 8:
        for (uint32_t x = 0; x < width; ++x) put(x, indexed(line[x]));
        return true;
    case 24:
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t *p = line + 3 * size_t{x};
            put(x, {p[kBitmapByteOrder.red], p[kBitmapByteOrder.green], p[kBitmapByteOrder.blue]});
        }
        return true;
    // A depth that BitmapDepthSupported refuses fails the same way as a missing row, with rgb
    // untouched.
    default: return false;
    }
}

bool BitmapPixel(const BitmapPicture &picture, uint32_t x, uint32_t line, Rgb &color) {
    // Here line counts in stored order, not from the top as in BitmapRow. The last test asks for
    // line + 1 whole lines in the buffer, so that a pixel at the end of the line is covered too.
    if (line >= picture.linesReceived || line >= picture.header.height || x >= picture.header.width ||
        (size_t{line} + 1) * picture.bytesPerLine > picture.lines.size())
        return false;
    const uint8_t *bytes = picture.lines.data() + size_t{line} * picture.bytesPerLine;
    auto indexed = [&](uint32_t index) { return index < picture.palette.size() ? picture.palette[index] : Rgb{}; };
    switch (picture.header.bitsPerPixel) {
    case 1: {
        const uint32_t bit = (bytes[x / 8] >> (7 - x % 8)) & 1;
        color = picture.paletteSent ? indexed(bit) : bit ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        return true;
    }
    case 4: color = indexed((bytes[x / 2] >> (x % 2 ? 0 : 4)) & 15); return true;
    case 8: color = indexed(bytes[x]); return true;
    case 24: {
        const uint8_t *p = bytes + 3 * size_t{x};
        color = {p[kBitmapByteOrder.red], p[kBitmapByteOrder.green], p[kBitmapByteOrder.blue]};
        return true;
    }
    default: return false;
    }
}

namespace {

// The cosine and sine of a turn by whole degrees, exact at the quarter turns, so that a bitmap
// turned by 90 or 180 degrees lies on the same output pixels as an upright one.
void QuarterExact(int32_t degrees, double &cosine, double &sine) {
    // std::cos of a quarter turn in radians gives about 6e-17 instead of 0, enough to push a
    // corner just past a pixel edge.
    switch (degrees) {
    case 0: cosine = 1, sine = 0; return;
    case 90: cosine = 0, sine = 1; return;
    case 180: cosine = -1, sine = 0; return;
    case 270: cosine = 0, sine = -1; return;
    default:
        cosine = std::cos(DegreesToRadians(degrees));
        sine = std::sin(DegreesToRadians(degrees));
    }
}

// A placed record's box turned about its centre (see the meaning table in picture.h).
void TurnBox(PlacedBitmap &placed, int16_t angle) {
    // The remainder keeps the sign of the angle, so 360 is added and a second remainder taken: -90
    // becomes 270, and 450 becomes 90.
    const int32_t degrees = (angle % 360 + 360) % 360;
    if (degrees == 0) return;
    double cosine = 1, sine = 0;
    QuarterExact(degrees, cosine, sine);
    const double cx = (placed.left + placed.right) / 2, cy = (placed.bottom + placed.top) / 2;
    auto turn = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        return PathPoint{cx + dx * cosine - dy * sine, cy + dx * sine + dy * cosine};
    };
    placed.skewed = true;
    // All four corners are turned before the box is overwritten below, since turn's arguments are
    // read from it. A box from (0, 0) to (200, 100) turned by 90 has its centre at (100, 50), its
    // top left at (50, -50) and its top right at (50, 150); its bounds become 50 to 150 across and
    // -50 to 150 up.
    placed.topLeft = turn(placed.left, placed.top);
    placed.topRight = turn(placed.right, placed.top);
    placed.bottomLeft = turn(placed.left, placed.bottom);
    const PathPoint bottomRight = turn(placed.right, placed.bottom);
    const PathPoint &a = placed.topLeft, &b = placed.topRight, &c = placed.bottomLeft, &d = bottomRight;
    placed.left = std::min({a.x, b.x, c.x, d.x});
    placed.right = std::max({a.x, b.x, c.x, d.x});
    placed.bottom = std::min({a.y, b.y, c.y, d.y});
    placed.top = std::max({a.y, b.y, c.y, d.y});
}

}  // namespace

void PlaceBitmap(const VectorPicture &frame, bool placedRecord, int16_t angle, int16_t left, int16_t bottom,
                 int16_t right, int16_t top, uint16_t xResolution, uint16_t yResolution, PlacedBitmap &placed) {
    // A record with its own box does not need placed.bitmap here. The other path reads the
    // bitmap's width and height, so the caller must have set it before the call.
    if (placedRecord) {
        placed.left = left, placed.bottom = bottom, placed.right = right, placed.top = top;
        TurnBox(placed, angle);
        return;
    }
    const WpgVectorHeader &h = frame.header;
    const double unitsX = h.unitsX != 0 ? h.unitsX : 1200.0, unitsY = h.unitsY != 0 ? h.unitsY : 1200.0;
    const double xres = xResolution != 0 ? xResolution : kDefaultBitmapResolution;
    const double yres = yResolution != 0 ? yResolution : kDefaultBitmapResolution;
    placed.left = h.left;
    placed.top = h.top;
    // Pixels over pixels per inch are inches, times units per inch: 192 pixels at 96 an inch and
    // 1200 units make 2400 units. The height is subtracted from the top because y grows upward.
    placed.right = h.left + placed.bitmap->header.width / xres * unitsX;
    placed.bottom = h.top - placed.bitmap->header.height / yres * unitsY;
}

// ---- geometry ----

namespace {

constexpr double kPi = std::numbers::pi;

struct Ellipse {
    double cx, cy, rx, ry;
};

Ellipse FromBox(const Item &item) {
    // Adding as doubles keeps the half unit: sides at 0 and 301 have their centre at 150.5. The
    // absolute values make the order of the two corners irrelevant.
    return {(static_cast<double>(item.x1) + item.x2) / 2, (static_cast<double>(item.y1) + item.y2) / 2,
            std::fabs(static_cast<double>(item.x2) - item.x1) / 2, std::fabs(static_cast<double>(item.y2) - item.y1) / 2};
}

PathPoint On(const Ellipse &e, double a) { return {e.cx + e.rx * std::cos(a), e.cy + e.ry * std::sin(a)}; }

// Cubic segments along the ellipse from angle a over sweep radians (counter-clockwise), at most a
// quarter turn each.
void AppendArc(std::vector<Segment> &out, const Ellipse &e, double a, double sweep) {
    // The small subtraction keeps rounding from adding a piece: a whole turn is 4 quarters even if
    // the quotient comes out just above 4. A tiny sweep still gets one piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // The length of the control arms on a unit circle for which the cubic follows the arc closely,
    // about 0.5523 for a quarter turn. Each arm lies along the tangent at its end, and rx and ry
    // then stretch the circle to the ellipse.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double a0 = a + step * i;
        const double a1 = a0 + step;
        Segment s;
        s.kind = SegmentKind::Cubic;
        s.p[0] = {e.cx + e.rx * (std::cos(a0) - k * std::sin(a0)), e.cy + e.ry * (std::sin(a0) + k * std::cos(a0))};
        s.p[1] = {e.cx + e.rx * (std::cos(a1) + k * std::sin(a1)), e.cy + e.ry * (std::sin(a1) - k * std::cos(a1))};
        s.p[2] = On(e, a1);
        out.push_back(s);
    }
}

PathPoint Pt(int16_t x, int16_t y) { return {static_cast<double>(x), static_cast<double>(y)}; }

Segment Move(PathPoint p) { return {SegmentKind::Move, {p, {}, {}}}; }
Segment LineTo(PathPoint p) { return {SegmentKind::Line, {p, {}, {}}}; }
Segment Close() { return {SegmentKind::Close, {}}; }

PathPoint PointAt(const VectorPicture &picture, const Item &item, uint32_t i) {
    // Not range-checked: first + i must lie within points, so an item's first and count have to
    // match what was stored for it.
    const VobjPoint &p = picture.points[item.first + i];
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

}  // namespace

Outline ItemOutline(const VectorPicture &picture, const Item &item, bool rotate) {
    Outline out;
    std::vector<Segment> &s = out.segments;
    switch (item.kind) {
    case ItemKind::Line:
        s = {Move(Pt(item.x1, item.y1)), LineTo(Pt(item.x2, item.y2))};
        break;
    case ItemKind::Rectangle:
        s = {Move(Pt(item.x1, item.y1)), LineTo(Pt(item.x2, item.y1)),
             LineTo(Pt(item.x2, item.y2)), LineTo(Pt(item.x1, item.y2)), Close()};
        out.fillable = true;
        break;
    case ItemKind::Ellipse: {
        const Ellipse e = FromBox(item);
        s.push_back(Move(On(e, 0)));
        AppendArc(s, e, 0, 2 * kPi);
        s.push_back(Close());
        out.fillable = true;
        break;
    }
    case ItemKind::Arc:
    case ItemKind::Chord:
    case ItemKind::Pie: {
        const Ellipse e = FromBox(item);
        // From 2700 to 900 the difference is -1800, which the next line lifts to 1800, a half turn
        // through angle 0. The result is 1 to 3600, so AppendArc gets a positive sweep.
        int sweep = (int{item.endAngle} - int{item.startAngle}) % 3600;
        if (sweep <= 0) sweep += 3600;  // equal angles: a whole turn
        const double a = TenthsToRadians(item.startAngle);
        // A pie begins at the centre, so the Close below draws its second radius; a chord begins
        // on the ellipse, so the same Close draws the straight line between its ends.
        if (item.kind == ItemKind::Pie) {
            s.push_back(Move({e.cx, e.cy}));
            s.push_back(LineTo(On(e, a)));
        } else {
            s.push_back(Move(On(e, a)));
        }
        AppendArc(s, e, a, TenthsToRadians(sweep));
        if (item.kind != ItemKind::Arc) {
            s.push_back(Close());
            out.fillable = true;
        }
        break;
    }
    case ItemKind::Polyline:
    case ItemKind::PointList:
    case ItemKind::Polygon:
    case ItemKind::Curve: {
        // Leaves before fillable is set, so a polygon of one point is neither filled nor outlined.
        if (item.count < 2) break;
        s.reserve(item.count + 1);
        s.push_back(Move(PointAt(picture, item, 0)));
        // Seven points make two cubics, from i = 1 and i = 4, each starting where the one before
        // ended. Five points do not fit the pattern and are joined by straight lines.
        if (item.kind == ItemKind::Curve && item.count >= 4 && (item.count - 1) % 3 == 0) {
            for (uint32_t i = 1; i + 2 < item.count; i += 3) {
                Segment c;
                c.kind = SegmentKind::Cubic;
                c.p[0] = PointAt(picture, item, i);
                c.p[1] = PointAt(picture, item, i + 1);
                c.p[2] = PointAt(picture, item, i + 2);
                s.push_back(c);
            }
        } else {
            for (uint32_t i = 1; i < item.count; ++i) s.push_back(LineTo(PointAt(picture, item, i)));
        }
        if (item.kind == ItemKind::Polygon) {
            s.push_back(Close());
            out.fillable = true;
        }
        break;
    }
    case ItemKind::Text: break;
    }

    // Read for every kind, text included, so item.state must be a valid index even when the
    // outline is empty.
    const Rotation &r = picture.states[item.state].rotation;
    if (rotate && Turns(r)) {
        const Turn turn(r);
        // Turning control points turns the curve itself, so ellipses can be built upright in their
        // box and rotated last. Unused points of a segment are turned too, which no reader sees as
        // long as it goes by the segment's kind.
        for (Segment &seg : s)
            for (PathPoint &p : seg.p) p = turn(p);
    }
    return out;
}

bool Turns(const Rotation &rotation) { return rotation.active && rotation.angle % 3600 != 0; }

Turn::Turn(const Rotation &r)
    : cx(r.centerX), cy(r.centerY), cosine(std::cos(TenthsToRadians(r.angle))), sine(std::sin(TenthsToRadians(r.angle))) {}

double TenthsToRadians(double tenths) { return tenths / 10.0 * kPi / 180.0; }

double DegreesToRadians(double degrees) { return degrees * kPi / 180; }

bool DrawnCharacter(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

std::string Latin1Utf8(uint8_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    // Two bytes suffice for 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

std::string TextUtf8(const VectorPicture &picture, const Item &item) {
    std::string out;
    if (item.kind != ItemKind::Text) return out;
    // The sum is made in size_t so that it cannot wrap at 32 bits, then cut to the text held. An
    // item starting beyond the end gives an empty string.
    const size_t end = std::min(picture.text.size(), size_t{item.first} + item.count);
    for (size_t i = item.first; i < end; ++i) {
        const auto c = static_cast<uint8_t>(picture.text[i]);
        if (DrawnCharacter(c)) out += Latin1Utf8(c);
    }
    return out;
}

double TextHeight(const Font &font) {
    // Widened to int first, because -32768 has no positive counterpart in 16 bits.
    const int h = std::abs(int{font.height});
    return h == 0 ? 200.0 : h;
}

const char *GenericFamily(uint8_t family) {
    switch (family >> 4) {
    case 1: return "serif";
    case 3: return "monospace";
    default: return "sans-serif";
    }
}

HAlign HorizontalAlignment(uint16_t flags) {
    // Both bits together mean centre, so they are compared as one value; bit 4 alone falls to
    // left.
    switch (flags & 6) {
    case 6: return HAlign::Centre;
    case 2: return HAlign::Right;
    default: return HAlign::Left;
    }
}

VAlign VerticalAlignment(uint16_t flags) {
    // Both bits must be tested first, or 24 would match the test for 8 and come out as Bottom. A
    // lone 16 is also taken as the baseline.
    if ((flags & 24) == 24) return VAlign::Baseline;
    if (flags & 8) return VAlign::Bottom;
    if (flags & 16) return VAlign::Baseline;
    return VAlign::Top;
}

std::vector<double> DashPattern(uint16_t penStyle) {
    // Lengths alternate between drawn and blank: dashes of a pen 4 pixels wide are 24 pixels long
    // with gaps of 12. kPenNone also gets the empty pattern, so a caller has to test for the
    // invisible pen separately.
    switch (penStyle) {
    case kPenDash: return {6, 3};
    case kPenDot: return {1, 2};
    case kPenDashDot: return {6, 2, 1, 2};
    case kPenDashDotDot: return {6, 2, 1, 2, 1, 2};
    default: return {};
    }
}

std::string MissingPage(size_t page, size_t pages, bool bitmap) {
    const size_t wanted = page == 0 ? 1 : page;
    if (bitmap) return wanted == 1 ? std::string() : "page " + std::to_string(wanted) + " does not exist (a bitmap has 1 page)";
    // A count of 0 is taken as one empty page, so page 1 passes and page 2 is refused with "the
    // picture has 1 page".
    const size_t count = std::max<size_t>(pages, 1);
    if (wanted <= count) return {};
    return "page " + std::to_string(wanted) + " does not exist (the picture has " + std::to_string(count) +
           (count == 1 ? " page)" : " pages)");
}

OutputSize PixelSize(const Picture &picture, double scale) {
    if (picture.kind == PictureKind::Bitmap)
        return {picture.bitmap.header.width * scale, picture.bitmap.header.height * scale};
    const WpgVectorHeader &h = picture.vector.header;
    const double unitsX = h.unitsX != 0 ? h.unitsX : 1200.0;
    const double unitsY = h.unitsY != 0 ? h.unitsY : 1200.0;
    // A frame 10200 units wide at 1200 an inch is 8.5 inches, or 816 pixels at scale 1. The result
    // is not rounded here, so it may hold a fraction.
    return {picture.vector.width() / unitsX * 96.0 * scale, picture.vector.height() / unitsY * 96.0 * scale};
}

size_t PageCount(const Picture &picture) {
    // A picture of kind None counts as 1 as well. A vector picture gives the size of its page list
    // as it stands, so 0 while that is empty, which MissingPage reads as 1.
    return picture.kind == PictureKind::Vector ? picture.vector.pages.size() : 1;
}

}  // namespace vswpgconv
