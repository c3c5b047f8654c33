/*
 * Writes level-2 pictures byte by byte, with control over details a reader has to cope with, such
 * as number forms, lengths and the data offset. The constructor lays down the file prefix; the
 * drawing methods gather a body in Fields and hand it to record(), which frames it through
 * recordWithLength(). The order of calls is the order in the file and is not checked, so the
 * caller puts the start first, the parts right after their parent and the end last. The rle
 * functions make pieces of compressed data that a test joins and passes to bitmapData().
 */
#include "wpg2_builder.h"

#include <algorithm>
#include <cmath>

namespace wpg2test {

namespace {

// Record types.
constexpr uint8_t kStart = 1, kEnd = 2, kFormSettings = 3, kRulerSettings = 4, kGridSettings = 5;
constexpr uint8_t kColorPalette = 12, kBitmapData = 14, kTextData = 15;
constexpr uint8_t kPolyline = 21, kPolycurve = 23, kRectangle = 24, kArc = 25, kCompoundPath = 26, kBitmap = 27;
constexpr uint8_t kTextLine = 28, kGroup = 32;
constexpr uint8_t kPenForeColor = 37, kPenStyle = 41, kPenSize = 43, kLineJoin = 46, kBrushGradient = 47;
constexpr uint8_t kBrushForeColor = 49, kBrushBackColor = 51, kBrushPattern = 53, kPage57 = 57;

// The short prefix is 4 bytes of signature, 4 of offset, 6 of type, version and key, and 2 more;
// the long one has 12 in place of those 2. The file size lies 6 bytes into the 12, at 14 + 6 = 20.
constexpr size_t kShortPrefix = 16, kLongPrefix = 26;
constexpr size_t kFileSizeAt = 20;

// Rounds to the nearest step, halves away from zero; at scale 65536, 1.5 gives 98304.
int64_t Fixed(double v, double scale) { return static_cast<int64_t>(std::llround(v * scale)); }

}  // namespace

// 0xFF announces the longer forms, so 255 cannot be a single byte: 254 is FE, 255 is FF FF 00. A
// forced form too small for the value becomes the long one, even from Byte: 300 then gives FF 00
// 80 2C 01.
void PutFramingNumber(Bytes &out, uint32_t value, NumberForm form) {
    if (form == NumberForm::Shortest) form = value < 255 ? NumberForm::Byte : value < 0x8000 ? NumberForm::Word : NumberForm::Long;
    if (form == NumberForm::Byte && value < 255) {
        out.push_back(static_cast<uint8_t>(value));
        return;
    }
    out.push_back(0xFF);
    if (form == NumberForm::Word && value < 0x8000) {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
        return;
    }
    // The high word goes first, its top bit telling a long number from a word, which leaves 31
    // bits for the value. Each word has its low byte first: 0x12345 gives FF 01 80 45 23.
    const uint32_t high = (value >> 16) | 0x8000;
    out.push_back(static_cast<uint8_t>(high));
    out.push_back(static_cast<uint8_t>(high >> 8));
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Flags only the parts that differ from the identity, as head() writes no others. The comparisons
// are exact: a rounding remainder of 6e-17 in b sets kSkew, though f32() then writes it as 0.
Head Head::WithMatrix(uint16_t drawing, double a, double b, double c, double d, double e, double f) {
    Head h{uint16_t(drawing | kObjectId), 1, 0, a, b, c, d, e, f};
    if (a != 1 || d != 1) h.flags |= kScale;
    if (b != 0 || c != 0) h.flags |= kSkew;
    if (e != 0 || f != 0) h.flags |= kTranslation;
    return h;
}

// 16.16 fixed point, so v has to lie from -32768 to just under 32768.
Fields &Fields::f32(double v) { return s32(static_cast<int32_t>(Fixed(v, 65536))); }

// 32.16 fixed point, low byte first. Negative values carry their sign into the top bytes: -1 gives
// 00 00 FF FF FF FF.
Fields &Fields::f48(double v) {
    const int64_t n = Fixed(v, 65536);
    for (int i = 0; i < 6; ++i) u8(static_cast<uint32_t>(static_cast<uint64_t>(n) >> (8 * i)));
    return *this;
}

// The flags alone tell which fields follow, so their order is fixed: a before d, but c before b.
// Rotation and skew share one pair, which is written once even when both are set.
Fields &Fields::head(const Head &h) {
    u16(h.flags);
    if (h.flags & kObjectId) u16(h.id);
    if (h.flags & kRotation) f32(h.angle);
    if (h.flags & kScale) f32(h.a).f32(h.d);
    if (h.flags & (kSkew | kRotation)) f32(h.c).f32(h.b);
    if (h.flags & kTranslation) f48(h.e).f48(h.f);
    return *this;
}

Wpg2Builder::Wpg2Builder(uint8_t precision, const FileHeader &header) : precision_(precision), header_(header) {
    const size_t prefix = header.extendedPrefix ? kLongPrefix : kShortPrefix;
    // A given dataOffset changes just this number; the records still follow the prefix directly,
    // so the two can be made to disagree.
    const uint32_t offset = header.dataOffset.value_or(static_cast<uint32_t>(prefix));
    bytes_ = {0xFF, 'W', 'P', 'C'};
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    bytes_.insert(bytes_.end(), {1, 0x16, header.majorVersion, header.minorVersion,
                                 static_cast<uint8_t>(header.encryptionKey), static_cast<uint8_t>(header.encryptionKey >> 8)});
    if (header.extendedPrefix) {
        // Start of packet data, the entry count, the resource-complete byte, the start of the
        // encrypted block, the file size and the encryption version.
        bytes_.insert(bytes_.end(), {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    } else {
        bytes_.insert(bytes_.end(), {0, 0});
    }
    Patch();
}

// Runs after each append, so the stored size is right whenever the bytes are taken: a fresh long
// prefix holds 26. The short prefix has no size field.
void Wpg2Builder::Patch() {
    if (!header_.extendedPrefix || bytes_.size() < kLongPrefix) return;
    const auto size = static_cast<uint32_t>(bytes_.size());
    for (int i = 0; i < 4; ++i) bytes_[kFileSizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
}

// Writes the length as given, whatever the body's size, so a record can claim more or less than it
// holds. The extension comes before the length, each in the form set in form_.
Wpg2Builder &Wpg2Builder::recordWithLength(uint8_t type, uint32_t length, const Fields &body, uint32_t extension) {
    bytes_.push_back(form_.recordClass);
    bytes_.push_back(type);
    PutFramingNumber(bytes_, extension, form_.extension);
    PutFramingNumber(bytes_, length, form_.length);
    bytes_.insert(bytes_.end(), body.bytes().begin(), body.bytes().end());
    Patch();
    return *this;
}

Wpg2Builder &Wpg2Builder::record(uint8_t type, const Fields &body, uint32_t extension) {
    return recordWithLength(type, static_cast<uint32_t>(body.size()), body, extension);
}

Wpg2Builder &Wpg2Builder::raw(const Bytes &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    Patch();
    return *this;
}

Wpg2Builder &Wpg2Builder::startWith(uint16_t unitsX, uint16_t unitsY, const double (&viewport)[4],
                                    const double (&extent)[4], bool pageSettings) {
    Fields f = fields();
    f.u16(unitsX).u16(unitsY).u8(precision_);
    for (double v : viewport) f.c(v);
    for (double v : extent) f.c(v);
    f.u16(0);
    // The extension counts the page setting records written below; adding or dropping one means
    // changing the 7.
    record(kStart, f, pageSettings ? 7 : 0);
    if (!pageSettings) return *this;
    // Only the class changes for the page settings; the number forms chosen by the test stay in
    // use, and the old class returns for the records that follow.
    const RecordForm saved = form_;
    form_.recordClass = kPageClass;
    record(kFormSettings, Fields().u16(13200).u16(10200).u16(1).u16(600).u16(600).u16(600).u16(600).u16(0));
    record(kRulerSettings, Fields().u16(0).u16(0).u16(300).u16(0).u16(0).u16(0).u16(300).u16(0));
    record(kGridSettings, Fields().u16(0).u16(300).u16(4).u16(0).u16(300).u16(4).u16(0));
    record(kBrushPattern, Fields().u16(0));
    record(kBrushForeColor, Fields().u8(0).colour({255, 255, 255, 0}));
    record(kBrushBackColor, Fields().colour({255, 255, 255, 0}));
    record(kPage57, Fields().raw({2, 0, 0, 0, 0}));
    form_ = saved;
    return *this;
}

// The margin widens the viewport and leaves the extent alone: 0, 0, 100, 50 with a margin of 10
// gives a viewport of -10, -10, 110, 60.
Wpg2Builder &Wpg2Builder::start(double left, double bottom, double right, double top, bool pageSettings,
                                uint16_t units, double margin) {
    const double viewport[4] = {left - margin, bottom - margin, right + margin, top + margin};
    const double extent[4] = {left, bottom, right, top};
    return startWith(units, units, viewport, extent, pageSettings);
}

Wpg2Builder &Wpg2Builder::end() { return record(kEnd, Fields()); }

Wpg2Builder &Wpg2Builder::penColour(Colour c) { return record(kPenForeColor, Fields().colour(c)); }
Wpg2Builder &Wpg2Builder::penSize(double width, double height) { return record(kPenSize, fields().c(width).c(height)); }
Wpg2Builder &Wpg2Builder::penStyle(uint16_t style) { return record(kPenStyle, Fields().u16(style)); }
Wpg2Builder &Wpg2Builder::lineJoin(uint8_t value) { return record(kLineJoin, Fields().u8(value)); }
// Shares its record type with gradientColours(); here a leading 0 is followed by one colour and no
// count.
Wpg2Builder &Wpg2Builder::brushColour(Colour c) { return record(kBrushForeColor, Fields().u8(0).colour(c)); }
Wpg2Builder &Wpg2Builder::brushGradient(double angle, int16_t xOffset, int16_t yOffset) {
    return record(kBrushGradient, Fields().f32(angle).s16(xOffset).s16(yOffset).u8(64));
}
// Carries just the colours; the angle and offsets go out separately through brushGradient().
Wpg2Builder &Wpg2Builder::gradientColours(uint8_t kind, const std::vector<Colour> &colours) {
    Fields f;
    f.u8(kind).u16(static_cast<uint32_t>(colours.size()));
    for (const Colour &c : colours) f.colour(c);
    return record(kBrushForeColor, f.u16(2));
}
Wpg2Builder &Wpg2Builder::brushBack(Colour c) { return record(kBrushBackColor, Fields().colour(c)); }
Wpg2Builder &Wpg2Builder::brushPattern(uint16_t pattern) { return record(kBrushPattern, Fields().u16(pattern)); }
Wpg2Builder &Wpg2Builder::palette(uint16_t first, const std::vector<Colour> &colours) {
    Fields f;
    f.u16(first).u16(static_cast<uint32_t>(colours.size()));
    for (const Colour &c : colours) f.colour(c);
    return record(kColorPalette, f);
}

Wpg2Builder &Wpg2Builder::polyline(const Head &head, const std::vector<Point> &points) {
    Fields f = fields();
    f.head(head).u16(static_cast<uint32_t>(points.size()));
    for (const Point &p : points) f.point(p);
    return record(kPolyline, f);
}

// The count is of nodes, three points each, so six points are written as 2. The number of points
// has to be a multiple of 3 for the count to cover them.
Wpg2Builder &Wpg2Builder::polycurve(const Head &head, const std::vector<Point> &nodes) {
    Fields f = fields();
    f.head(head).u16(static_cast<uint32_t>(nodes.size() / 3));
    for (const Point &p : nodes) f.point(p);
    return record(kPolycurve, f);
}

Wpg2Builder &Wpg2Builder::rectangle(const Head &head, double left, double bottom, double right, double top, double rx,
                                    double ry) {
    return record(kRectangle, fields().head(head).c(left).c(bottom).c(right).c(top).c(rx).c(ry));
}

Wpg2Builder &Wpg2Builder::arc(const Head &head, Point centre, Point radii, Point start, Point end) {
    return record(kArc, fields().head(head).point(centre).point(radii).point(start).point(end).u16(0));
}

// Start and end are the same point, which makes the arc a whole ellipse; a centre of (300, 200)
// writes (-300, -200) twice.
Wpg2Builder &Wpg2Builder::ellipse(const Head &head, Point centre, Point radii) {
    return arc(head, centre, radii, {-centre.x, -centre.y}, {-centre.x, -centre.y});
}

// Writes the head alone. The parts are the next records the caller adds, and their number, sent as
// the extension, has to match; bitmap(), textLine() and group() work the same way.
Wpg2Builder &Wpg2Builder::compound(const Head &head, uint32_t parts) {
    return record(kCompoundPath, fields().head(head), parts);
}

Wpg2Builder &Wpg2Builder::bitmap(const Head &head, double left, double bottom, double right, double top, uint32_t parts,
                                 uint16_t resolution) {
    return record(kBitmap, fields().head(head).c(left).c(bottom).c(right).c(top).u16(resolution).u16(resolution), parts);
}

// Stores data as it comes, without compressing it, so the caller has to encode it to suit the
// compression value.
Wpg2Builder &Wpg2Builder::bitmapData(uint16_t width, uint16_t height, uint8_t colourFormat, uint8_t compression,
                                     const Bytes &data) {
    return record(kBitmapData, Fields().u16(width).u16(height).u8(colourFormat).u8(compression).u16(0x017D).raw(data));
}

Wpg2Builder &Wpg2Builder::textLine(const Head &head, Point at, uint32_t parts) {
    return record(kTextLine, fields().head(head).u16(0).point(at).u8(1).u8(3).f32(0), parts);
}

Wpg2Builder &Wpg2Builder::textData(const Bytes &stream) { return record(kTextData, Fields().raw(stream)); }

Wpg2Builder &Wpg2Builder::group(const Head &head, double left, double bottom, double right, double top,
                                uint32_t members) {
    return record(kGroup, fields().head(head).c(left).c(bottom).c(right).c(top), members);
}

// Spaces become 0x80 and other characters keep their code: "a b" gives 61 80 62.
Bytes WpText(const std::string &ascii) {
    Bytes out;
    for (const char ch : ascii) out.push_back(ch == ' ' ? 0x80 : static_cast<uint8_t>(ch));
    return out;
}

// The number goes before the set, the reverse of the arguments: set 4, number 17 gives F0 11 04
// F0.
Bytes WpCharacter(uint8_t set, uint8_t number) { return {0xF0, number, set, 0xF0}; }

namespace rle {

// The count is stored less one. It has to be 1 to 126 bytes, since 0x7E and 0x7F are the codes of
// Difference() and Zeros(), and an empty list would come out as the 0xFF of Ones().
Bytes Literal(const Bytes &bytes) {
    Bytes out = {static_cast<uint8_t>(bytes.size() - 1)};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}
// Takes 1 to 125 copies, as 0xFD and up are codes of their own: five of 0xAA give 84 AA.
Bytes Copies(uint8_t count, uint8_t value) { return {static_cast<uint8_t>(0x80 | (count - 1)), value}; }
// One byte holds the count less one, so 1 to 256 fit.
Bytes Zeros(uint32_t count) { return {0x7F, static_cast<uint8_t>(count - 1)}; }
Bytes Ones(uint32_t count) { return {0xFF, static_cast<uint8_t>(count - 1)}; }
Bytes More(uint32_t count) { return {0xFD, static_cast<uint8_t>(count - 1)}; }
Bytes Difference() { return {0x7E}; }
Bytes RepeatRows(uint32_t count) { return {0xFE, static_cast<uint8_t>(count - 1)}; }

// Uses literals and copies alone and starts afresh at each row, so no code spans two rows. The row
// 1, 2, 5, 5, 5 gives 01 01 02, then 82 05.
Bytes Encode(const std::vector<Bytes> &rows) {
    // Within the limits of both Literal() and Copies().
    constexpr size_t kMax = 124;
    Bytes out;
    for (const Bytes &row : rows) {
        size_t i = 0;
        while (i < row.size()) {
            size_t run = 1;
            while (i + run < row.size() && run < kMax && row[i + run] == row[i]) ++run;
            // A pair stays in the literal, because as a copy it would take two bytes as well and
            // split the literal.
            if (run >= 3) {
                const Bytes r = Copies(static_cast<uint8_t>(run), row[i]);
                out.insert(out.end(), r.begin(), r.end());
                i += run;
                continue;
            }
            size_t n = 0;
            while (i + n < row.size() && n < kMax) {
                // Ends the literal where three equal bytes begin, to let the next turn write them
                // as copies. This cannot happen at n = 0, where the run was found shorter than 3,
                // so each literal has at least one byte and the loop moves on.
                if (i + n + 2 < row.size() && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2]) break;
                ++n;
            }
            const Bytes l = Literal(Bytes(row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + n)));
            out.insert(out.end(), l.begin(), l.end());
            i += n;
        }
    }
    return out;
}

}  // namespace rle

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace wpg2test
