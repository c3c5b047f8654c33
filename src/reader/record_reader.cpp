#include "reader/record_reader.h"

#include <climits>
#include <cstring>


using namespace vswpg;

namespace {

// Past the end of the data the byte read keeps decreasing bytes left, so that WpgTell keeps
// counting. Hold it far above INT32_MIN so that the decrement can never overflow.
constexpr int32_t kBytesLeftFloor = INT32_MIN / 2;

// Reads the block at next block offset (the caller has positioned the host file there).
void LoadBlock(Proc *proc, BlockFile *host) {
    RecordReaderState &r = proc->reader;
    int16_t got = 0;
    VwBlockRead(host, r.buffer, kReaderBlockSize, &got);
    // A host that reports more than it was asked for must not lead the reader past its buffer.
    if (got > static_cast<int16_t>(kReaderBlockSize)) got = static_cast<int16_t>(kReaderBlockSize);
    r.bufferFill = got;
}

}  // namespace

namespace vswpg {

void ResetReader(Proc *proc) {
    RecordReaderState &r = proc->reader;
    r.bufferFill = static_cast<int16_t>(kReaderBlockSize);
    r.nextBlockOffset = 0;
    r.bytesLeft = 0;
    r.cursor = r.buffer;
    proc->save.remainingLength = 0;
}

uint32_t ReadRecordLength(CharFile *file, Proc *proc, uint32_t *taken) {
    uint32_t count = 1;
    uint32_t length = ReadByte(file, proc);
    if (length == 255) {
        length = GetInt(file, proc);
        count += 2;
        if (length & 0x8000u) {
            length = ((length & 0x7FFFu) << 16) + GetInt(file, proc);
            count += 2;
        }
    }
    if (taken) *taken = count;
    return length;
}

}  // namespace vswpg

extern "C" {

int32_t WpgFilBuf(CharFile *file, Proc *proc) {
    RecordReaderState &r = proc->reader;
    if (r.bytesLeft < kBytesLeftFloor) r.bytesLeft = kBytesLeftFloor;
    // A short block was the file's last: the data has ended.
    if (r.bufferFill < static_cast<int16_t>(kReaderBlockSize)) return 255;
    BlockFile *host = file->file;
    VwBlockSeek(host, r.nextBlockOffset, 0);
    r.nextBlockOffset += kReaderBlockSize;
    LoadBlock(proc, host);
    if (r.bufferFill <= 0) return 255;
    r.bytesLeft = r.bufferFill - 1;
    r.cursor = r.buffer + 1;
    return r.buffer[0];
}

uint32_t GetInt(CharFile *file, Proc *proc) {
    // Both bytes buffered: the inline read takes them in one step.
    if (proc->reader.bytesLeft >= 2) return ReadU16(file, proc);
    uint32_t low = ReadByte(file, proc);
    uint32_t high = ReadByte(file, proc);
    return low | high << 8;
}

uint32_t GetLong(CharFile *file, Proc *proc) {
    RecordReaderState &r = proc->reader;
    if (r.bytesLeft >= 4) {
        const uint8_t *p = r.cursor;
        r.cursor = p + 4;
        r.bytesLeft -= 4;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    uint32_t b0 = ReadByte(file, proc);
    uint32_t b1 = ReadByte(file, proc);
    uint32_t b2 = ReadByte(file, proc);
    uint32_t b3 = ReadByte(file, proc);
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

uint32_t WpgTell(CharFile *, Proc *proc) {
    const RecordReaderState &r = proc->reader;
    return BlockStart(r) + static_cast<uint32_t>(r.bufferFill) - static_cast<uint32_t>(r.bytesLeft);
}

// Positions compare as signed 32-bit values, as the reader always has; sums wrap.
int32_t WpgSeek(CharFile *file, uint32_t position, uint32_t origin, Proc *proc) {
    RecordReaderState &r = proc->reader;
    BlockFile *host = file->file;
    if ((origin & 0xFFFFu) == kSeekRelative) position += WpgTell(file, proc);
    const uint32_t start = BlockStart(r);
    const int32_t sPos = static_cast<int32_t>(position);
    const int32_t sStart = static_cast<int32_t>(start);
    const int32_t sEnd = static_cast<int32_t>(start + static_cast<uint32_t>(r.bufferFill));
    // Until the first block is loaded (next block offset 0 after the reset) the block start reads
    // as -4096 and the zeroed buffer would pass for the 4096 bytes below position 0, that is the
    // positions 2^32 - 4096 and up: such a seek must load, and find the end of the data there.
    const bool loaded = r.nextBlockOffset != 0;
    if (loaded && r.bufferFill > 0 && sStart <= sPos && sPos < sEnd) {
        const uint32_t offset = position - start;
        r.bytesLeft = r.bufferFill - static_cast<int32_t>(offset);
        r.cursor = r.buffer + offset;
        // Keep the host file just past the buffered block, where the next refill expects it.
        VwBlockSeek(host, r.nextBlockOffset, 0);
        return 0;
    }
    r.nextBlockOffset = position & ~(kReaderBlockSize - 1);
    r.bufferFill = static_cast<int16_t>(kReaderBlockSize);
    VwBlockSeek(host, r.nextBlockOffset, 0);
    r.nextBlockOffset += kReaderBlockSize;
    LoadBlock(proc, host);
    if (r.bufferFill <= 0) {
        // At the end of the data: every byte reads 255, but a later seek still lands.
        r.bytesLeft = 0;
        r.cursor = r.buffer;
        return 0;
    }
    const uint32_t offset = position & (kReaderBlockSize - 1);
    r.bytesLeft = r.bufferFill - static_cast<int32_t>(offset);
    r.cursor = r.buffer + offset;
    return 0;
}

}  // extern "C"
