// A builder of WPG level-2 byte streams: the file header (16-byte prefix, or 26 with the extended
// fields), records with every form of their extension count and length, object characterizations
// with any flags, and the fields of every record kind in either precision. Tests, the fuzz seeds
// and generators of random pictures share it; it knows the format, not the reader.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace wpg2test {

using Bytes = std::vector<uint8_t>;

// How an extension count or a length is written: the shortest form, or a chosen one (one byte
// below 255; 255 and a 16-bit word below 32,768; 255, a word with bit 15 set holding the high part,
// and a word holding the low part).
enum class NumberForm { Shortest, Byte, Word, Long };
void PutFramingNumber(Bytes &out, uint32_t value, NumberForm form = NumberForm::Shortest);

// Record classes.
constexpr uint8_t kPageClass = 3;
constexpr uint8_t kClientClass = 4;
constexpr uint8_t kShadowClass = 6;

// Object flags: the drawing bits, and the bits that call for fields of the characterization.
constexpr uint16_t kFramed = 0x8000;
constexpr uint16_t kClosed = 0x4000;
constexpr uint16_t kFilled = 0x2000;
constexpr uint16_t kObjectId = 0x0020;
constexpr uint16_t kRotation = 0x0010;
constexpr uint16_t kScale = 0x0008;
constexpr uint16_t kSkew = 0x0004;
constexpr uint16_t kTranslation = 0x0002;

// An object's characterization. The flags decide which fields are written; the matrix is
// x' = a x + c y + e, y' = b x + d y + f.
struct Head {
    uint16_t flags = 0;
    uint16_t id = 0;
    double angle = 0;
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // Only drawing flags and an ID.
    static Head Plain(uint16_t drawing, uint16_t id = 1) { return Head{uint16_t(drawing | kObjectId), id}; }
    // The flags a matrix needs: scale, the off-diagonal pair, the translation, as each is not the
    // identity's.
    static Head WithMatrix(uint16_t drawing, double a, double b, double c, double d, double e, double f);
};

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Point {
    double x = 0, y = 0;
};

// The fields of one record, little-endian. Positions and sizes (c) are 16-bit integers in single
// precision (0) and 16.16 fixed point in double precision (1).
class Fields {
public:
    explicit Fields(uint8_t precision = 0) : precision_(precision) {}
    Fields &u8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); return *this; }
    Fields &u16(uint32_t v) { u8(v); return u8(v >> 8); }
    Fields &s16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
    Fields &u32(uint32_t v) { u16(v); return u16(v >> 16); }
    Fields &s32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Fields &f32(double v);  // 16.16
    Fields &f48(double v);  // a 16-bit fraction, then a 32-bit integer part
    Fields &c(double v) { return precision_ == 1 ? f32(v) : s16(static_cast<int32_t>(v)); }
    Fields &point(Point p) { return c(p.x).c(p.y); }
    Fields &colour(Colour v) { return u8(v.r).u8(v.g).u8(v.b).u8(v.a); }
    Fields &head(const Head &h);
    Fields &raw(const Bytes &b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); return *this; }
    Fields &raw(std::initializer_list<uint8_t> b) { bytes_.insert(bytes_.end(), b); return *this; }
    Fields &text(const std::string &s) {
        for (const char ch : s) bytes_.push_back(static_cast<uint8_t>(ch));
        return *this;
    }
    const Bytes &bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    uint8_t precision_;
    Bytes bytes_;
};

// Where records go and in which forms their numbers are written.
struct RecordForm {
    uint8_t recordClass = kClientClass;
    NumberForm extension = NumberForm::Shortest;
    NumberForm length = NumberForm::Shortest;
};

struct FileHeader {
    bool extendedPrefix = true;  // 26 bytes with the file size, else 16
    uint8_t majorVersion = 2;
    uint8_t minorVersion = 0;
    uint16_t encryptionKey = 0;
    std::optional<uint32_t> dataOffset;  // unset: right after the prefix
};

class Wpg2Builder {
public:
    explicit Wpg2Builder(uint8_t precision = 0, const FileHeader &header = {});

    uint8_t precision() const { return precision_; }
    Fields fields() const { return Fields(precision_); }
    // The form of every record that follows (class and number forms).
    Wpg2Builder &form(const RecordForm &f) { form_ = f; return *this; }

