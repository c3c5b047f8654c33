// Bytes of a picture file, read through one buffer, and the fields of one record read within its
// length. Positions are 64-bit: a record's length may point far beyond what the file holds, which
// then reads as the file's end, never as a wrapped position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/file_source.h"

namespace vswpgconv::level2 {

class ByteReader {
public:
    // Opens the file of source (released again by the destructor) and learns its size.
    explicit ByteReader(vswpghost::FileSource &source);
    ~ByteReader();
    ByteReader(const ByteReader &) = delete;
    ByteReader &operator=(const ByteReader &) = delete;

    bool opened() const { return file_ != nullptr; }
    // A read or seek of the file object failed: what follows reads as the end of the file.
    bool failed() const { return failed_; }
    uint64_t size() const { return size_; }
    uint64_t position() const { return position_; }

    // Moves to position; beyond the size, every read finds the end.
    void Seek(uint64_t position) { position_ = position; }
    // The next byte; false at the end of the file.
    bool Byte(uint8_t &byte) {
        if (position_ >= bufferStart_ && position_ < bufferStart_ + fill_) {
            byte = buffer_[static_cast<size_t>(position_++ - bufferStart_)];
            return true;
        }
        return SlowByte(byte);
    }
    // Up to n bytes into out; returns how many the file held.
    size_t Read(uint8_t *out, size_t n);

private:
    bool SlowByte(uint8_t &byte);
    bool Load();

    vswpghost::FileSource &source_;
    BlockFile *file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    uint64_t bufferStart_ = 0;
    uint32_t fill_ = 0;
    bool failed_ = false;
    std::array<uint8_t, 32768> buffer_{};
};

// The fields of one record's data, little-endian, read from its start up to its length (or the
// file's end, when that comes first). A field that does not fit reads as 0 and marks the record
// short; nothing is read past its end.
class RecordBody {
public:
    // doublePrecision: positions and sizes are 32-bit 16.16 values instead of 16-bit integers.
    RecordBody(ByteReader &bytes, uint64_t start, uint64_t length, bool doublePrecision);

    bool shortRead() const { return short_; }
    // The record's end lies beyond the file's.
    bool cut() const { return cut_; }
    uint64_t left() const { return end_ - at_; }

    uint8_t U8();
    uint16_t U16();
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t S32() { return static_cast<int32_t>(U32()); }
    // A signed 16.16 fixed-point number in 4 bytes.
    double F32() { return S32() / 65536.0; }
    // A signed fixed-point number in 6 bytes: a 16-bit fraction, then a 32-bit integer part.
    double F48();
    // A position or size: 16 bits, or 16.16 in double precision.
    double Coord() { return double_ ? F32() : S16(); }
    // Up to n bytes; returns how many the record held (fewer marks it short).
    size_t Bytes(uint8_t *out, size_t n);
    // The next byte, for decoders that take the data byte by byte; false at the record's end
    // (which does not mark it short).
    bool Next(uint8_t &byte) {
        if (at_ >= end_) return false;
        if (!bytes_.Byte(byte)) {
            end_ = at_;
            return false;
        }
        ++at_;
        return true;
    }
    bool doublePrecision() const { return double_; }
    // The start record says which precision the rest of its own fields use.
    void SetDoublePrecision(bool on) { double_ = on; }

private:
    bool Take(uint64_t n);

    ByteReader &bytes_;
    uint64_t at_, end_;
    bool double_;
    bool short_ = false;
    bool cut_ = false;
};

}  // namespace vswpgconv::level2
