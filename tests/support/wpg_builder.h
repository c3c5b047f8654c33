// A small builder of WPG byte streams for tests: a file header, then records with each length
// form, with little-endian fields. Tests and fuzz seed generators share it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace wpgtest {

using Bytes = std::vector<uint8_t>;

// The body of one record, built field by field.
class Body {
public:
    Body &u8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); return *this; }
    Body &u16(uint32_t v) { u8(v); return u8(v >> 8); }
    Body &i16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
    Body &u32(uint32_t v) { u16(v); return u16(v >> 16); }
    Body &raw(const Bytes &b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); return *this; }
    Body &raw(std::initializer_list<uint8_t> b) { bytes_.insert(bytes_.end(), b); return *this; }
    Body &text(const std::string &s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); return *this; }
    Body &fill(size_t n, uint8_t v) { bytes_.insert(bytes_.end(), n, v); return *this; }
    const Bytes &bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

// How a record's length is written: the shortest form, or a chosen one.
enum class LengthForm { Shortest, Byte, Word, Long };

// Appends the length in the chosen form: one byte below 255; 255 and a 16-bit word; 255, a word
// with bit 15 set holding the high part, and a word holding the low part.
void PutLength(Bytes &out, uint32_t length, LengthForm form = LengthForm::Shortest);

class WpgBuilder {
public:
    // header: a 16-byte WPG file header first (data offset 16), as under file type 1507.
    explicit WpgBuilder(bool header = true);

    // A record whose length field says what the body holds.
    WpgBuilder &record(uint32_t type, const Body &body, LengthForm form = LengthForm::Shortest);
    // A record whose length field lies: `length` is written, `body` follows as given.
    WpgBuilder &recordWithLength(uint32_t type, uint32_t length, const Body &body,
                                 LengthForm form = LengthForm::Shortest);
    WpgBuilder &raw(const Bytes &bytes);
    WpgBuilder &raw(std::initializer_list<uint8_t> bytes);

    // Common records.
    WpgBuilder &start(int16_t width, int16_t height);         // type 15
    WpgBuilder &colorMap(uint16_t first, const std::vector<uint32_t> &rgb);  // type 14, 0xRRGGBB
    WpgBuilder &line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);        // type 5
    WpgBuilder &end();                                         // type 16, empty
    WpgBuilder &endOfData();                                   // the byte 255
    // Bitmap record type 11 (or 20 with five leading words) with already encoded lines.
    WpgBuilder &bitmap(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded,
                       bool type20 = false);

    // Header fields, for the open checks.
    WpgBuilder &secondTypeByte(uint8_t v);
    WpgBuilder &protection(uint16_t v);
    WpgBuilder &dataOffset(uint32_t v);

    const Bytes &bytes() const { return bytes_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

private:
    Bytes bytes_;
    bool header_;
};

// Run-length encoding helpers for bitmap lines.
Bytes RleRun(uint8_t count, uint8_t value);           // 0x80 | count, value (count 1..127)
Bytes RleFill(uint8_t count);                         // 0x80, count: count bytes of 0xFF
Bytes RleLiteral(const Bytes &bytes);                 // count (1..127), the bytes
Bytes RleRepeat(uint8_t count);                       // 0x00, count
// Encodes whole lines as literals (split in pieces of at most 127 bytes).
Bytes RleEncodeLiteral(const std::vector<Bytes> &lines);

Bytes Concat(std::initializer_list<Bytes> parts);

}  // namespace wpgtest
