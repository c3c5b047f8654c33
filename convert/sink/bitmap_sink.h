// How a bitmap reaches a writer: its description once, then its lines in the order the filter
// delivers them, then the end. Nothing of the picture is kept on the way: a writer that must hold
// lines (a resampler, a PDF strip) holds what it needs itself.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/model/picture.h"

namespace vswpgconv {

// A bitmap as the converter resolved it.
struct BitmapInfo {
    uint32_t width = 0;   // pixels, 1 to 65535
    uint32_t height = 0;  // lines, 1 to 65535
    // Bits per pixel of the lines as delivered: 1, 4 (a 2-bit picture arrives widened to 4), 8, 24.
    uint16_t bitsPerPixel = 0;
    // The colours of the indices (1, 4 and 8 bits): always filled; for 1 bit without a palette
    // from the file it is black then white, and grey says so.
    std::vector<Rgb> palette;
    bool grey = false;          // 1 bit, no palette sent: 0 is black, 1 white
    uint32_t bytesPerLine = 0;  // (width x bitsPerPixel + 7) / 8
    // Output pixels per bitmap pixel across and down (the --scale of a bitmap picture).
    double scale = 1.0;
};

class BitmapSink {
public:
    virtual ~BitmapSink() = default;
    // False with the sink failed (out of memory, the output failed) stops the conversion.
    virtual bool Begin(const BitmapInfo &info) = 0;
    // Line row (0 the top) of bytesPerLine bytes, rows in increasing order, each at most once.
    virtual bool Line(uint32_t row, const uint8_t *bytes) = 0;
    // Every line that will come has come; rows never given are transparent.
    virtual bool End() = 0;
};

}  // namespace vswpgconv
