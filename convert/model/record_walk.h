// A walk over the records of a file by their framing alone (see record_scan.h for the framing),
// and the bodies of the two kinds of record the converter reads for itself: the fields of a bitmap
// record and the entries a colour map sets. The record scan and the palette follower both walk so.
//
// Bytes come through one 4096-byte block at a time, so each record costs at most one block read;
// bytes past the file's end read as 0xFF, as the filter reads them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "convert/model/picture.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

// Bytes of a BlockFile at any position, through one 4096-byte block. Positions are 64-bit here: a
// length may point beyond what a 32-bit file position names, which is the file's end.
class BlockBytes {
public:
    explicit BlockBytes(BlockFile *file) : file_(file) {}  // null: a file of no bytes

    // The byte at position, or none past the file's end (or after a failed read).
    bool At(uint64_t position, uint8_t &byte);

    // A little-endian 16-bit word; bytes past the file's end read as 0xFF. False when a byte was
    // missing.
    bool Word(uint64_t position, uint16_t &word);

    bool failed() const { return failed_; }

private:
    bool Load(uint64_t position);

    BlockFile *file_;
    std::array<uint8_t, 4096> buffer_{};
    uint64_t start_ = 0;
    uint32_t fill_ = 0;
    bool failed_ = false;
};

// One record's framing: where it starts, its type, and its body.
struct RecordHead {
    uint64_t start = 0;  // the type byte
    uint8_t type = 0;
    uint8_t headerBytes = 0;  // type byte and length field: 2, 4 or 6
    uint64_t body = 0;
    uint64_t length = 0;  // body bytes, as the length field says
};

// What the walk met: a record, or why it stopped.
enum class WalkStep : uint8_t {
    Record,
    EndOfData,  // a type byte of 255
    EndOfFile,  // the file ended at a record boundary, or a length ran past its end
    Truncated,  // the file ended inside a record header
    NoRecords,  // the file header is cut short
    ReadError,  // the file object failed a seek or a read
};

class RecordWalk {
public:
    // Under file type 1507 the records start where the 16-byte file header says; under any other
    // type at position 0.
    RecordWalk(BlockFile *file, int32_t fileType);

    // The next record's head, the walk then standing after its body; anything else ends the walk
    // and is given again by every later call.
    WalkStep Next(RecordHead &head);

    BlockBytes &bytes() { return bytes_; }
    uint64_t firstRecord() const { return first_; }

private:
    BlockBytes bytes_;
    uint64_t at_ = 0, first_ = 0;
    WalkStep stopped_ = WalkStep::Record;
};

// The entries a colour map record (type 14) at body sets: start index and count (16-bit words),
// then count triples of red, green and blue bytes, the triple k into entry start + k; entries of
// 256 and above are dropped. Read as the filter reads it, on past the record's length and with
// bytes past the file's end as 0xFF.
void ReadColourMap(BlockBytes &bytes, uint64_t body, const std::function<void(uint32_t entry, Rgb colour)> &set);

constexpr uint8_t kColourMapRecordType = 14;

}  // namespace vswpgconv
