// The record reader: every byte of a WPG file comes through here. The host file is read in blocks
// of 4096 bytes at multiples of 4096; past the end of the data every byte reads as 255.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/proc.h"

namespace vswpg {

// The inner operation of every decoder: a decrement, a test and a load.
inline uint32_t ReadByte(CharFile *file, Proc *proc) {
    RecordReaderState &r = proc->reader;
    if (--r.bytesLeft >= 0) return *r.cursor++;
    return static_cast<uint32_t>(WpgFilBuf(file, proc));
}

// Two bytes in one step when both are in the buffered block, leaving the cursor and bytes left
// exactly where two byte reads would; GetInt otherwise.
inline uint32_t ReadU16(CharFile *file, Proc *proc) {
    RecordReaderState &r = proc->reader;
    if (r.bytesLeft >= 2) {
        const uint8_t *p = r.cursor;
        r.cursor = p + 2;
        r.bytesLeft -= 2;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8;
    }
    return GetInt(file, proc);
}

inline int16_t ReadI16(CharFile *file, Proc *proc) {
    return static_cast<int16_t>(ReadU16(file, proc));
}

// Takes `count` bytes and stores the first `keep` of them (keep <= count) at dest, leaving the
// reader exactly where `count` byte reads would. Bytes that lie wholly in the buffered block are
// taken in one copy.
inline void TakeBytes(CharFile *file, Proc *proc, uint8_t *dest, uint32_t count, uint32_t keep) {
    RecordReaderState &r = proc->reader;
    if (r.bytesLeft >= 0 && count <= static_cast<uint32_t>(r.bytesLeft)) {
        if (keep != 0) std::memcpy(dest, r.cursor, keep);
        r.cursor += count;
        r.bytesLeft -= static_cast<int32_t>(count);
        return;
    }
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t byte = ReadByte(file, proc);
        if (n < keep) dest[n] = static_cast<uint8_t>(byte);
    }
}

inline uint32_t BlockStart(const RecordReaderState &r) {
    return r.nextBlockOffset - kReaderBlockSize;
}

// Seeks relative to the current position (origin 1) or to an absolute one (any other origin).
constexpr uint32_t kSeekRelative = 1;
constexpr uint32_t kSeekAbsolute = 0;

// Sets the reader to its state after VwStreamOpen: the first byte read loads the block at 0.
void ResetReader(Proc *proc);

// Reads a WPG record length in its three forms: a byte below 255 is the length; 255 announces a
// 16-bit word, and a word with bit 15 set announces a second word that holds the low half.
// `taken` counts the bytes read, for handlers that account for them.
uint32_t ReadRecordLength(CharFile *file, Proc *proc, uint32_t *taken = nullptr);

}  // namespace vswpg
