// The pixels of a Bitmap_Data record, decoded into the model's bitmap: palette indices of 1, 2, 4
// or 8 bits become 8-bit rows with the colour table, 24-bit pixels stay 24-bit rows (red, green,
// blue). Rows are stored top first and carry no padding: ceil(width x bits / 8) bytes each.
//
// Bitmap_Data: u16 width, u16 height, u8 colour format, u8 compression (0 none, 1 run-length,
// bitmap_rle.h), a u16 of unknown meaning, then the pixel data to the record's end.
#pragma once

#include <cstdint>

#include "convert/level2/byte_reader.h"
#include "convert/level2/drawing_state.h"
#include "convert/level2/model.h"

namespace vswpgconv::level2 {

struct BitmapDataHeader {
    uint16_t width = 0, height = 0;
    uint8_t format = 0;
    uint8_t compression = 0;
};

// Reads the header at the body's position; false when the body lacks it.
bool ReadBitmapDataHeader(RecordBody &body, BitmapDataHeader &header);

// Bits per pixel of a colour format code, 0 for a code that is not known.
uint8_t BitsOfColourFormat(uint8_t format);

enum class BitmapEnd : uint8_t {
    Complete,
    OutOfData,           // the data ends before the last row
    Damaged,             // an undefined code, or one that crosses a row's end
    UnknownFormat,
    UnknownCompression,
};

struct BitmapDecode {
    BitmapEnd end = BitmapEnd::Complete;
    uint32_t rows = 0;  // decoded
    uint8_t code = 0;   // Damaged: the code
};

// Decodes the pixel data at the body's position into out, its colours from palette.
BitmapDecode DecodeBitmap(RecordBody &body, const BitmapDataHeader &header, const Palette &palette, BitmapPicture &out);

}  // namespace vswpgconv::level2
