/*
 * Writes a complete RGB PNG without compressing: rows are pulled from a callback one at a time,
 * cut into stored deflate blocks, and each block is sent as one IDAT chunk. Two checksums run
 * alongside, a CRC for each chunk and one Adler-32 over all the row bytes, which closes the zlib
 * stream in the last block. Memory stays at about one row and one block, whatever the height.
 */
#include "convert/svg/stored_png.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <vector>

#if VSWPG_HAVE_PNG_ENCODER
#include <zlib.h>
#endif

namespace vswpgconv {

namespace {

// The checksums of the format: zlib's where the build has zlib; the browser's build, which has
// none, computes its own.
#if VSWPG_HAVE_PNG_ENCODER
uint32_t Crc32(uint32_t crc, const uint8_t *p, size_t n) {
    for (size_t at = 0; at < n;) {  // zlib takes at most 4 GiB a call
        const size_t m = std::min<size_t>(n - at, 1u << 30);
        crc = static_cast<uint32_t>(crc32(crc, p + at, static_cast<uInt>(m)));
        at += m;
    }
    return crc;
}

uint32_t Adler32(uint32_t adler, const uint8_t *p, size_t n) {
    for (size_t at = 0; at < n;) {
        const size_t m = std::min<size_t>(n - at, 1u << 30);
        adler = static_cast<uint32_t>(adler32(adler, p + at, static_cast<uInt>(m)));
        at += m;
    }
    return adler;
}
#else
const std::array<uint32_t, 256> &CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // The CRC is computed low bit first, so the polynomial is in its reflected form and
            // the shift goes right.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t Crc32(uint32_t crc, const uint8_t *p, size_t n) {
    const auto &t = CrcTable();
    // Inverting on entry and again on exit matches zlib's crc32: 0 starts a new sum, and a result
    // can be passed back in to continue it, as Chunk does.
    crc ^= 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(uint32_t adler, const uint8_t *p, size_t n) {
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    for (size_t i = 0; i < n; ++i) {
        // Reducing after each byte keeps both sums below 65521, so neither can overflow 32 bits.
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}
#endif

void PutBe32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::ostream &out, const char type[4], const std::vector<uint8_t> &data) {
    std::vector<uint8_t> head;
    PutBe32(head, static_cast<uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    // The CRC covers the type and the data but not the length, hence the skip of the first 4
    // bytes.
    const uint32_t crc = Crc32(Crc32(0, head.data() + 4, 4), data.data(), data.size());
    std::vector<uint8_t> tail;
    PutBe32(tail, crc);
    out.write(reinterpret_cast<const char *>(head.data()), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    out.write(reinterpret_cast<const char *>(tail.data()), static_cast<std::streamsize>(tail.size()));
}

}  // namespace

void WritePngRgb(std::ostream &out, uint32_t width, uint32_t height,
                 const std::function<void(uint32_t y, uint8_t *rgb)> &rowRgb) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.write(reinterpret_cast<const char *>(kSignature), sizeof kSignature);
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
    Chunk(out, "IHDR", ihdr);

    // The zlib stream of stored blocks, one IDAT chunk per block of at most 65535 bytes.
    constexpr size_t kBlock = 65535;
    // Each row is preceded by its filter byte: a width of 2 gives 7 bytes, and 2 such rows a total
    // of 14.
    const size_t rowBytes = 1 + size_t{width} * 3;
    const uint64_t total = uint64_t{rowBytes} * height;
    std::vector<uint8_t> row(rowBytes, 0);
    std::vector<uint8_t> block;
    block.reserve(kBlock + 16);
    uint32_t adler = 1;
    uint64_t written = 0;
    uint32_t y = 0;
    size_t inRow = rowBytes;  // bytes of row already taken; rowBytes: the next row is due
    bool first = true;
    // The body runs once even when total is 0, since the stream still needs a final block and its
    // checksum.
    do {
        block.clear();
        if (first) block.insert(block.end(), {0x78, 0x01});
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, total - written));
        const bool last = written + n == total;
        // A stored block starts with its final flag, then the length and its complement, low byte
        // first: 14 bytes give 0E 00 F1 FF.
        block.push_back(last ? 1 : 0);
        block.push_back(static_cast<uint8_t>(n));
        block.push_back(static_cast<uint8_t>(n >> 8));
        block.push_back(static_cast<uint8_t>(~n));
        block.push_back(static_cast<uint8_t>(~n >> 8));
        for (size_t taken = 0; taken < n;) {
            // A row may span blocks, so inRow outlives the block loop. With a width of 30000 a row
            // has 90001 bytes: the first block takes 65535 and the next begins with the other
            // 24466.
            if (inRow == rowBytes) {
                row[0] = 0;  // no filter
                // Clearing the row leaves black, not the previous row's pixels, wherever the
                // callback writes nothing.
                std::fill(row.begin() + 1, row.end(), 0);
                rowRgb(y++, row.data() + 1);
                inRow = 0;
            }
            const size_t m = std::min(n - taken, rowBytes - inRow);
            adler = Adler32(adler, row.data() + inRow, m);
            block.insert(block.end(), row.begin() + static_cast<std::ptrdiff_t>(inRow),
                         row.begin() + static_cast<std::ptrdiff_t>(inRow + m));
            inRow += m;
            taken += m;
        }
        written += n;
        if (last) PutBe32(block, adler);
        Chunk(out, "IDAT", block);
        first = false;
    } while (written < total);
    Chunk(out, "IEND", {});
}

}  // namespace vswpgconv
