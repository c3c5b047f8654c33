// The run-length scheme of level-2 bitmaps. The data is a sequence of rows of a fixed byte count,
// top row first. A row may open with a row code; then opcodes fill it to its byte count exactly
// (no opcode crosses a row's end).
//
//   Row codes (only where a row starts)
//     7E        a difference row: once decoded, it is XORed byte by byte with the row before
//     FE n      the row before is repeated n + 1 times; no row data follows
//   Opcodes (c = the low 7 bits of the opcode)
//     00..7B    c + 1 literal bytes follow
//     80..FB v  c + 1 copies of v
//     7F n      n + 1 zero bytes (in a difference row: unchanged)
//     FF n      n + 1 bytes 0xFF
//     FD n      n + 1 more copies of the latest run's value
//     7C 7D FC  (and 7E, FE inside a row) not defined: the data is damaged
//
// The row before the first is all zero. Repeats beyond the last row are cut.
#pragma once

#include <cstdint>
#include <vector>

namespace vswpgconv::level2 {

// Where the encoded bytes come from, one at a time; false at their end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool Next(uint8_t &byte) = 0;
};

// Where the decoded rows go, in order from row 0.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void Row(uint32_t index, const uint8_t *bytes) = 0;
};

enum class RleEnd : uint8_t {
    Complete,  // every row decoded
    OutOfData, // the data ended first
    BadCode,   // an undefined code (code holds it)
    Overrun,   // an opcode would cross the row's end
};

struct RleResult {
    RleEnd end = RleEnd::Complete;
    uint32_t rows = 0;  // rows handed to the sink
    uint8_t code = 0;
};

// Decodes rows of rowBytes bytes until height rows are done or the data ends.
RleResult DecodeRle(ByteSource &in, uint32_t rowBytes, uint32_t height, RowSink &out);

// Rows stored as they are, rowBytes each.
RleResult DecodeRaw(ByteSource &in, uint32_t rowBytes, uint32_t height, RowSink &out);

}  // namespace vswpgconv::level2
