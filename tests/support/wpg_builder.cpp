/*
 * Appends WPG records to one growing byte vector, each as a type byte, a length and a body. The
 * helpers for single record types fill a Body and hand it to record(), which takes the length from
 * the body's size and goes through recordWithLength(), so the framing is written in one place.
 * Bytes come out in call order and nothing checks that order. The header setters instead overwrite
 * fixed offsets in the first 16 bytes, so they can be called before or after records are added.
 */
#include "wpg_builder.h"

#include <algorithm>

namespace wpgtest {

void PutLength(Bytes &out, uint32_t length, LengthForm form) {
    // 255 marks the longer forms, so a length of 254 is one byte but 255 goes out as FF FF 00.
    // From 0x8000 on, bit 15 is taken by the long form's mark: 0x8000 becomes FF 00 80 00 80.
    if (form == LengthForm::Shortest)
        form = length < 255 ? LengthForm::Byte : length < 0x8000 ? LengthForm::Word : LengthForm::Long;
    auto u16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    switch (form) {
        case LengthForm::Byte: out.push_back(static_cast<uint8_t>(length)); break;
        case LengthForm::Word: out.push_back(255); u16(length & 0x7FFF); break;
        case LengthForm::Long:
            out.push_back(255);
            // The high word goes first, though each word is little-endian: 0x12345 becomes FF 01
            // 80 45 23.
            u16(0x8000 | ((length >> 16) & 0x7FFF));
            u16(length & 0xFFFF);
            break;
        case LengthForm::Shortest: break;
    }
}

WpgBuilder::WpgBuilder(bool header) : header_(header) {
    // The setters below rely on this layout: the data offset at 4 to 7, the second type byte at 9,
    // the protection word at 12 and 13.
    if (header) bytes_ = {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0};
}

WpgBuilder &WpgBuilder::record(uint32_t type, const Body &body, LengthForm form) {
    return recordWithLength(type, static_cast<uint32_t>(body.size()), body, form);
}

WpgBuilder &WpgBuilder::recordWithLength(uint32_t type, uint32_t length, const Body &body,
                                         LengthForm form) {
    bytes_.push_back(static_cast<uint8_t>(type));
    PutLength(bytes_, length, form);
    return raw(body.bytes());
}

WpgBuilder &WpgBuilder::raw(const Bytes &bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

WpgBuilder &WpgBuilder::raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
}

WpgBuilder &WpgBuilder::start(int16_t width, int16_t height) {
    return record(15, Body().u8(1).u8(0).i16(width).i16(height));
}

WpgBuilder &WpgBuilder::colorMap(uint16_t first, const std::vector<uint32_t> &rgb) {
    Body b;
    b.u16(first).u16(static_cast<uint32_t>(rgb.size()));
    // u8 keeps the low eight bits, so 0x102030 goes out as 10 20 30, red first.
    for (uint32_t c : rgb) b.u8(c >> 16).u8(c >> 8).u8(c);
    return record(14, b);
}

WpgBuilder &WpgBuilder::line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return record(5, Body().i16(x1).i16(y1).i16(x2).i16(y2));
}

WpgBuilder &WpgBuilder::end() { return record(16, Body()); }

WpgBuilder &WpgBuilder::endOfData() { return raw({0xFF}); }

WpgBuilder &WpgBuilder::bitmap(uint16_t width, uint16_t height, uint16_t depth,
                               const Bytes &encoded, bool type20) {
    Body b;
    if (type20) b.u16(0).u16(0).u16(0).u16(0).u16(0);
    b.u16(width).u16(height).u16(depth).u16(75).u16(75).raw(encoded);
    return record(type20 ? 20 : 11, b);
}

WpgBuilder &WpgBuilder::secondTypeByte(uint8_t v) {
    // Without a header, offset 9 would fall inside a record or past the end, so the call leaves
    // the bytes as they are.
    if (header_) bytes_[9] = v;
    return *this;
}

WpgBuilder &WpgBuilder::protection(uint16_t v) {
    if (header_) {
        bytes_[12] = static_cast<uint8_t>(v);
        bytes_[13] = static_cast<uint8_t>(v >> 8);
    }
    return *this;
}

WpgBuilder &WpgBuilder::dataOffset(uint32_t v) {
    if (header_)
        for (int i = 0; i < 4; ++i) bytes_[4 + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
}

// A count of 0 would give the prefix 0x80, which is RleFill's code.
Bytes RleRun(uint8_t count, uint8_t value) { return {static_cast<uint8_t>(0x80 | count), value}; }
Bytes RleFill(uint8_t count) { return {0x80, count}; }
Bytes RleRepeat(uint8_t count) { return {0x00, count}; }

Bytes RleLiteral(const Bytes &bytes) {
    Bytes out{static_cast<uint8_t>(bytes.size())};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes RleEncodeLiteral(const std::vector<Bytes> &lines) {
    Bytes out;
    // Each line starts a literal of its own, so none crosses a line's end: 300 bytes go out as
    // pieces of 127, 127 and 46, and an empty line adds nothing.
    for (const Bytes &line : lines)
        for (size_t at = 0; at < line.size(); at += 127) {
            const size_t n = std::min<size_t>(127, line.size() - at);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), line.begin() + static_cast<long>(at),
                       line.begin() + static_cast<long>(at + n));
        }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace wpgtest
