// The records that draw: paths, compound paths, bitmaps, text lines, and the groups that hold them.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "convert/level2/bitmap_pixels.h"
#include "convert/level2/paint.h"
#include "convert/level2/reader.h"
#include "convert/level2/record_types.h"
#include "convert/level2/wp_text.h"

namespace vswpgconv::level2 {

namespace {

// One whole turn in radians; the arc case of Path uses it both as the sweep of a full ellipse and
// to make a negative sweep positive.
constexpr double kTurn = 2 * std::numbers::pi;
// Text_Line gives no size that is known: a sixth of an inch, the size of 12-point type.
constexpr double kTextHeight = 200;  // 1200ths of an inch
// The item's alignment flags (convert/picture.h): the point is the left end of the baseline.
constexpr uint16_t kBaselineLeft = 24;

// Both tests are written negated so that a NaN, for which every comparison is false, takes the
// first return instead of reaching lround. 32766.6 rounds to 32767; 40000 is cut to 32767.
int16_t Clamp16(double v) {
    if (!(v > -32768)) return -32768;
    if (!(v < 32767)) return 32767;
    return static_cast<int16_t>(std::lround(v));
}

// The angle of a point relative to the centre on an ellipse of radii rx, ry: the parameter the
// ellipse passes through it at (the point's own angle on a circle).
double EllipseAngle(double x, double y, double rx, double ry) {
    // Dividing by the radii turns the ellipse into a unit circle: with radii 100 and 50, the point
    // (100, 50) becomes (1, 1) and gives pi/4, not its own smaller angle. A zero radius leaves its
    // coordinate undivided.
    const double u = rx != 0 ? x / rx : x, v = ry != 0 ? y / ry : y;
    return (u == 0 && v == 0) ? 0 : std::atan2(v, u);
}

Level2Object ObjectOf(uint8_t recordType, bool wholeEllipse) {
    switch (recordType) {
    case type::kPolyline: return Level2Object::Polyline;
    case type::kPolycurve: return Level2Object::Polycurve;
    case type::kRectangle: return Level2Object::Rectangle;
    default: return wholeEllipse ? Level2Object::Ellipse : Level2Object::Arc;
    }
}

}  // namespace

// False says that a limit was hit or the sink refused, and Bound or SinkFailed has then already
// been called; an empty outline is success and costs nothing against maxShapes.
bool Reader::EmitShape(const Shape &shape) {
    if (shape.outline.segments.empty()) return true;
    if (shapes_ >= options_.maxShapes) {
        Bound("maxShapes", "the picture holds more than " + std::to_string(options_.maxShapes) + " shapes");
        return false;
    }
    ++shapes_;
    segments_ += shape.outline.segments.size();
    if (segments_ > options_.maxSegments) {
        Bound("maxSegments", "the picture's outlines hold more than " + std::to_string(options_.maxSegments) +
                                 " segments in all");
        return false;
    }
    if (!sink_.Shape(picture_.vector, shape, 1)) {
        SinkFailed();
        return false;
    }
    return true;
}

// Appends the path to the open compound or emits it as a shape of its own. The points are read
// whole before either happens, so a short record leaves no partial outline.
void Reader::Path(const RecordHeader &header, RecordBody &body) {
    const ObjectHead head = ReadObjectHead(body);
    Context *top = Top();
    const bool subPath = top != nullptr && top->holder == Holder::Compound;
    // A sub-path takes its container's flags and lies in its container's space; an object of its
    // own has its outline in its own coordinates, the gradient's space.
    const ObjectHead &look = subPath ? top->head : head;
    const bool closed = look.closed() || look.filled();
    const Affine inner = subPath ? head.matrix : Affine{};
    const Affine outer = subPath ? top->objectToFrame : ParentToFrame().After(head.matrix);
    Outline outline;
    OutlineBuilder out(outline, inner, outer);
    bool wholeEllipse = false;
    switch (header.type) {
    case type::kPolyline:
    case type::kPolycurve: {
        const uint32_t count = body.U16();
        // A polycurve node is three points, so 100 nodes are 300 points, or 600 coordinates: 1200
        // bytes in single precision, 2400 in double. The count is widened to 64 bits before these
        // products.
        const uint64_t points = uint64_t{count} * (header.type == type::kPolycurve ? 3 : 1);
        if (points > options_.maxPointsPerRecord) {
            Bound("maxPointsPerRecord", "a record holds more than " + std::to_string(options_.maxPointsPerRecord) + " points");
            return;
        }
        // Only points the record can hold are made room for.
        if (points * 2 * (body.doublePrecision() ? 4 : 2) > body.left()) {
            PassOver(PassReason::Damaged);
            return;
        }
        std::vector<PathPoint> p(static_cast<size_t>(points));
        for (PathPoint &q : p) {
            q.x = body.Coord();
            q.y = body.Coord();
        }
        if (body.shortRead()) break;
        if (header.type == type::kPolyline)
            AddPolyline(out, p.data(), p.size(), closed);
        else
            AddPolycurve(out, p.data(), count, closed);
        break;
    }
    case type::kRectangle: {
        double v[6];
        for (double &x : v) x = body.Coord();
        if (!body.shortRead()) AddRoundedRectangle(out, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    }
    default: {  // the arc
        double v[8];
        for (double &x : v) x = body.Coord();
        if (body.shortRead()) break;
        const double cx = v[0], cy = v[1], rx = v[2], ry = v[3];
        // Equal start and end points leave no arc to measure, so exact equality is taken as the
        // whole ellipse before any angle is computed.
        wholeEllipse = v[4] == v[6] && v[5] == v[7];
        if (wholeEllipse) {
            AddEllipseArc(out, cx, cy, rx, ry, 0, kTurn, ArcClosure::Open);
        } else {
            const double from = EllipseAngle(v[4], v[5], rx, ry), to = EllipseAngle(v[6], v[7], rx, ry);
            // atan2 angles lie between -pi and pi, so an arc that crosses pi comes out negative:
            // from 3/4 pi to -3/4 pi is -3/2 pi, and a turn added makes it the counter-clockwise
            // half pi.
            double sweep = to - from;
            if (sweep <= 0) sweep += kTurn;
            AddEllipseArc(out, cx, cy, rx, ry, from, sweep, closed ? ArcClosure::Pie : ArcClosure::Open);
        }
        break;
    }
    }
    if (body.shortRead()) {
        PassOver(PassReason::Damaged);
        return;
    }
    listener_.OnObject(ObjectOf(header.type, wholeEllipse));
    if (subPath) {
        // segments_ does not yet include the open compound, whose segments are added when
        // EmitShape gets it, so the sum of all three is tested to stop growth while members are
        // still being collected.
        if (segments_ + top->shape.outline.segments.size() + outline.segments.size() > options_.maxSegments) {
            Bound("maxSegments", "the picture's outlines hold more than " + std::to_string(options_.maxSegments) +
                                     " segments in all");
            return;
        }
        top->shape.outline.segments.insert(top->shape.outline.segments.end(), outline.segments.begin(),
                                           outline.segments.end());
        // Two opposite corners carry the member's whole box into the compound's. Both are in the
        // container's space, since inner was the member's matrix, and so a gradient spans the
        // members together.
        if (!out.box().empty()) {
            top->box.Add({out.box().left, out.box().bottom});
            top->box.Add({out.box().right, out.box().top});
        }
        return;
    }
    if (!head.framed() && !head.filled()) return;
    Shape shape;
    // The builder keeps its box apart from the outline it refers to, so out.box() is still good
    // for MakeFill after this move.
    shape.outline = std::move(outline);
    shape.outline.fillable = head.filled();
    shape.rule = FillRule::EvenOdd;
    if (head.framed()) shape.stroke = MakeStroke(state_.pen, unitScale_, dashScale_);
    if (head.filled()) shape.fill = MakeFill(state_.brush, out.box(), outer);
    EmitShape(shape);
}

// The pen and brush are taken as they stand at opening, and CloseCompound paints with these; Path
// adds outlines to the context in between, as long as its holder is Compound.
void Reader::OpenCompound(RecordBody &body, Context &opened) {
    const ObjectHead head = ReadObjectHead(body);
    if (body.shortRead()) {
        PassOver(PassReason::Damaged);
        opened.holder = Holder::PassedOver;
        return;
    }
    listener_.OnObject(Level2Object::CompoundPath);
    opened.holder = Holder::Compound;
    opened.head = head;
    opened.objectToFrame = ParentToFrame().After(head.matrix);
    opened.pen = state_.pen;
    opened.brush = state_.brush;
}

// The segments were mapped into the frame as Path added them, while the box stayed in the
// compound's own space; that is why MakeFill needs the matrix too. A compound without members has
// an empty outline, which EmitShape lets pass.
void Reader::CloseCompound(Context &context) {
    const ObjectHead &head = context.head;
    if (!head.framed() && !head.filled()) return;
    Shape &shape = context.shape;
    shape.outline.fillable = head.filled();
    shape.rule = FillRule::EvenOdd;
    if (head.framed()) shape.stroke = MakeStroke(context.pen, unitScale_, dashScale_);
    if (head.filled()) shape.fill = MakeFill(context.brush, context.box, context.objectToFrame);
    EmitShape(shape);
}

void Reader::OpenBitmap(RecordBody &body, Context &opened) {
    const ObjectHead head = ReadObjectHead(body);
    for (double &v : opened.rect) v = body.Coord();
    body.U16();  // the resolutions: the rectangle says where the pixels go
    body.U16();
    if (body.shortRead()) {
        PassOver(PassReason::Damaged);
        opened.holder = Holder::PassedOver;
        return;
    }
    listener_.OnObject(Level2Object::Bitmap);
    opened.holder = Holder::Bitmap;
    opened.objectToFrame = ParentToFrame().After(head.matrix);
    opened.palette = state_.palette;
}

void Reader::BitmapData(RecordBody &body) {
    Context *top = Top();
    if (top == nullptr || top->holder != Holder::Bitmap || top->done) {
        PassOver(PassReason::Stray);
        return;
    }
    // Set before the header is read, so a damaged data record uses up the bitmap too and a second
    // one counts as stray.
    top->done = true;
    BitmapDataHeader data;
    if (!ReadBitmapDataHeader(body, data)) {
        PassOver(PassReason::Damaged);
        return;
    }
    Level2Bitmap facts;
    facts.width = data.width;
    facts.height = data.height;
    facts.format = data.format;
    facts.bitsPerPixel = BitsOfColourFormat(data.format);
    facts.compression = data.compression;
    if (facts.bitsPerPixel == 0 || data.compression > 1) {
        PassOver(PassReason::UnknownFormat, facts.bitsPerPixel == 0 ? "colour format " + std::to_string(data.format)
                                                                     : "compression " + std::to_string(data.compression));
        listener_.OnBitmap(facts);
        return;
    }
    const uint64_t pixels = uint64_t{data.width} * data.height;
    if (pixels == 0 || !sink_.TakesBitmaps()) {
        listener_.OnBitmap(facts);
        return;
    }
    // Comparing with what is left avoids a sum that could overflow: with a limit of 100 and 70
    // used, 30 pixels pass and 31 do not. Adding after this test keeps the total within the limit.
    if (pixels > options_.maxBitmapPixels - bitmapPixels_) {
        Bound("maxBitmapPixels", "the bitmaps of the picture hold more than " + std::to_string(options_.maxBitmapPixels) +
                                     " pixels in all");
        return;
    }
    bitmapPixels_ += pixels;
    auto bitmap = std::make_shared<BitmapPicture>();
    const BitmapDecode decode = DecodeBitmap(body, data, top->palette, *bitmap);
    facts.rows = decode.rows;
    const Affine &m = top->objectToFrame;
    const double l = top->rect[0], b = top->rect[1], r = top->rect[2], t = top->rect[3];
    const PathPoint tl = m.Map({l, t}), tr = m.Map({r, t}), bl = m.Map({l, b}), br = m.Map({r, b});
    // The cross product of the top and left edges is the area of the mapped parallelogram. The
    // negated test below rejects a NaN along with zero.
    const double area = std::fabs((tr.x - tl.x) * (bl.y - tl.y) - (tr.y - tl.y) * (bl.x - tl.x));
    if (decode.rows == 0 || !(area > 0)) {
        listener_.OnBitmap(facts);
        return;
    }
    PlacedBitmap placed;
    placed.bitmap = std::move(bitmap);
    // Upright and unmirrored, the four sides say it all. A turn, shear, mirroring or swapped
    // corners needs three corners to give the parallelogram, and the sides then hold its bounding
    // box.
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && r > l && t > b) {
        placed.left = tl.x, placed.top = tl.y, placed.right = tr.x, placed.bottom = bl.y;
    } else {
        placed.skewed = true;
        placed.topLeft = tl, placed.topRight = tr, placed.bottomLeft = bl;
        placed.left = std::min({tl.x, tr.x, bl.x, br.x});
        placed.right = std::max({tl.x, tr.x, bl.x, br.x});
        placed.bottom = std::min({tl.y, tr.y, bl.y, br.y});
        placed.top = std::max({tl.y, tr.y, bl.y, br.y});
    }
    facts.drawn = true;
    listener_.OnBitmap(facts);
    if (!sink_.Bitmap(picture_.vector, placed, 1)) SinkFailed();
}

void Reader::OpenTextLine(RecordBody &body, Context &opened) {
    const ObjectHead head = ReadObjectHead(body);
    body.U16();
    opened.point.x = body.Coord();
    opened.point.y = body.Coord();
    // Two bytes (1 and 3 in the one sample: alignments, probably) and an angle follow.
    if (body.shortRead()) {
        PassOver(PassReason::Damaged);
        opened.holder = Holder::PassedOver;
        return;
    }
    listener_.OnObject(Level2Object::TextLine);
    opened.holder = Holder::TextLine;
    opened.objectToFrame = ParentToFrame().After(head.matrix);
}

void Reader::TextData(const RecordHeader &header, RecordBody &body) {
    Context *top = Top();
    if (top == nullptr || top->holder != Holder::TextLine || top->done) {
        PassOver(PassReason::Stray);
        return;
    }
    top->done = true;
    // No more is allocated than the record's length, the limit and the bytes left all permit; the
    // resize then cuts the buffer to what was read, so the decoder sees no filler.
    std::vector<uint8_t> stream(static_cast<size_t>(std::min<uint64_t>({header.length, options_.maxTextBytes, body.left()})));
    stream.resize(body.Bytes(stream.data(), stream.size()));
    const WpText text = DecodeWpText(stream.data(), stream.size());
    listener_.OnText(Utf8(text.characters));
    std::string latin1 = Latin1(text.characters);
    // The listener has had the UTF-8 text by now; a line with nothing in Latin-1 draws nothing and
    // does not count as a shape.
    if (latin1.empty()) return;
    if (shapes_ >= options_.maxShapes) {
        Bound("maxShapes", "the picture holds more than " + std::to_string(options_.maxShapes) + " shapes");
        return;
    }
    ++shapes_;
    const Affine &m = top->objectToFrame;
    const PathPoint at = m.Map(top->point);
    // The matrices' own scale (the frame's taken out) sizes the text; their turn turns it.
    const double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) / unitScale_;
    Attributes attributes;
    // scale is the square root of the determinant, a mean of both directions: a matrix stretching
    // 4 by 1 doubles the height.
    attributes.font.height = Clamp16(kTextHeight * dashScale_ * scale);
    // In tenths of a degree: a quarter turn is pi/2 * 1800 / pi = 900.
    attributes.font.angle = Clamp16(std::atan2(m.b, m.a) * 1800 / std::numbers::pi);
    const Rgb colour = state_.brush.colours.front();
    attributes.textColor = uint32_t{colour.r} | uint32_t{colour.g} << 8 | uint32_t{colour.b} << 16;
    Item item;
    item.kind = ItemKind::Text;
    item.x1 = Clamp16(at.x);
    item.y1 = Clamp16(at.y);
    item.alignment = kBaselineLeft;
    // The length is taken here because latin1 is moved into window_.text below.
    item.count = static_cast<uint32_t>(latin1.size());
    window_.states.assign(1, attributes);
    window_.text = std::move(latin1);
    if (!sink_.Item(window_, item, 1)) SinkFailed();
}

// The matrix goes into toFrame, not objectToFrame as in the other openers: a group has nothing of
// its own to draw.
void Reader::OpenGroup(RecordBody &body, Context &opened) {
    const ObjectHead head = ReadObjectHead(body);
    // The members' bounding box follows; the members say where they are.
    if (body.shortRead()) {
        PassOver(PassReason::Damaged);
        opened.holder = Holder::PassedOver;
        return;
    }
    listener_.OnObject(Level2Object::Group);
    opened.holder = Holder::Group;
    opened.toFrame = ParentToFrame().After(head.matrix);
}

}  // namespace vswpgconv::level2
