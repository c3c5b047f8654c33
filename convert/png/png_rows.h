// The rows of a PNG image as its compressed data holds them: each a filter-type byte followed by
// the row's bytes, filtered against the row above. Also the packing of pixels narrower than a
// byte (1, 2 and 4 bits, the leftmost pixel in the high bits), shared by scaling and re-encoding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vswpgconv {

// Filter types of the PNG format, the byte that starts every row.
enum class RowFilter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// How rows are filtered before compression. Indexed and narrow greyscale rows compress best as
// they are; truecolour rows gain much from filtering, the filter chosen for each row by the
// smallest sum of the filtered bytes taken as signed values (the usual heuristic).
enum class FilterChoice { None, Adaptive };

// Writes the filter byte then `n` filtered bytes of `row` to out (n + 1 bytes). `prev` is the row
// above (nullptr for the first row); bpp is the bytes a pixel, at least 1; scratch holds n bytes
// for the adaptive choice.
void FilterRow(FilterChoice choice, const uint8_t *row, const uint8_t *prev, size_t n, size_t bpp,
               uint8_t *out, uint8_t *scratch);

// Undoes FilterRow in place: `data` holds the filter byte then n bytes, `prev` the row above
// already unfiltered (nullptr: zeros). False for a filter byte that is no PNG filter.
bool UnfilterRow(uint8_t *data, const uint8_t *prev, size_t n, size_t bpp);

// Pixel `x` of a row packed `depth` bits a pixel (1, 2, 4 or 8).
inline uint8_t PackedPixel(const uint8_t *row, size_t x, unsigned depth) {
    if (depth == 8) return row[x];
    const size_t bit = x * depth;
    const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
    return static_cast<uint8_t>((row[bit / 8] >> shift) & ((1u << depth) - 1));
}

// Packs `count` values (each below 2^depth) into a row of depth bits a pixel; the padding bits of
// the last byte are zero.
void PackPixels(const uint8_t *values, size_t count, unsigned depth, uint8_t *out);

}  // namespace vswpgconv
