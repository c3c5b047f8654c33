#include "bitmap/rle_decoder.h"

#include <array>
#include <cstring>

#include "reader/record_reader.h"

namespace vswpg {
namespace {

constexpr std::array<WidenedPair, 256> kWidened = [] {
    std::array<WidenedPair, 256> t{};
    for (uint32_t v = 0; v < 256; ++v) t[v] = Widen(v);
    return t;
}();

static_assert(kWidened[0x1B].first == 0x01 && kWidened[0x1B].second == 0x23, "widening order");
static_assert(kWidened[0xE4].first == 0x32 && kWidened[0xE4].second == 0x10, "widening order");

// The line buffer as the decoder writes it.
struct LineTarget {
    uint8_t *buffer;
    uint32_t size;
};

// Short copies and fills (an opcode writes at most 510 bytes, usually a few dozen) in 16-byte
// pieces, the last one overlapping: GCC otherwise expands the bounded memcpy and memset inline
// as rep movs and rep stos, whose start-up cost dominates at these sizes.
inline void CopyShort(uint8_t *out, const uint8_t *in, uint32_t n) {
    if (n >= 16) {
        uint32_t i = 0;
        for (; i + 16 < n; i += 16) std::memcpy(out + i, in + i, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
        for (uint32_t i = 0; i < n; ++i) out[i] = in[i];
    }
}

inline void FillShort(uint8_t *out, uint8_t value, uint32_t n) {
    const uint64_t piece = value * 0x0101010101010101ull;
    if (n >= 8) {
        uint32_t i = 0;
        for (; i + 16 <= n; i += 16) {
            std::memcpy(out + i, &piece, 8);
            std::memcpy(out + i + 8, &piece, 8);
        }
        if (i + 8 <= n) std::memcpy(out + i, &piece, 8);
        std::memcpy(out + n - 8, &piece, 8);
    } else if (n >= 4) {
        const uint32_t p4 = static_cast<uint32_t>(piece);
        std::memcpy(out, &p4, 4);
        std::memcpy(out + n - 4, &p4, 4);
    } else {
        for (uint32_t i = 0; i < n; ++i) out[i] = value;
    }
}

// How many of `want` bytes written from `column` on land inside the buffer.
inline uint32_t Room(const LineTarget &t, uint32_t column, uint32_t want) {
    if (column >= t.size) return 0;
    const uint32_t room = t.size - column;
    return want < room ? want : room;
}

inline void FillBytes(const LineTarget &t, uint32_t &column, uint32_t count, uint8_t value) {
    const uint32_t n = Room(t, column, count);
    if (n != 0) FillShort(t.buffer + column, value, n);
    column += count;
}

// `count` times the pair, from `column` on: 2 * count bytes.
inline void FillPairs(const LineTarget &t, uint32_t &column, uint32_t count, WidenedPair pair) {
    const uint32_t n = Room(t, column, 2 * count);
    if (pair.first == pair.second) {
        if (n != 0) FillShort(t.buffer + column, pair.first, n);
    } else {
        uint8_t *out = t.buffer + (n != 0 ? column : 0);
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            out[i] = pair.first;
            out[i + 1] = pair.second;
        }
        if (n & 1) out[n - 1] = pair.first;
    }
    column += 2 * count;
}

// The c bytes of a literal. When all of them lie in the reader's buffered block they are taken in
// one step, leaving the cursor and bytes left exactly where c single byte reads would.
template <bool kTwoBit>
inline void CopyLiteral(CharFile *file, Proc *proc, const LineTarget &t, uint32_t &column,
                        uint32_t c) {
    RecordReaderState &r = proc->reader;
    if (r.bytesLeft >= static_cast<int32_t>(c)) {
        const uint8_t *in = r.cursor;
        r.cursor += c;
        r.bytesLeft -= static_cast<int32_t>(c);
        if constexpr (!kTwoBit) {
            const uint32_t n = Room(t, column, c);
            if (n != 0) CopyShort(t.buffer + column, in, n);
            column += c;
        } else {
            const uint32_t n = Room(t, column, 2 * c);
            uint8_t *out = t.buffer + (n != 0 ? column : 0);
            uint32_t i = 0;
            for (; i + 1 < n; i += 2) std::memcpy(out + i, &kWidened[in[i / 2]], 2);
            if (i < n) out[i] = kWidened[in[i / 2]].first;
            column += 2 * c;
        }
        return;
    }
    // The literal crosses into the next block, or the data has ended: one byte at a time.
    for (uint32_t i = 0; i < c; ++i) {
        const uint32_t v = ReadByte(file, proc);
        if constexpr (!kTwoBit) {
            FillBytes(t, column, 1, static_cast<uint8_t>(v));
        } else {
            FillPairs(t, column, 1, kWidened[v]);
        }
    }
}

template <bool kTwoBit>
[[gnu::always_inline]] inline int32_t Decode(CharFile *file, Proc *proc, const LineTarget &t,
                                             uint32_t &column, uint32_t &remaining) {
    --remaining;
    const uint32_t op = ReadByte(file, proc);
    const uint32_t c = op & 0x7F;
    if (op & 0x80) {
        --remaining;
        const uint32_t v = ReadByte(file, proc);
        if (c != 0) {
            if constexpr (!kTwoBit) {
                FillBytes(t, column, c, static_cast<uint8_t>(v));
            } else {
                FillPairs(t, column, c, kWidened[v]);
            }
        } else {
            // A fill: 0xFF bytes, also in 2-bit mode, where they are two pixels of value 15.
            FillBytes(t, column, kTwoBit ? 2 * v : v, 0xFF);
        }
        return kNoRepeat;
    }
    if (c == 0) {
        --remaining;
        return static_cast<int32_t>(ReadByte(file, proc));
    }
    // The literal's count is taken from the remaining length before its bytes are read.
    remaining -= c;
    CopyLiteral<kTwoBit>(file, proc, t, column, c);
    return kNoRepeat;
}

template <bool kTwoBit>
int32_t DecodeLineIn(CharFile *file, Proc *proc, uint32_t &column) {
    const LineTarget t{proc->bitmap.lineBuffer, proc->bitmap.lineBufferSize};
    const uint32_t bytesPerLine = proc->bitmap.bytesPerLine;
    // Kept in a register over the line; every byte written could otherwise alias it.
    uint32_t remaining = proc->save.remainingLength;
    uint32_t col = column;
    int32_t result = kNoRepeat;
    while (col < bytesPerLine) {
        result = Decode<kTwoBit>(file, proc, t, col, remaining);
        if (result != kNoRepeat) break;
    }
    proc->save.remainingLength = remaining;
    column = col;
    return result;
}

}  // namespace

int32_t DecodeOpcode(CharFile *file, Proc *proc, bool twoBit, uint32_t &column) {
    const LineTarget t{proc->bitmap.lineBuffer, proc->bitmap.lineBufferSize};
    uint32_t remaining = proc->save.remainingLength;
    const int32_t result = twoBit ? Decode<true>(file, proc, t, column, remaining)
                                  : Decode<false>(file, proc, t, column, remaining);
    proc->save.remainingLength = remaining;
    return result;
}

int32_t DecodeLine(CharFile *file, Proc *proc, bool twoBit, uint32_t &column) {
    return twoBit ? DecodeLineIn<true>(file, proc, column)
                  : DecodeLineIn<false>(file, proc, column);
}

}  // namespace vswpg
