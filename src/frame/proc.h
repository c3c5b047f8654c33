// The per-stream record. Everything the filter keeps for one stream lives here, so that a read can
// stop after any object or scan line and go on in a later call (or, through SaveData, on another
// Proc). The first 5820 bytes are the stream data that VwStreamOpen clears; the output routine
// table and the user words follow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vswpg/vswpg.h"

namespace vswpg {

constexpr uint32_t kReaderBlockSize = 4096;
constexpr uint32_t kLineBufferSize = 8192;

// The buffered reader over the host's BlockFile (reader/record_reader.h).
struct RecordReaderState {
    int16_t bufferFill;        // bytes the last block read delivered; below 4096: the file's last
    uint16_t reserved;
    uint32_t nextBlockOffset;  // file offset just past the buffered block
    int32_t bytesLeft;         // buffered bytes not yet taken; goes negative at the end of the data
    uint32_t reserved2;
    const uint8_t *cursor;     // the next buffered byte
    uint8_t buffer[kReaderBlockSize];
};

// What the bitmap reader keeps beside SaveData (bitmap/).
struct BitmapState {
    uint8_t *lineBuffer;           // zero-filled at open; keeps the last delivered line
    uint8_t *lastLine;             // a bitmap's copy of the last delivered line, in the same block
    uint32_t lineBufferSize;       // bytes the decoder may write: 8192, or more for long lines
    uint32_t bytesPerLine;         // (width * bits per pixel announced + 7) / 8
    uint32_t bufferedLinePosition; // line position of the line the buffer holds
    uint16_t depth;                // the record's depth; 2 selects 2-bit mode
    uint16_t reserved;
};

// Graphics state of the vector reader, carried from record to record and call to call.
struct GraphicsState {
    VattrPen pen;
    VattrBrush brush;
    VattrFont font;
    VobjPolyBegin poly;
    VobjPoint points[VW_POINT_BATCH];
    int16_t textX;
    int16_t textY;
    uint16_t alignment;
    int16_t textCount;
    uint16_t reserved;
};

// The VOBJ_TEXT payload: its header is filled just before sending, the characters follow it.
struct TextRecord {
    VobjTextHeader header;
    uint8_t chars[VW_TEXT_CHARS];
};

constexpr size_t kTextRecordOffset = VW_STREAM_DATA_SIZE - sizeof(TextRecord);
constexpr size_t kHeadSize = 64 + sizeof(RecordReaderState) + sizeof(BitmapState) +
                             sizeof(GraphicsState);

}  // namespace vswpg

struct Proc {
    // ---- filter stream data: 5820 bytes, cleared by VwStreamOpen ----
    SaveData save;                      // 0
    WpgBitmapHeader bitmapHeader;       // 20
    WpgVectorHeader vectorHeader;       // 40
    uint16_t bitmapSectionFlag;         // 60: 1 bitmap, 0 vector
    uint16_t paletteIndexFlag;          // 62: 1 when the host was sent the palette
    vswpg::RecordReaderState reader;    // 64
    vswpg::BitmapState bitmap;
    vswpg::GraphicsState gfx;
    uint8_t unused[vswpg::kTextRecordOffset - vswpg::kHeadSize];
    vswpg::TextRecord text;             // the last bytes of the stream data
    // ---- end of the stream data ----
    SoRtn soRtns[SO_COUNT];             // by ID, except that ID 14 follows IDs 15 and 16
    uint32_t userData[2];
    uint32_t reserved;                  // pads the record to 6092 bytes where pointers are 4 bytes
};

static_assert(offsetof(Proc, save) == 0, "SaveData opens the stream data");
static_assert(offsetof(Proc, bitmapHeader) == 20, "then the bitmap header");
static_assert(offsetof(Proc, vectorHeader) == 40, "then the vector header");
static_assert(offsetof(Proc, reader) == 64, "reader state after the flags");
static_assert(offsetof(Proc, unused) == vswpg::kHeadSize, "no hidden padding in the head");
static_assert(offsetof(Proc, text) == vswpg::kTextRecordOffset, "text record at the end");
static_assert(offsetof(Proc, text) + sizeof(vswpg::TextRecord) == VW_STREAM_DATA_SIZE,
              "the stream data is 5820 bytes");
static_assert(offsetof(Proc, soRtns) >= VW_STREAM_DATA_SIZE, "SoRtns follow the stream data");
static_assert(offsetof(Proc, userData) == offsetof(Proc, soRtns) + SO_COUNT * sizeof(SoRtn),
              "UserData follows SoRtns");
static_assert(sizeof(void *) != 4 || sizeof(Proc) == VW_PROC_SIZE_32,
              "the Proc is 6092 bytes where pointers are 4 bytes");

namespace vswpg {

// Slot of an output routine ID in SoRtns: ID order, but ID 14 comes after IDs 15 and 16.
constexpr int SoSlot(int id) {
    return id == 14 ? 15 : (id == 15 || id == 16) ? id - 2 : id - 1;
}
static_assert(SoSlot(1) == 0 && SoSlot(13) == 12 && SoSlot(15) == 13 && SoSlot(16) == 14 &&
                  SoSlot(14) == 15 && SoSlot(17) == 16 && SoSlot(65) == 64,
              "SoRtns slot order");

}  // namespace vswpg
