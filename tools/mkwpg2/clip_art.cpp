#include "clip_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "bitmap_art.h"
#include "random.h"

namespace mkwpg2 {

namespace {

using namespace wpg2test;

// ---- what a picture holds ----

// The features beside plain polylines and compound paths, and the share of pictures that hold
// each. In real collections the rare ones are rarer still (the last column); they are
// raised so that a folder of a few hundred pictures holds every one of them several times.
enum Feature { kGradients, kGroups, kBitmaps, kCurves, kEllipses, kRectangles, kText, kPenStyles, kShadows, kFeatures };
constexpr double kShare[kFeatures] = {
    0.15,  // gradients (kinds 1 and 4)          real 7.2 %
    0.12,  // groups with matrices, nested       3.0 %
    0.06,  // an 8-bit run-length bitmap         2.9 %
    0.08,  // polycurves                         0.85 %
    0.05,  // ellipses                           0.33 %
    0.03,  // rounded rectangles                 0.1 %
    0.03,  // a line of text                     0.02 %
    0.04,  // dashed pens                        0.5 %
    0.02,  // drop shadows (the shadow class)    0.02 %
};

enum class Kind : uint8_t { Line, Polygon, Compound, Curve, Rectangle, Ellipse, Group, Shadow, Bitmap, Text };

// How often each kind of object is drawn at the top level, where the picture holds its feature
// (-1: every picture). Open lines and compound paths are most of what clip art draws; a plain
// filled polyline is rarer: real pictures put most fills in compound paths.
struct KindWeight {
    Kind kind;
    int weight;
    int feature;
};
constexpr KindWeight kTopLevel[] = {
    {Kind::Line, 45, -1},        {Kind::Compound, 40, -1},     {Kind::Polygon, 10, -1},
    {Kind::Curve, 5, kCurves},   {Kind::Ellipse, 3, kEllipses}, {Kind::Rectangle, 2, kRectangles},
    {Kind::Group, 3, kGroups},   {Kind::Shadow, 1, kShadows},
};
// Group members: no compound paths, which real groups do not hold.
constexpr KindWeight kInGroup[] = {
    {Kind::Line, 40, -1},      {Kind::Polygon, 40, -1},        {Kind::Curve, 10, kCurves},
    {Kind::Ellipse, 8, kEllipses}, {Kind::Group, 6, kGroups},
};
constexpr int kMaxGroupDepth = 2;

// Pen widths in picture units, 3 the most common as in real pictures; at most kMaxPen.
constexpr int kPenSizes[] = {0, 1, 2, 3, 3, 3, 3, 4, 5, 6, 8, 10, 12, 15, 20, 30, 45, 70};
constexpr double kMaxPen = 70;

// ---- where things go ----

// A box of the current coordinates, and a disc inside it that one object fills.
struct Box {
    double x0, y0, x1, y1;
};
struct Spot {
    double x, y, r;
};

// How an object's matrix maps it into its parent: none (its points are written where they land),
// a scale (often not quite uniform) and a move, a turn as well, or a quarter turn with unequal
// scales given by the off-diagonal pair alone (what real pictures write without an angle).
enum class Matrix : uint8_t { None, Scaled, Turned, QuarterTurned };

// Shapes are made in the unit disc; kInside keeps them clear of the spot's edge, where rounding
// points and matrix entries to the file's fixed-point numbers might push them out.
constexpr double kInside = 0.96;

// An object's characterization and how a point of the unit disc becomes a point of the file.
struct Place {
    Head head;
    double unit = 1;       // units of the object's own coordinates per unit of the disc
    double x = 0, y = 0;   // added to every point (no matrix: the spot's centre)
    Point At(double ux, double uy) const { return {std::round(x + ux * unit), std::round(y + uy * unit)}; }
};

enum class AttributeKind : uint8_t { PenColour, PenSize, PenStyle, Brush, Gradient };
struct Attribute {
    AttributeKind what;
    Colour colour;
};

// The file's prefix: nearly every real picture has the extended one, with the file's size.
FileHeader Prefix(Random &random) {
    FileHeader header;
    header.extendedPrefix = !random.Chance(0.012);
    return header;
}

class ClipArtWriter {
public:
    ClipArtWriter(uint64_t seed, uint64_t index, const ClipArtSize &size)
        : random_(seed, index), size_(size), b_(0, Prefix(random_)) {
        for (int f = 0; f < kFeatures; ++f) has_[f] = random_.Chance(kShare[f]);
    }

