/*
 * Assembles a PNG from a header and image data that is already filtered and deflated. WritePng
 * lets spng write the signature and the chunks ahead of the image, then writes IDAT and IEND
 * itself through WriteChunk, since spng's own image encoding starts from raw pixels. Both routes
 * end in the same OutputSink, so the order of the calls is the order of the file. The size helpers
 * give the row layout that the header promises.
 */
#include "convert/png/png_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <spng.h>
#include <zlib.h>

namespace vswpgconv {

namespace {

// Image data goes in IDAT chunks of this size (any size is valid; a round one keeps each chunk's
// checksum pass short).
constexpr size_t kIdatBytes = size_t{1} << 20;

unsigned Channels(uint8_t colourType) {
    switch (colourType) {
    case kPngRgb: return 3;
    case kPngRgba: return 4;
    default: return 1;
    }
}

// A refused write becomes SPNG_IO_ERROR, which stops spng and comes back to WritePng as rc.
int WriteToSink(spng_ctx *, void *user, void *data, size_t length) {
    auto *out = static_cast<OutputSink *>(user);
    return out->Write(data, length) ? 0 : SPNG_IO_ERROR;
}

void PutBigEndian(uint8_t *at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// The length field counts the data alone; the checksum covers type and data but not the length.
bool WriteChunk(OutputSink &out, const char type[4], const uint8_t *data, size_t n) {
    uint8_t head[8];
    PutBigEndian(head, static_cast<uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // zlib's crc32 returns its initial value for a null buffer, so calling it for the empty IEND
    // would throw away the checksum of the type.
    if (n > 0) crc = crc32(crc, data, static_cast<uInt>(n));
    uint8_t tail[4];
    PutBigEndian(tail, static_cast<uint32_t>(crc));
    return out.Write(head, 8) && out.Write(data, n) && out.Write(tail, 4);
}

struct SpngFree {
    void operator()(spng_ctx *ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

// Filters reach back whole bytes: 1-bit greyscale gives 1, 8-bit RGB gives 24 / 8 = 3.
size_t PngFilterBytes(const PngHeader &header) {
    const size_t bits = size_t{Channels(header.colourType)} * header.bitDepth;
    return bits < 8 ? 1 : bits / 8;
}

// 96 an inch is 3779.53 a metre, stored as 3780.
uint32_t PixelsPerMetre(uint32_t dpi) { return static_cast<uint32_t>(dpi / 0.0254 + 0.5); }

// Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
size_t PngRowBytes(const PngHeader &header) {
    return (size_t{header.width} * Channels(header.colourType) * header.bitDepth + 7) / 8;
}

bool WritePng(const PngHeader &header, Spool &imageData, OutputSink &out) {
    if (!imageData.ok()) {
        out.Fail(imageData.error());
        return false;
    }
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        out.Fail("out of memory while starting the PNG", Status::OutOfMemory);
        return false;
    }
    spng_ihdr ihdr{};
    ihdr.width = header.width;
    ihdr.height = header.height;
    ihdr.bit_depth = header.bitDepth;
    ihdr.color_type = header.colourType;
    int rc = spng_set_png_stream(ctx.get(), &WriteToSink, &out);
    if (rc == 0) rc = spng_set_ihdr(ctx.get(), &ihdr);
    if (rc == 0 && header.colourType == kPngIndexed) {
        spng_plte plte{};
        // The entry arrays of spng_plte and spng_trns hold 256, hence the cap here and on the
        // alpha below.
        plte.n_entries = static_cast<uint32_t>(std::min<size_t>(header.palette.size(), 256));
        for (uint32_t i = 0; i < plte.n_entries; ++i) {
            plte.entries[i] = {header.palette[i].r, header.palette[i].g, header.palette[i].b, 255};
        }
        rc = spng_set_plte(ctx.get(), &plte);
    }
    // The colour type decides which tRNS field is used, so the others can stay zero.
    if (rc == 0 && (!header.paletteAlpha.empty() || header.greyKey || header.rgbKey)) {
        spng_trns trns{};
        trns.gray = header.greyKey.value_or(0);
        if (header.rgbKey) {
            trns.red = header.rgbKey->r;
            trns.green = header.rgbKey->g;
            trns.blue = header.rgbKey->b;
        }
        trns.n_type3_entries = static_cast<uint32_t>(std::min<size_t>(header.paletteAlpha.size(), 256));
        for (uint32_t i = 0; i < trns.n_type3_entries; ++i) trns.type3_alpha[i] = header.paletteAlpha[i];
        rc = spng_set_trns(ctx.get(), &trns);
    }
    if (rc == 0 && header.pixelsPerMetre != 0) {
        spng_phys phys{};
        phys.ppu_x = phys.ppu_y = header.pixelsPerMetre;
        phys.unit_specifier = 1;  // the metre
        rc = spng_set_phys(ctx.get(), &phys);
    }
    // Writes everything due before the first IDAT, so the spng_set calls have to come first.
    if (rc == 0) rc = spng_encode_chunks(ctx.get());
    if (rc != 0) {
        // A sink that failed already says why in its own words.
        out.Fail(std::string("cannot write the PNG header: ") + spng_strerror(rc));
        return false;
    }
    const bool data = imageData.ReadAll(kIdatBytes, [&out](const uint8_t *bytes, size_t n) {
        return WriteChunk(out, "IDAT", bytes, n);
    });
    if (!data) {
        out.Fail(imageData.error());
        return false;
    }
    return WriteChunk(out, "IEND", nullptr, 0);
}

}  // namespace vswpgconv
