// The bitmap records of a picture, found by the record framing alone.
//
// A vector picture may hold bitmaps (records of type 11, and of type 20, which places its bitmap
// in a box), but the filter's vector loop passes over them, as it must: it reports a picture of
// one kind per stream. The converter finds them itself, by walking the records the way every
// reader of the format does — a type byte, then the body length in one of three forms — without
// reading any other record's body, and then has the filter decode each bitmap through a stream of
// its own that starts at the record (host/view_source.h, file type 5001).
//
// Record framing: a type byte (255 ends the data; no length follows it), then the length. A first
// length byte below 255 is the length; 255 is followed by a little-endian 16-bit word W, which is
// the length when its bit 15 is clear, and otherwise the high part ((W & 0x7FFF) << 16) of a length
// whose low 16 bits follow in a second word. Under file type 1507 a 16-byte file header comes first,
// with the offset of the first record as the little-endian 32-bit word at its byte 4; under 5001
// the records start at position 0.
//
// Bitmap record bodies (little-endian 16-bit words): type 20 starts with five words, the rotation
// angle and the box the bitmap fills (left, bottom, right, top, in WPG units, y up); then both
// types hold width, height, depth, horizontal and vertical resolution, then the encoded lines.
//
// Where this walk and the filter's differ, on records that lie about their length, the walk keeps
// to the framing: the filter moves by its own reading of a few record kinds (a point list reads on
// through the records after it, a 12-byte skip ignores a shorter length), a bitmap inside such a
// record is found here where the filter would not pass over it at that place. Honest files frame
// the same way for both.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/model/limits.h"
#include "convert/model/picture.h"
#include "host/file_source.h"

namespace vswpgconv {

constexpr uint8_t kBitmapRecordType = 11;
constexpr uint8_t kPlacedBitmapRecordType = 20;  // with a box before the bitmap's fields

// The record types a vector picture draws an object for, each one object that ends a read call:
// line, polyline, rectangle, polygon, ellipse, text, curved polyline, word-processor text and the
// point list.
bool IsDrawingRecordType(uint8_t type);

struct BitmapRecordInfo {
    uint32_t offset = 0;      // of the record's type byte in the file
    uint8_t type = 0;         // 11 or 20
    uint8_t headerBytes = 0;  // type byte and length field: 2, 4 or 6
    uint32_t length = 0;      // body bytes, as the length field says
    uint32_t page = 0;        // 0-based: the end records (type 16) before it
    // The drawing records before it, on every page: where it lies among the objects the filter
    // delivers, one a drawing record (kDrawingRecordTypes).
    uint64_t drawingBefore = 0;
    // Type 20 only (zero for type 11): the five leading words.
    int16_t angle = 0;
    int16_t left = 0, bottom = 0, right = 0, top = 0;
    // Both types.
    uint16_t width = 0, height = 0, depth = 0;
    uint16_t xResolution = 0, yResolution = 0;
    // Entries 0 and 1 as the colour maps before it (in file order) set them: its colours at 1 bit.
    OneBitColours oneBit;
    // Whether the record's length and the file both hold the fields above. When not, the fields
    // were read on past the record, and bytes past the file's end as 0xFF, as the filter reads them.
    bool fieldsInRecord = false;
};

// Why the walk stopped.
enum class ScanEnd {
    EndOfData,    // a type byte of 255
    EndOfFile,    // the file ended at a record boundary, or a length ran past its end
    Truncated,    // the file ended inside a record header
    RecordLimit,  // maxRecords records were walked
    BitmapLimit,  // maxBitmaps bitmap records (or the first one, when asked) were found; the
                  // rest of the file was not walked
    NoRecords,    // the file could not be opened, or its header is cut short
    ReadError,    // the file object failed a seek or a read
};

// A hostile file is bounded by these: each record costs at most one read of a 4096-byte block,
// and the list holds at most maxBitmaps entries.
struct RecordScanLimits {
    uint64_t maxRecords = kMaxScannedRecords;
    uint32_t maxBitmaps = kMaxBitmapRecords;
    bool firstBitmapOnly = false;  // stop at the first bitmap record (that of a bitmap picture)
};

struct RecordScan {
    std::vector<BitmapRecordInfo> bitmaps;  // in file order
    uint32_t firstRecord = 0;               // position of the first record
    uint64_t records = 0;                   // records walked, the bitmaps included
    ScanEnd end = ScanEnd::NoRecords;
};

// Walks the records of the file of source, opened once, as a file of fileType (1507: with the file
// header; any other value: records from position 0).
RecordScan ScanBitmapRecords(vswpghost::FileSource &source, int32_t fileType, const RecordScanLimits &limits = {});

// Words for why the walk stopped, for messages.
const char *ScanEndName(ScanEnd end);

}  // namespace vswpgconv
