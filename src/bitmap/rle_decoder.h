// The run-length decoder of WPG bitmap lines. The lines of a bitmap record are one stream of
// opcodes with no marker between lines; bit 7 of an opcode byte picks the kind, bits 0-6 are a
// count c, and a count of 0 turns each kind into a second opcode with a count byte n of its own:
//
//   0x81-0xFF  run      value byte v     c bytes of v
//   0x80       fill     count byte n     n bytes 0xFF
//   0x01-0x7F  literal  c bytes          the c bytes as they stand
//   0x00       repeat   count byte n     nothing: n copies of the previous line (the reader's job)
//
// In 2-bit mode (depth 2) every encoded byte holds four 2-bit pixels and is widened into two bytes
// of two 4-bit pixels each, so that the host sees a 4-bit picture; a fill writes 0xFF pairs (two
// pixels of value 15), not the widened form of 0xFF.
//
// The decoder never compares the column with the line's length inside an opcode: an opcode that
// starts near a line's end writes all its bytes past it. It does stop writing at the end of the
// line buffer: bytes that would land there are dropped, while the column advances as if they had
// been written. The remaining length of the record is reduced as each opcode's bytes are taken and
// wraps below zero, unsigned, when an opcode reads past the record's end.
#pragma once

#include <cstdint>

#include "frame/proc.h"

namespace vswpg {

// Result of decoding: a repeat request carries its count (0 to 255); anything else is this.
constexpr int32_t kNoRepeat = -1;

// The most one opcode writes: a fill of 255 in 2-bit mode.
constexpr uint32_t kMaxOpcodeBytes = 510;

// The two bytes of 4-bit pixels that an encoded byte of four 2-bit pixels widens to, the earlier
// pixel in the high nibble: 0x1B gives 0x01 0x23.
struct WidenedPair {
    uint8_t first;
    uint8_t second;
};

constexpr WidenedPair Widen(uint32_t v) {
    return {static_cast<uint8_t>((v >> 6 & 3) << 4 | (v >> 4 & 3)),
            static_cast<uint8_t>((v >> 2 & 3) << 4 | (v & 3))};
}

// Decodes one opcode at the reader's position into the line buffer from `column` on, advancing the
// column by the bytes it writes. Returns kNoRepeat, or the count of a repeat request.
int32_t DecodeOpcode(CharFile *file, Proc *proc, bool twoBit, uint32_t &column);

// Decodes opcodes until the column reaches bytes per line (kNoRepeat: the line is complete) or a
// repeat opcode is read (its count). The test for a complete line is made before every opcode and
// only there, so with bytes per line 0 nothing is read.
int32_t DecodeLine(CharFile *file, Proc *proc, bool twoBit, uint32_t &column);

}  // namespace vswpg