    // A record of type: extension is the count of records that follow and belong to it.
    Wpg2Builder &record(uint8_t type, const Fields &body, uint32_t extension = 0);
    // A record whose length field says `length` whatever the body holds.
    Wpg2Builder &recordWithLength(uint8_t type, uint32_t length, const Fields &body, uint32_t extension = 0);
    Wpg2Builder &raw(const Bytes &bytes);

    // Start_WPG: units per inch, the viewport, the image extent, and the page settings that real
    // pictures put in its logical record (form, ruler, grid, brush pattern, page brush colour,
    // page back colour and record 57, all of class 3), or none.
    Wpg2Builder &start(double left, double bottom, double right, double top, bool pageSettings = true,
                       uint16_t units = 1200, double margin = 450);
    Wpg2Builder &startWith(uint16_t unitsX, uint16_t unitsY, const double (&viewport)[4], const double (&extent)[4],
                           bool pageSettings);
    Wpg2Builder &end();

    // Attributes.
    Wpg2Builder &penColour(Colour c);
    Wpg2Builder &penSize(double width, double height);
    Wpg2Builder &penSize(double width) { return penSize(width, width); }
    Wpg2Builder &penStyle(uint16_t style);
    Wpg2Builder &lineJoin(uint8_t value);
    Wpg2Builder &brushColour(Colour c);
    Wpg2Builder &brushGradient(double angle, int16_t xOffset, int16_t yOffset);
    Wpg2Builder &gradientColours(uint8_t kind, const std::vector<Colour> &colours);
    Wpg2Builder &brushBack(Colour c);
    Wpg2Builder &brushPattern(uint16_t pattern);
    Wpg2Builder &palette(uint16_t first, const std::vector<Colour> &colours);

    // Objects. Those that hold parts take the count of records that follow as theirs.
    Wpg2Builder &polyline(const Head &head, const std::vector<Point> &points);
    // Three points a node: incoming control, anchor, outgoing control.
    Wpg2Builder &polycurve(const Head &head, const std::vector<Point> &nodes);
    Wpg2Builder &rectangle(const Head &head, double left, double bottom, double right, double top, double rx = 0,
                           double ry = 0);
    Wpg2Builder &arc(const Head &head, Point centre, Point radii, Point start, Point end);
    // A whole ellipse: start and end the same point, as writers store it (minus the centre).
    Wpg2Builder &ellipse(const Head &head, Point centre, Point radii);
    Wpg2Builder &compound(const Head &head, uint32_t parts);
    Wpg2Builder &bitmap(const Head &head, double left, double bottom, double right, double top, uint32_t parts,
                        uint16_t resolution = 96);
    Wpg2Builder &bitmapData(uint16_t width, uint16_t height, uint8_t colourFormat, uint8_t compression,
                            const Bytes &data);
    Wpg2Builder &textLine(const Head &head, Point at, uint32_t parts = 1);
    Wpg2Builder &textData(const Bytes &stream);
    Wpg2Builder &group(const Head &head, double left, double bottom, double right, double top, uint32_t members);

    // The file, with the extended prefix's file size filled in.
    const Bytes &bytes() const { return bytes_; }

private:
    void Patch();

    uint8_t precision_;
    FileHeader header_;
    RecordForm form_;
    Bytes bytes_;
};

// WP text stream helpers: ASCII text with spaces as 0x80, and an extended character.
Bytes WpText(const std::string &ascii);
Bytes WpCharacter(uint8_t set, uint8_t number);

// The run-length scheme of level-2 bitmaps, code by code.
namespace rle {
Bytes Literal(const Bytes &bytes);          // 1..124 bytes
Bytes Copies(uint8_t count, uint8_t value); // 80..FB: 1..124 copies of value
Bytes Zeros(uint32_t count);                // 7F: 1..256 zero bytes
Bytes Ones(uint32_t count);                 // FF: 1..256 bytes 0xFF
Bytes More(uint32_t count);                 // FD: 1..256 more of the latest run
Bytes Difference();                         // 7E: the row is XORed with the one before
Bytes RepeatRows(uint32_t count);           // FE: the row before, 1..256 more times
// Whole rows in runs and literals, each row within its own codes (no code crosses a row's end).
Bytes Encode(const std::vector<Bytes> &rows);
}  // namespace rle

Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace wpg2test
