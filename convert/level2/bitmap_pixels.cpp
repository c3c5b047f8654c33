/*
 * Decodes one bitmap record into rows of the picture model. The header is read first, which leaves
 * the body at the pixel data; DecodeBitmap then checks the two codes, fills in the model header
 * and runs a row decoder between two adapters, one pulling bytes from the body, the other
 * appending each row to out.lines. Stored rows are packed, while model rows hold one byte per
 * index or three per pixel, so two row lengths are in play.
 */
#include "convert/level2/bitmap_pixels.h"

#include "convert/level2/bitmap_rle.h"

namespace vswpgconv::level2 {

namespace {

constexpr uint8_t kUncompressed = 0;
constexpr uint8_t kRunLength = 1;

// Colour format codes and their depths. 2 and 3 follow from the spacing of the codes (1, then 8
// bits at 4, 24 at 8).
struct ColourFormat {
    uint8_t code;
    uint8_t bits;
};
constexpr ColourFormat kColourFormats[] = {{1, 1}, {2, 2}, {3, 4}, {4, 8}, {8, 24}};

class BodyBytes : public ByteSource {
public:
    explicit BodyBytes(RecordBody &body) : body_(body) {}
    bool Next(uint8_t &byte) override { return body_.Next(byte); }

private:
    RecordBody &body_;
};

// Stored rows into the model's rows: indices widened to a byte each, 24-bit rows as they are.
class ModelRows : public RowSink {
public:
    ModelRows(BitmapPicture &out, uint32_t width, uint32_t bits) : out_(out), width_(width), bits_(bits) {}
    void Row(uint32_t, const uint8_t *bytes) override {
        std::vector<uint8_t> &lines = out_.lines;
        if (bits_ == 24 || bits_ == 8) {
            // At 8 and 24 bits the model's row length equals the stored one, so this copies
            // exactly the row the decoder filled.
            lines.insert(lines.end(), bytes, bytes + out_.bytesPerLine);
        } else {
            // The leftmost pixel sits in the highest bits. At 2 bits, perByte is 4 and mask 3:
            // pixel 5 lies in byte 1 with shift 8 - 2 * 2 = 4, so a byte 0x1B yields index 1.
            const uint32_t perByte = 8 / bits_, mask = (1u << bits_) - 1;
            for (uint32_t x = 0; x < width_; ++x) {
                const uint32_t shift = 8 - bits_ * (x % perByte + 1);
                lines.push_back(static_cast<uint8_t>((bytes[x / perByte] >> shift) & mask));
            }
        }
        ++out_.linesReceived;
    }

private:
    BitmapPicture &out_;
    uint32_t width_, bits_;
};

}  // namespace

bool ReadBitmapDataHeader(RecordBody &body, BitmapDataHeader &header) {
    header.width = body.U16();
    header.height = body.U16();
    header.format = body.U8();
    header.compression = body.U8();
    body.U16();
    return !body.shortRead();
}

uint8_t BitsOfColourFormat(uint8_t format) {
    for (const ColourFormat &f : kColourFormats)
        if (f.code == format) return f.bits;
    return 0;
}

BitmapDecode DecodeBitmap(RecordBody &body, const BitmapDataHeader &header, const Palette &palette, BitmapPicture &out) {
    BitmapDecode decode;
    const uint8_t bits = BitsOfColourFormat(header.format);
    if (bits == 0) {
        decode.end = BitmapEnd::UnknownFormat;
        return decode;
    }
    if (header.compression != kUncompressed && header.compression != kRunLength) {
        decode.end = BitmapEnd::UnknownCompression;
        return decode;
    }
    // Reset only after both codes are accepted, so an unknown format or compression leaves out
    // untouched.
    out = BitmapPicture();
    WpgBitmapHeader &h = out.header;
    h.size = sizeof(WpgBitmapHeader);
    h.kind = 8;
    h.width = h.width2 = header.width;
    h.height = header.height;
    h.one = h.one2 = 1;
    h.bitsPerPixel = bits == 24 ? 24 : 8;
    out.bytesPerLine = uint32_t{header.width} * (bits == 24 ? 3 : 1);
    if (bits != 24) {
        out.paletteSent = true;
        out.palette = palette.For(bits);
    }
    // Rounded up to whole bytes: 10 pixels of 1 bit are stored in (10 + 7) / 8 = 2 bytes but
    // become 10 bytes in the model.
    const uint32_t storedRowBytes = static_cast<uint32_t>((uint64_t{header.width} * bits + 7) / 8);
    BodyBytes in(body);
    ModelRows rows(out, header.width, bits);
    const RleResult r = header.compression == kRunLength ? DecodeRle(in, storedRowBytes, header.height, rows)
                                                         : DecodeRaw(in, storedRowBytes, header.height, rows);
    // Also set when decoding stops early; the rows finished by then remain in out.
    decode.rows = r.rows;
    decode.code = r.code;
    decode.end = r.end == RleEnd::Complete    ? BitmapEnd::Complete
                 : r.end == RleEnd::OutOfData ? BitmapEnd::OutOfData
                                              : BitmapEnd::Damaged;
    return decode;
}

}  // namespace vswpgconv::level2
