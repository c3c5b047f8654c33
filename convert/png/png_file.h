// A whole PNG file into an output sink: the signature and the chunks before the image data
// (IHDR, PLTE, tRNS) from the PNG library, then the compressed image data, already made, in IDAT
// chunks, then IEND.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/sink/bitmap_sink.h"
#include "convert/sink/output_sink.h"
#include "convert/sink/spool.h"

namespace vswpgconv {

// Colour types of the PNG format.
constexpr uint8_t kPngGrey = 0;
constexpr uint8_t kPngRgb = 2;
constexpr uint8_t kPngIndexed = 3;
constexpr uint8_t kPngRgba = 6;

struct PngHeader {
    uint32_t width = 0, height = 0;
    uint8_t bitDepth = 8;
    uint8_t colourType = kPngRgb;
    std::vector<Rgb> palette;         // indexed only
    std::vector<uint8_t> paletteAlpha;  // indexed: the alpha of the first entries (tRNS)
    std::optional<uint16_t> greyKey;    // greyscale: the one value that is transparent (tRNS)
    std::optional<Rgb> rgbKey;         // RGB: the one colour that is transparent (tRNS)
    // The resolution (pHYs), in pixels a metre as the format counts; 0: none written, and a
    // viewer takes its own (mostly 96 or 72 an inch).
    uint32_t pixelsPerMetre = 0;
};

// Pixels an inch as the pixels a metre of pHYs, rounded.
uint32_t PixelsPerMetre(uint32_t dpi);

// Bytes a pixel for the filters (at least 1) and bytes an unfiltered row, for a header.
size_t PngFilterBytes(const PngHeader &header);
size_t PngRowBytes(const PngHeader &header);

// Writes the file. False with out failed (the reason in out.error()).
bool WritePng(const PngHeader &header, Spool &imageData, OutputSink &out);

}  // namespace vswpgconv
