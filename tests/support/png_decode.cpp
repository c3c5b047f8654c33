/*
 * Decodes PNGs, zlib streams and base64 so that tests can compare pixels. DecodePng first joins
 * the image data chunks and inflates them with zlib as a separate check, then lets libspng decode
 * the same bytes to RGBA. FirstRowColours unwraps the base64 of an SVG when asked and takes its
 * colours from DecodePng.
 */
#include "png_decode.h"

#include <memory>

#include <spng.h>
#include <zlib.h>

namespace wpgtest {

namespace {

// zlib's own check of the image data: every IDAT together one stream whose checksum holds.
bool ImageDataChecks(const std::string &png, std::string &error) {
    std::string data;
    // Starts after the 8-byte signature. A chunk is 12 bytes plus its data: length, type and CRC
    // of 4 bytes each. A 13-byte IHDR at 8 thus takes 25 bytes, and the next chunk starts at 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto *p = reinterpret_cast<const uint8_t *>(png.data() + at);
        const size_t n = (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | p[3];
        if (at + 12 + n > png.size()) break;
        // One zlib stream may be split between IDAT chunks at any byte, so the parts are joined
        // before inflating.
        if (png.compare(at + 4, 4, "IDAT") == 0) data.append(png, at + 8, n);
        at += 12 + n;
    }
    const bool whole = InflateZlib(data.data(), data.size()).whole;
    if (!whole) error = "the image data is not one whole zlib stream with a good checksum";
    return whole;
}

}  // namespace

Inflated InflateZlib(const void *data, size_t size) {
    Inflated out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return out;
    char chunk[1 << 14];
    z.next_in = static_cast<Bytef *>(const_cast<void *>(data));
    z.avail_in = static_cast<uInt>(size);
    int rc = Z_OK;
    // Runs until the stream ends or inflate reports an error. Input that stops early ends the loop
    // too, as inflate returns Z_BUF_ERROR once it can make no progress.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.bytes.append(chunk, sizeof chunk - z.avail_out);
    }
    // zlib reports Z_STREAM_END only after the checksum matched; the second test turns down bytes
    // left over after the stream.
    out.whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return out;
}

DecodedPng DecodePng(const std::string &png) {
    DecodedPng out;
    if (!ImageDataChecks(png, out.error)) return out;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) {
        out.error = "no context";
        return out;
    }
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    // From here the first call that fails keeps its code in rc and skips the later steps, so the
    // error text names the real cause.
    int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size());
    spng_ihdr ihdr{};
    if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    size_t size = 0;
    if (rc == 0) rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if (rc == 0) {
        out.rgba.resize(size);
        rc = spng_decode_image(ctx.get(), out.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    }
    if (rc != 0) {
        out.error = spng_strerror(rc);
        return out;
    }
    spng_trns trns{};
    // A nonzero result here means only that there is no tRNS chunk to report, so it does not fail
    // the decode.
    out.hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
    out.width = ihdr.width;
    out.height = ihdr.height;
    out.bitDepth = ihdr.bit_depth;
    out.colourType = ihdr.color_type;
    out.ok = true;
    return out;
}

}  // namespace wpgtest

namespace wpgtest {

std::string DecodeBase64(const std::string &text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // bits counts the bits not yet written out. For "TW" the values 19 and 22 give 19 x 64 + 22 =
    // 1238 in 12 bits; shifting by 4 leaves 77, the letter M, and 4 bits wait for the next
    // character.
    unsigned bits = 0, value = 0;
    for (char ch : text) {
        if (ch == '=') break;
        const size_t at = kAlphabet.find(ch);
        if (at == std::string::npos) return "<bad character>";
        value = (value << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

std::vector<uint32_t> FirstRowColours(const std::string &out, bool svg, size_t count) {
    std::string png = out;
    if (svg) {
        const std::string prefix = "data:image/png;base64,";
        const size_t at = out.find(prefix);
        if (at == std::string::npos) return {};
        const size_t start = at + prefix.size();
        png = DecodeBase64(out.substr(start, out.find('"', start) - start));
    }
    const DecodedPng image = DecodePng(png);
    std::vector<uint32_t> row;
    // An image that failed to decode has width 0, so the result is then empty.
    for (uint32_t x = 0; x < count && x < image.width; ++x) {
        const uint8_t *p = image.pixel(x, 0);
        row.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
    return row;
}

}  // namespace wpgtest
