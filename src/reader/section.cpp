// The section scan: read records up to the first drawing record, applying colour maps and taking
// the picture frame from the start record, then tell the host what kind of picture follows and
// send its header and palette. VwStreamRead then goes to the reader of that kind.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/so_rtns.h"
#include "reader/palette.h"
#include "reader/record_reader.h"

using namespace vswpg;

namespace {

enum RecordType : uint32_t {
    kBitmap = 11,
    kColorMap = 14,
    kStart = 15,
    kBitmap2 = 20,
    kEndOfData = 255,
};

// Record types that make a vector section: line, polyline, rectangle, polygon, ellipse, text,
// text attributes, curved polyline.
constexpr bool IsVectorDrawing(uint32_t type) {
    return (type >= 5 && type <= 9) || type == 12 || type == 13 || type == 19;
}

// One opcode can write 510 bytes past the column it starts at (a fill in 2-bit mode), so a line
// buffer must hold a line and that much more.
constexpr uint32_t kLineOverrun = 510;
// The longest line announced: 65,535 pixels at 32 bits. A 16-bit depth field could otherwise ask
// for a buffer of hundreds of MiB.
constexpr uint32_t kMaxBytesPerLine = 262140;

void SkipRest(CharFile *file, Proc *proc, uint32_t consumed) {
    const uint32_t remaining = proc->save.remainingLength;
    if (consumed < remaining) WpgSeek(file, remaining - consumed, kSeekRelative, proc);
}

void SendPalette(Proc *proc, int count) {
    const Palette palette = PaletteSnapshot();
    SoNoArg(proc, SO_PALETTE_BEGIN);
    for (int i = 0; i < count; ++i)
        SoPaletteEntry(proc, palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
    SoNoArg(proc, SO_PALETTE_END);
}

void ReadStartRecord(CharFile *file, Proc *proc) {
    ReadByte(file, proc);
    ReadByte(file, proc);
    const int16_t width = ReadI16(file, proc);
    const int16_t height = ReadI16(file, proc);
    WpgVectorHeader &h = proc->vectorHeader;
    h.size = sizeof(WpgVectorHeader);
    h.left = 0;
    h.top = height;
    h.right = width;
    h.bottom = 0;
    h.unitsX = 1200;
    h.unitsY = 1200;
    h.flags = VW_VECTOR_FLAGS_BASE;
    h.background = VW_COLOR_WHITE;
}

int32_t AnnounceVector(CharFile *file, Proc *proc, uint32_t scanStart, bool colorMapSeen) {
    // The font record's zero bytes and face name start clean for every picture.
    std::memset(proc->gfx.font.zero, 0, sizeof proc->gfx.font.zero);
    proc->gfx.font.faceName[0] = 0;
    SoValue(proc, SO_SECTION_KIND, SO_SECTION_VECTOR);
    proc->bitmapSectionFlag = 0;
    WpgVectorHeader &h = proc->vectorHeader;
    if (h.right - h.left < 1 || h.top - h.bottom < 1) {
        SoValue(proc, SO_GIVE_UP, 1);
        return 0;
    }
    if (colorMapSeen) {
        proc->paletteIndexFlag = 1;
        h.flags = static_cast<uint16_t>(h.flags + VW_VECTOR_FLAG_PALETTE);
        SoAddress(proc, SO_VECTOR_HEADER, &h);
        SendPalette(proc, kPaletteEntries);
    } else {
        proc->paletteIndexFlag = 0;
        h.flags = static_cast<uint16_t>(h.flags + VW_VECTOR_FLAG_RGB);
        SoAddress(proc, SO_VECTOR_HEADER, &h);
    }
    // The vector reader reads every record again, colour maps and start record included.
    WpgSeek(file, scanStart, kSeekAbsolute, proc);
    return 0;
}

// Gives a bitmap its line buffer: room for a whole line and what one opcode can write past its
// end (at least the 8192 bytes of the open), followed in the same block by room for a copy of the
// last delivered line. A repeat that arrives in a half-written line takes the last whole line from
// that copy instead of decoding it again, which could otherwise cost a long line per repeat.
bool FitLineBuffer(Proc *proc, uint32_t bytesPerLine) {
    if (bytesPerLine == 0) return true;
    BitmapState &b = proc->bitmap;
    const uint32_t decodeArea = std::max(kLineBufferSize, bytesPerLine + kLineOverrun);
    auto *block = static_cast<uint8_t *>(SUAlloc(decodeArea + bytesPerLine));
    if (block == nullptr) return false;
    std::free(b.lineBuffer);
    b.lineBuffer = block;
    b.lineBufferSize = decodeArea;
    b.lastLine = block + decodeArea;
    return true;
}

// The reader stands after the record header (type 20: after its five leading words).
int32_t AnnounceBitmap(CharFile *file, Proc *proc, uint32_t headerBytes, uint32_t lastMapCount) {
    const uint16_t width = static_cast<uint16_t>(GetInt(file, proc));
    const uint16_t height = static_cast<uint16_t>(GetInt(file, proc));
    const uint16_t depth = static_cast<uint16_t>(GetInt(file, proc));
    GetInt(file, proc);  // resolutions, not used
    GetInt(file, proc);
    proc->bitmap.depth = depth;
    const uint16_t bitsPerPixel = depth == 2 ? 4 : depth;
    WpgBitmapHeader &h = proc->bitmapHeader;
    h.size = sizeof(WpgBitmapHeader);
    h.kind = depth == 1 ? 4 : 8;
    h.width = width;
    h.height = height;
    h.width2 = width;
    h.one = 1;
    h.bitsPerPixel = bitsPerPixel;
    h.one2 = 1;
    h.zero = 0;
    h.zero2 = 0;
    proc->save.remainingLength -= headerBytes;

    // Whole bytes: width 10 at one bit per pixel takes 2 bytes. The product fits in 32 bits.
    const uint32_t bytesPerLine = (uint32_t{width} * bitsPerPixel + 7) / 8;
    if (bytesPerLine > kMaxBytesPerLine || !FitLineBuffer(proc, bytesPerLine)) return -1;
    proc->bitmap.bytesPerLine = bytesPerLine;

    uint32_t colors;
    switch (bitsPerPixel) {
        case 1: colors = 2; break;
        case 4: colors = 16; break;
        case 8:
        case 24: colors = 256; break;
        default: colors = lastMapCount < 256 ? lastMapCount : 256; break;
    }
    SoValue(proc, SO_SECTION_KIND, SO_SECTION_BITMAP);
    proc->bitmapSectionFlag = 1;
    SoAddress(proc, SO_BITMAP_HEADER, &h);
    if (colors > 2) SendPalette(proc, static_cast<int>(colors));
    return 0;
}

}  // namespace

extern "C" {

int32_t VwStreamSection(CharFile *file, Proc *proc) {
    const uint32_t scanStart = WpgTell(file, proc);
    bool colorMapSeen = false;
    uint32_t lastMapCount = 0;
    for (;;) {
        const uint32_t type = ReadByte(file, proc);
        if (type == kEndOfData) return -1;
        proc->save.remainingLength = ReadRecordLength(file, proc);
        if (IsVectorDrawing(type)) return AnnounceVector(file, proc, scanStart, colorMapSeen);
        switch (type) {
            case kBitmap: return AnnounceBitmap(file, proc, 10, lastMapCount);
            case kBitmap2:
                for (int i = 0; i < 5; ++i) GetInt(file, proc);
                return AnnounceBitmap(file, proc, 20, lastMapCount);
            case kColorMap:
                lastMapCount = ApplyColorMap(file, proc);
                colorMapSeen = true;
                SkipRest(file, proc, 4 + 3 * lastMapCount);
                break;
            case kStart:
                ReadStartRecord(file, proc);
                SkipRest(file, proc, 6);
                break;
            default:
                if (proc->save.remainingLength != 0)
                    WpgSeek(file, proc->save.remainingLength, kSeekRelative, proc);
                break;
        }
    }
}

int32_t VwStreamRead(CharFile *file, Proc *proc) {
    const int32_t result =
        proc->bitmapSectionFlag ? StreamReadBmp(file, proc) : StreamReadVector(file, proc);
    return static_cast<int16_t>(result);
}

}  // extern "C"