    Bytes Write();

private:
    // Picture-wide choices.
    Box Frame();
    uint16_t NextId() { return id_ = id_ == 65535 ? 1 : id_ + 1; }
    Colour Scheme() { return scheme_[random_.Index(scheme_.size())]; }
    Kind Pick(const KindWeight *table, size_t n, int depth);
    Spot PickSpot(const Box &box, double fraction);
    Place Placed(uint16_t drawing, Spot spot, Matrix matrix);
    Matrix PickMatrix(double none, double turned);

    // Records.
    void Attributes(bool framed, bool filled);
    uint32_t AttributeRecords() const;
    void Object(Kind kind, Spot spot, int depth);
    void Line(Spot spot);
    void Polygon(Spot spot);
    void Compound(Spot spot);
    void Curve(Spot spot);
    void Rectangle(Spot spot);
    void Ellipse(Spot spot);
    void Group(Spot spot, int depth);
    void Shadow(Spot spot);
    void Bitmap(Spot spot);
    void Text(const Box &box);

    // Outlines in the unit disc.
    std::vector<Point> Blob(double radius, double cx, double cy, int points);
    std::vector<Point> Stroke(int points);
    std::vector<Point> Mapped(const Place &place, const std::vector<Point> &unit);

    Random random_;
    ClipArtSize size_;
    Wpg2Builder b_;
    bool has_[kFeatures];
    std::vector<Colour> scheme_;
    uint16_t id_ = 0;
    // The attribute records of the next object, chosen with it and written with it (a group
    // counts them among its members).
    std::vector<Attribute> pending_;
};

Box ClipArtWriter::Frame() {
    const double width = random_.Between(1500, 13000);
    const double height = std::clamp(width * random_.Real(0.5, 1.6), 1200.0, 14000.0);
    const double left = random_.Between(0, 4000), bottom = random_.Between(0, 4000);
    b_.start(left, bottom, left + width, bottom + height, true, 1200, random_.Chance(0.6) ? 450 : 600);
    // Pens reach half their width outside an outline.
    const double pen = kMaxPen / 2 + 2;
    return {left + pen, bottom + pen, left + width - pen, bottom + height - pen};
}

Kind ClipArtWriter::Pick(const KindWeight *table, size_t n, int depth) {
    int total = 0;
    auto allowed = [&](const KindWeight &k) {
        return (k.feature < 0 || has_[k.feature]) && !(k.kind == Kind::Group && depth >= kMaxGroupDepth);
    };
    for (size_t i = 0; i < n; ++i)
        if (allowed(table[i])) total += table[i].weight;
    int pick = random_.Below(total);
    for (size_t i = 0; i < n; ++i) {
        if (!allowed(table[i])) continue;
        if (pick < table[i].weight) return table[i].kind;
        pick -= table[i].weight;
    }
    return Kind::Line;
}

Spot ClipArtWriter::PickSpot(const Box &box, double fraction) {
    const double half = std::min(box.x1 - box.x0, box.y1 - box.y0) / 2;
    const double r = std::min(half, std::max(100.0, half * fraction));
    return {random_.Real(box.x0 + r, box.x1 - r + 1e-9), random_.Real(box.y0 + r, box.y1 - r + 1e-9), r};
}

Matrix ClipArtWriter::PickMatrix(double none, double turned) {
    const double p = random_.Real(0, 1);
    if (p < none) return Matrix::None;
    if (p < none + turned) return random_.Chance(0.6) ? Matrix::Turned : Matrix::QuarterTurned;
    return Matrix::Scaled;
}

Place ClipArtWriter::Placed(uint16_t drawing, Spot spot, Matrix matrix) {
    Place place;
    if (matrix == Matrix::None) {
        place.head = Head::Plain(drawing, NextId());
        place.unit = spot.r * kInside;
        place.x = spot.x;
        place.y = spot.y;
        return place;
    }
    // The object's scale as real pictures have them (0.5 to 4), within what 16-bit coordinates
    // of its own hold; the second axis at most as large, so that the disc maps inside the spot.
    const double scale = std::clamp(random_.Real(0.5, 4.0), spot.r / 30000, spot.r / 40);
    const double other = scale * (random_.Chance(0.2) ? random_.Real(0.6, 1.0) : 1.0);
    Head &h = place.head;
    h.flags = uint16_t(drawing | kObjectId | kScale | kTranslation);
    h.id = NextId();
    h.a = scale, h.d = other;
    if (matrix == Matrix::Turned) {
        h.angle = random_.Real(-180, 180);
        const double t = h.angle * std::numbers::pi / 180;
        h.a = scale * std::cos(t), h.b = scale * std::sin(t);
        h.c = -other * std::sin(t), h.d = other * std::cos(t);
        h.flags |= kRotation;
    } else if (matrix == Matrix::QuarterTurned) {
        h.a = 0, h.d = 0, h.c = -scale, h.b = other;
        h.flags |= kSkew;
    }
    h.e = spot.x, h.f = spot.y;
    place.unit = spot.r / scale * kInside;
    return place;
}

// ---- outlines in the unit disc ----

// A closed outline around (cx, cy) whose distance from it wanders smoothly between 0.6 and 0.96
// of radius: an organic shape that never crosses itself.
std::vector<Point> ClipArtWriter::Blob(double radius, double cx, double cy, int points) {
    const double p1 = random_.Real(0, 6.3), p2 = random_.Real(0, 6.3);
    const double k1 = random_.Between(2, 3), k2 = random_.Between(3, 5);
    const double turn = random_.Real(0, 6.3);
    std::vector<Point> out;
    for (int i = 0; i < points; ++i) {
        const double t = turn + 2 * std::numbers::pi * i / points;
        const double wave = 0.10 * std::sin(k1 * t + p1) + 0.05 * std::sin(k2 * t + p2);
        const double r = radius * (0.78 + wave + random_.Real(-0.03, 0.03));
        out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return out;
}

// An open stroke that bends as it goes, turned back where it nears the disc's edge.
std::vector<Point> ClipArtWriter::Stroke(int points) {
    double x = random_.Real(-0.6, 0.6), y = random_.Real(-0.6, 0.6);
    double heading = random_.Real(0, 6.3);
    const double step = random_.Real(0.05, 0.25);
    std::vector<Point> out = {{x, y}};
    for (int i = 1; i < points; ++i) {
        heading += random_.Real(-0.6, 0.6);
        double nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
        if (nx * nx + ny * ny > 0.9) {
            heading = std::atan2(-y, -x) + random_.Real(-0.8, 0.8);
            nx = x + step * std::cos(heading), ny = y + step * std::sin(heading);
        }
        const double d = std::hypot(nx, ny);
        if (d > 0.95) nx *= 0.95 / d, ny *= 0.95 / d;
        x = nx, y = ny;
        out.push_back({x, y});
    }
    return out;
}

std::vector<Point> ClipArtWriter::Mapped(const Place &place, const std::vector<Point> &unit) {
    std::vector<Point> out;
    out.reserve(unit.size());
    for (const Point &p : unit) out.push_back(place.At(p.x, p.y));
    return out;
}

// ---- records ----

// Attribute records, as often as real pictures change them: a brush before about every other
// fill, a pen colour or width now and then, a gradient where the picture has them (a solid brush
// ends it), a dash style in pictures with dashed pens.
void ClipArtWriter::Attributes(bool framed, bool filled) {
    pending_.clear();
    if (framed && random_.Chance(0.15)) {
        const Colour c = random_.Chance(0.5) ? Colour{} : Scheme();
        pending_.push_back({AttributeKind::PenColour, {uint8_t(c.r / 3), uint8_t(c.g / 3), uint8_t(c.b / 3), 0}});
    }
    if (framed && random_.Chance(0.1)) pending_.push_back({AttributeKind::PenSize, {}});
    if (framed && !filled && has_[kPenStyles] && random_.Chance(0.2)) pending_.push_back({AttributeKind::PenStyle, {}});
    if (filled && random_.Chance(0.5)) {
        const bool gradient = has_[kGradients] && random_.Chance(0.3);
        pending_.push_back({gradient ? AttributeKind::Gradient : AttributeKind::Brush, Scheme()});
    }
}

// A gradient is two records: its geometry, then the brush that takes it.
uint32_t ClipArtWriter::AttributeRecords() const {
    uint32_t n = 0;
    for (const Attribute &a : pending_) n += a.what == AttributeKind::Gradient ? 2 : 1;
    return n;
}

void ClipArtWriter::Object(Kind kind, Spot spot, int depth) {
    // The attribute records were chosen with the object (Attributes) and go first.
    for (const auto &[what, colour] : pending_) {
        switch (what) {
        case AttributeKind::PenColour: b_.penColour(colour); break;
        case AttributeKind::PenSize: b_.penSize(kPenSizes[random_.Index(std::size(kPenSizes))]); break;
        case AttributeKind::PenStyle: {
            static constexpr uint16_t kStyles[] = {0, 8, 8, 3};  // the styles real pictures use
            b_.penStyle(kStyles[random_.Below(4)]);
            break;
        }
        case AttributeKind::Brush: b_.brushColour(colour); break;
        case AttributeKind::Gradient: {
            Colour second = Scheme();
            if (random_.Chance(0.5)) {  // linear, along one of the angles real pictures use
                static constexpr double kAngles[] = {0, 0, 90, 45, 159, 270};
                const bool offset = random_.Chance(0.5);
                b_.brushGradient(kAngles[random_.Index(std::size(kAngles))], offset ? 32750 : 0, offset ? -1 : 0);
                b_.gradientColours(1, {colour, second});
            } else {  // radial, its centre somewhere in the object's box
                const auto x = static_cast<int16_t>(random_.Between(-32767, 32767));
                const auto y = static_cast<int16_t>(random_.Between(-32767, 32767));
                b_.brushGradient(0, x, y);
                b_.gradientColours(4, {colour, second});
            }
        }
        }
    }
    pending_.clear();
    switch (kind) {
    case Kind::Line: Line(spot); break;
    case Kind::Polygon: Polygon(spot); break;
    case Kind::Compound: Compound(spot); break;
    case Kind::Curve: Curve(spot); break;
    case Kind::Rectangle: Rectangle(spot); break;
    case Kind::Ellipse: Ellipse(spot); break;
    case Kind::Group: Group(spot, depth); break;
    case Kind::Shadow: Shadow(spot); break;
    case Kind::Bitmap: Bitmap(spot); break;
    case Kind::Text: break;  // placed by Write, which knows the frame
    }
}

void ClipArtWriter::Line(Spot spot) {
    const Place place = Placed(kFramed, spot, PickMatrix(0.08, 0.02));
    b_.polyline(place.head, Mapped(place, Stroke(random_.Between(2, 30))));
}

void ClipArtWriter::Polygon(Spot spot) {
    static constexpr uint16_t kDrawing[] = {kClosed | kFilled, kClosed | kFilled, kFramed | kClosed | kFilled,
                                            kFramed | kClosed};
    const uint16_t drawing = kDrawing[random_.Index(std::size(kDrawing))];
    const Place place = Placed(drawing, spot, PickMatrix(0.8, 0.02));
    b_.polyline(place.head, Mapped(place, Blob(1, 0, 0, random_.Between(6, 40))));
}

// One outline of several parts: the outer shape and up to two holes well inside it, which the
// even-odd rule leaves open.
void ClipArtWriter::Compound(Spot spot) {
    static constexpr uint16_t kDrawing[] = {kClosed | kFilled, kClosed | kFilled, kFramed | kClosed | kFilled};
    const uint16_t drawing = random_.Chance(0.02) ? kFramed | kClosed : kDrawing[random_.Below(3)];
    const Place place = Placed(drawing, spot, PickMatrix(0.01, 0.01));
    const int holes = random_.Chance(0.6) ? 0 : random_.Chance(0.75) ? 1 : 2;
    std::vector<std::vector<Point>> parts = {Blob(1, 0, 0, random_.Between(8, 60))};
    // The outer part comes no nearer than 0.6 to the centre: one hole of up to 0.4 near the
    // centre, or two of up to 0.25 on either side of it, stay inside and apart.
    if (holes == 1) {
        const double r = random_.Real(0.2, 0.4), t = random_.Real(0, 6.3), d = random_.Real(0, 0.5 - r);
        parts.push_back(Blob(r, d * std::cos(t), d * std::sin(t), random_.Between(6, 24)));
    } else if (holes == 2) {
        const double t = random_.Real(0, 3.2);
        for (const double side : {-0.28, 0.28}) {
            const double r = random_.Real(0.12, 0.25);
            parts.push_back(Blob(r, side * std::cos(t), side * std::sin(t), random_.Between(6, 16)));
        }
    }
    b_.form({kClientClass, NumberForm::Word});  // a compound path's count as real pictures write it
    b_.compound(place.head, static_cast<uint32_t>(parts.size()));
    b_.form({});
    for (const auto &part : parts) b_.polyline(Head::Plain(drawing, NextId()), Mapped(place, part));
}

// Smooth Bezier outlines: a closed blob whose nodes' controls lie on the tangent (a join without a
// corner), or an open wave.
void ClipArtWriter::Curve(Spot spot) {
    const bool open = random_.Chance(0.15);
    const uint16_t drawing = open ? kFramed : random_.Chance(0.7) ? kClosed | kFilled : kFramed | kClosed | kFilled;
    const Place place = Placed(drawing, spot, PickMatrix(0.7, 0.0));
    std::vector<Point> nodes;
    if (open) {
        const int n = random_.Between(2, 5);
        for (int i = 0; i < n; ++i) {
            const double x = -0.55 + 1.1 * i / (n - 1), y = random_.Real(-0.35, 0.35), dy = random_.Real(-0.25, 0.25);
            nodes.insert(nodes.end(), {{x - 0.15, y - dy}, {x, y}, {x + 0.15, y + dy}});
        }
    } else {
        const int n = random_.Between(4, 8);
        const double turn = random_.Real(0, 6.3);
        for (int i = 0; i < n; ++i) {
            // A circle's controls lie 4/3 tan(pi / 2n) of the radius along the tangent; with the
            // anchor at most 0.78 out and the factor varied by a fifth they stay inside 0.96.
            const double t = turn + 2 * std::numbers::pi * i / n, a = random_.Real(0.55, 0.78);
            const double k = a * 4 / 3 * std::tan(std::numbers::pi / (2 * n)) * random_.Real(0.8, 1.2);
            const double ax = a * std::cos(t), ay = a * std::sin(t), tx = -std::sin(t), ty = std::cos(t);
            nodes.insert(nodes.end(), {{ax - k * tx, ay - k * ty}, {ax, ay}, {ax + k * tx, ay + k * ty}});
        }
    }
    b_.polycurve(place.head, Mapped(place, nodes));
}

void ClipArtWriter::Rectangle(Spot spot) {
    const Place place = Placed(kFramed | kClosed | kFilled, spot, PickMatrix(0.0, 0.2));
    const double w = random_.Real(0.3, 0.8), h = std::sqrt(0.92 * 0.92 - w * w) * random_.Real(0.5, 1.0);
    const double radius = random_.Chance(0.3) ? 0 : std::min(w, h) * random_.Real(0.1, 0.4) * place.unit;
    const Point low = place.At(-w, -h), high = place.At(w, h);
    b_.rectangle(place.head, low.x, low.y, high.x, high.y, std::round(radius), std::round(radius));
}

void ClipArtWriter::Ellipse(Spot spot) {
    static constexpr uint16_t kDrawing[] = {kFramed | kClosed | kFilled, kFramed | kClosed | kFilled,
                                            kClosed | kFilled};
    const uint16_t drawing = kDrawing[random_.Index(std::size(kDrawing))];
    const Place place = Placed(drawing, spot, PickMatrix(0.0, 0.1));
    // Radii whose corner point stays in the disc, so that even the box of the curves drawing it does.
    double rx = random_.Real(0.3, 0.9), ry = random_.Real(0.15, std::sqrt(0.92 * 0.92 - rx * rx));
    if (random_.Chance(0.5)) std::swap(rx, ry);
    b_.ellipse(place.head, place.At(0, 0), {std::round(rx * place.unit), std::round(ry * place.unit)});
}

// A group's own coordinates hold a square whose corners the group's matrix maps into its spot;
// its members are placed in that square like objects in the frame.
void ClipArtWriter::Group(Spot spot, int depth) {
    const double p = random_.Real(0, 1);
    const Matrix matrix = p < 0.25 ? Matrix::None : p < 0.35 ? Matrix::Turned : Matrix::Scaled;
    Head head;
    Box box;
    if (matrix == Matrix::None) {
        const double half = spot.r / std::numbers::sqrt2;
        head = Head::Plain(0, NextId());
        box = {spot.x - half, spot.y - half, spot.x + half, spot.y + half};
    } else {
        const Place place = Placed(0, spot, matrix);
        head = place.head;
        const double half = std::floor(place.unit / std::numbers::sqrt2);
        box = {-half, -half, half, half};
    }
    struct Member {
        Kind kind;
        std::vector<Attribute> attributes;
    };
    std::vector<Member> members;
    uint32_t records = 0;
    for (int n = random_.Between(2, 8); n > 0; --n) {
        const Kind kind = Pick(kInGroup, std::size(kInGroup), depth + 1);
        Attributes(kind == Kind::Line || random_.Chance(0.3), kind != Kind::Line && kind != Kind::Group);
        records += 1 + AttributeRecords();
        members.push_back({kind, pending_});
    }
    b_.group(head, box.x0, box.y0, box.x1, box.y1, records);
    for (Member &m : members) {
        pending_ = std::move(m.attributes);
        Object(m.kind, PickSpot(box, random_.Real(0.2, 0.6)), depth + 1);
    }
}

// A filled shape over its shadow, as real pictures hold them: a group of its own without matrix or
// box, the shadow in the shadow class.
void ClipArtWriter::Shadow(Spot spot) {
    const std::vector<Point> outline = Blob(0.9, 0, 0, random_.Between(8, 30));
    const double offset = 0.06;
    b_.group(Head{0x0200}, -32768, -32768, 32767, 32767, 4);
    b_.brushColour({64, 64, 64, 0});
    b_.form({kShadowClass});
    Place shadow = Placed(kClosed | kFilled, spot, Matrix::None);
    shadow.x += offset * spot.r, shadow.y -= offset * spot.r;
    b_.polyline(shadow.head, Mapped(shadow, outline));
    b_.form({});
    b_.brushColour(Scheme());
    const Place place = Placed(kClosed | kFilled, spot, Matrix::None);
    b_.polyline(place.head, Mapped(place, outline));
}

// An 8-bit bitmap with its palette, of the sizes real pictures hold (most 230 x 153 or
// 153 x 230), at 96 pixels an inch where it fits, scaled into its spot where not.
void ClipArtWriter::Bitmap(Spot spot) {
    uint16_t width, height;
    if (size_.objects != 0 && size_.objects <= ClipArtSize::kSmall) {
        width = static_cast<uint16_t>(random_.Between(8, 40));
        height = static_cast<uint16_t>(random_.Between(8, 40));
    } else if (random_.Chance(0.7)) {
        width = 230, height = 153;
        if (random_.Chance(0.4)) std::swap(width, height);
    } else {
        width = static_cast<uint16_t>(random_.Between(40, 640));
        height = static_cast<uint16_t>(random_.Between(40, 495));
    }
    const double w = width * 12.5, h = height * 12.5;  // 1200ths of an inch at 96 pixels an inch
    const double half = std::hypot(w, h) / 2;
    Head head;
    const bool turned = random_.Chance(0.1);
    if (!turned && half <= spot.r * kInside) {
        head = Head{uint16_t(kObjectId | kTranslation), NextId()};
        head.e = spot.x, head.f = spot.y;
    } else {
        // The matrix scaled so that the box's corners land where the disc of the spot's object would.
        const Place place = Placed(0, spot, turned ? Matrix::Turned : Matrix::Scaled);
        head = place.head;
        const double fit = place.unit / half;
        head.a *= fit, head.b *= fit, head.c *= fit, head.d *= fit;
    }
    const BitmapArt art = MakeBitmapArt(random_, width, height);
    b_.bitmap(head, -std::round(w / 2), -std::round(h / 2), std::round(w / 2), std::round(h / 2), 2, 95);
    b_.palette(0, art.palette);
    b_.form({kClientClass, NumberForm::Shortest, NumberForm::Long});  // bitmap data's length as real pictures write it
    b_.bitmapData(width, height, 4, 1, EncodeRows(art.rows));
    b_.form({});
}

// A line of text: its baseline's left end, where a line of its length at the reader's height
// (1/6 inch) fits the frame. The shortest fits the narrowest frame.
void ClipArtWriter::Text(const Box &box) {
    struct Caption {
        Bytes stream;
        size_t characters;
    };
    const Caption captions[] = {
        {Concat({WpText("Caf"), {0x0F}}), 4},                          // é, a one-byte code
        {Concat({WpText("Z"), WpCharacter(1, 71), WpText("rich")}), 6},  // ü, set 1
        {WpText("City.gif"), 8},
        {Concat({WpCharacter(4, 23), WpText(" 1995 Clip Art")}), 15},  // ©, set 4
    };
    constexpr double kWidth = 140, kHeight = 220;  // of a character, and of the line, at most
    size_t pick = random_.Index(std::size(captions));
    while (pick > 0 && box.x1 - box.x0 < static_cast<double>(captions[pick].characters) * kWidth) --pick;
    const double width = static_cast<double>(captions[pick].characters) * kWidth;
    const Point at = {std::round(random_.Real(box.x0, box.x1 - width)),
                      std::round(random_.Real(box.y0 + 60, box.y1 - kHeight))};
    b_.textLine(Head{0}, at, 1);
    b_.textData(captions[pick].stream);
}

Bytes ClipArtWriter::Write() {
    const Box frame = Frame();
    if (random_.Chance(0.76)) b_.lineJoin(3);
    for (int n = random_.Between(3, 8); n > 0; --n)
        scheme_.push_back({static_cast<uint8_t>(random_.Below(256)), static_cast<uint8_t>(random_.Below(256)),
                           static_cast<uint8_t>(random_.Below(256)), 0});
    // Typical pictures spread their sizes as real ones do: a few tens of objects to a few hundred,
    // evenly on a log scale.
    auto typical = [&] {
        return static_cast<uint32_t>(std::lround(std::exp(random_.Real(std::log(20.0), std::log(400.0)))));
    };
    const uint32_t objects = size_.objects != 0 ? size_.objects : typical();
    std::vector<Kind> plan;
    plan.reserve(objects);
    for (uint32_t i = 0; i < objects; ++i) plan.push_back(Pick(kTopLevel, std::size(kTopLevel), 0));
    // A bitmap among the first objects, as a backdrop; the text near the end.
    if (has_[kBitmaps]) plan[random_.Index((objects + 2) / 3)] = Kind::Bitmap;
    if (has_[kText]) plan[objects - 1 - random_.Index((objects + 3) / 4)] = Kind::Text;
    for (uint32_t i = 0; i < objects; ++i) {
        const Kind kind = plan[i];
        if (kind == Kind::Text) {
            Text(frame);
            continue;
        }
        // The first objects are large, as a drawing's backdrop is; the rest are its details.
        const bool large = i < 3 || kind == Kind::Bitmap || random_.Chance(0.08);
        const Spot spot = PickSpot(frame, large ? random_.Real(0.4, 0.95) : random_.Real(0.04, 0.25));
        const bool filled = kind != Kind::Line && kind != Kind::Bitmap && kind != Kind::Group;
        if (kind != Kind::Group && kind != Kind::Shadow && kind != Kind::Bitmap)
            Attributes(kind == Kind::Line || random_.Chance(0.3), filled);
        Object(kind, spot, 0);
    }
    return b_.end().bytes();
}

}  // namespace

Bytes ClipArt(uint64_t seed, uint64_t index, const ClipArtSize &size) {
    return ClipArtWriter(seed, index, size).Write();
}

}  // namespace mkwpg2
