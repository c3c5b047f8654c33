// Word-processor text: record 24 carries a header (angle, position, sizes) and a text stream of
// printable characters mixed with the word processor's function codes. The stream is walked up to
// its first printable character, acting on colour changes and passing over every other function;
// the text from that character on is then sent as one VOBJ_TEXT, after the mode and the font.
//
// Two running counts go along with the stream, each lowered by one for every byte taken: the text
// count (16-bit, from the stream length) and the record's remaining length, which the handler keeps
// itself and which is also the room the scan has left before the record's end. The scan never
// reads past that end; the collected text may (its count is trusted), and the reader is then put
// back at the record's end.
#include <algorithm>
#include <array>
#include <cstdint>

#include "frame/so_rtns.h"
#include "reader/palette.h"
#include "reader/record_reader.h"
#include "vector/vector_loop.h"

namespace vswpg {

namespace {

// The 21 header bytes and the first byte of the stream.
constexpr uint32_t kHeaderBytes = 22;

// Further bytes of the fixed-length functions 0xC0 to 0xC7, the function byte not included.
constexpr std::array<uint8_t, 8> kFixedLengths = {3, 8, 10, 2, 2, 4, 5, 6};

constexpr uint32_t kFirstFixed = 0xC0;
constexpr uint32_t kFirstClosed = 0xC8;     // 0xC8 to 0xCF: up to the next byte equal to it
constexpr uint32_t kFirstVariable = 0xD0;   // 0xD0 to 0xFF: sub-function, length word, bytes
constexpr uint32_t kColorChange = 2;        // the sub-function of a colour change

constexpr bool IsPrintable(uint32_t byte) { return byte >= 0x20 && byte <= 0x7F; }

struct Stream {
    CharFile *file;
    Proc *proc;

    uint32_t &remaining() { return proc->save.remainingLength; }
    // Bytes left before the record's end; none when the record is shorter than its header.
    int32_t room() { return static_cast<int32_t>(remaining()); }
    bool fits(uint32_t bytes) { return room() >= 0 && bytes <= static_cast<uint32_t>(room()); }

    void take(uint32_t bytes) {
        remaining() -= bytes;
        int16_t &count = proc->gfx.textCount;
        count = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(count) - bytes));
    }

    void skip(uint32_t bytes) {
        if (bytes != 0) WpgSeek(file, bytes, kSeekRelative, proc);
    }

    // Past the end of the data every byte reads as 255.
    bool atEndOfData() const {
        const RecordReaderState &r = proc->reader;
        return r.bytesLeft <= 0 && r.bufferFill < static_cast<int16_t>(kReaderBlockSize);
    }
};

// Passes over the function whose byte is `code`, acting on a colour change. Returns false when the
// function does not fit whole in the room left, which ends the scan.
bool PassFunction(Stream &s, uint32_t code, VectorCall &call) {
    if (code >= kFirstVariable) {
        if (!s.fits(3)) return false;
        const uint32_t sub = ReadByte(s.file, s.proc);
        const uint32_t length = GetInt(s.file, s.proc);
        s.take(3);
        if (!s.fits(length)) return false;
        if (sub == kColorChange && length >= 2) {
            // The first byte is not used, the second is a palette index; the colour always goes
            // out as RGB, whatever the palette-index flag.
            ReadByte(s.file, s.proc);
            call.textColor = PaletteRgb(ReadByte(s.file, s.proc));
            SoDrawAttr(s.proc, VATTR_TEXT_COLOR, sizeof call.textColor, &call.textColor);
            s.skip(length - 2);
        } else {
            // Another sub-function, or a colour change too short for its two bytes.
            s.skip(length);
        }
        s.take(length);
        return true;
    }
    if (code >= kFirstClosed) {
        // Up to and including the closing byte. Past the end of the data no byte can close it.
        for (;;) {
            if (!s.fits(1) || s.atEndOfData()) return false;
            const uint32_t byte = ReadByte(s.file, s.proc);
            s.take(1);
            if (byte == code) return true;
        }
    }
    if (code >= kFirstFixed) {
        const uint32_t further = kFixedLengths[code - kFirstFixed];
        if (!s.fits(further)) return false;
        s.skip(further);
        s.take(further);
        return true;
    }
    return true;  // a single-byte function
}

}  // namespace

void HandleWpText(VectorCall &call) {
    Proc *proc = call.proc;
    CharFile *file = call.file;
    GraphicsState &gfx = proc->gfx;
    if (GetLong(file, proc) != 0) {
        call.consumed = 4;  // not a text the filter knows: the loop skips the record
        return;
    }
    VattrFont &font = gfx.font;
    font.angle = DegreesToTenths(ReadI16(file, proc));
    font.angle2 = font.angle;
    gfx.textCount = ReadI16(file, proc);
    gfx.textX = ReadI16(file, proc);
    GetInt(file, proc);
    GetInt(file, proc);
    gfx.textY = ReadI16(file, proc);
    font.width = static_cast<int16_t>(ReadI16(file, proc) / 2);
    font.height = static_cast<int16_t>(ReadI16(file, proc) * 3 / 4);
    ReadByte(file, proc);

    Stream s{file, proc};
    uint32_t current = ReadByte(file, proc);
    gfx.textCount = static_cast<int16_t>(static_cast<uint16_t>(gfx.textCount) - 1u);
    s.remaining() -= kHeaderBytes;

    bool found = true;
    while (!IsPrintable(current)) {
        // Past the end of the data only bytes of 255 follow: no colour and no character.
        if (s.atEndOfData() || !PassFunction(s, current, call) || !s.fits(1)) {
            found = false;
            break;
        }
        current = ReadByte(file, proc);
        s.take(1);
    }
    call.consumed = 0;
    if (!found) {
        // Nothing to draw; colours met on the way have been sent.
        s.skip(s.remaining());
        s.remaining() = 0;
        return;
    }

    // The text is the first printable character and as many bytes after it as the text count
    // says, each stored unchanged; the area keeps the first 506. Bytes beyond the area are not
    // read: the reader goes back to the record's end afterwards, which lands in the same place
    // whether they were read or not, and reading them could cost 32,767 bytes per record.
    uint8_t *chars = proc->text.chars;
    chars[0] = static_cast<uint8_t>(current);
    const int32_t collected = gfx.textCount > 1 ? gfx.textCount : 1;
    const uint32_t kept = std::min(static_cast<uint32_t>(collected), kTextChars);
    TakeBytes(file, proc, chars + 1, kept - 1, kept - 1);
    // The distance to the record's end is negative when the count ran beyond the record.
    s.remaining() -= static_cast<uint32_t>(collected - 1);
    s.skip(s.remaining() + (static_cast<uint32_t>(collected) - kept));
    s.remaining() = 0;

    SendMode(call, kModeText);
    SoDrawAttr(proc, VATTR_FONT, sizeof font, &font);
    const bool cut = collected > static_cast<int32_t>(kTextChars);
    SendText(call, kept, cut ? static_cast<int16_t>(kTextChars) : gfx.textCount);
}

}  // namespace vswpg
