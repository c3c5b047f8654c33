// The PNGs inside an SVG, made by the PNG encoder (convert/png/png_bitmap.h): the document of a
// bitmap picture, and the encoder of the bitmaps a vector picture holds. A build without the PNG
// encoder (the browser's) has neither: its SVG holds stored PNGs (convert/svg/stored_png.h).
#pragma once

#include <cstdint>

#include "convert/png/png_bitmap.h"
#include "convert/sink/base64_sink.h"
#include "convert/sink/bitmap_sink.h"
#include "convert/sink/output_sink.h"
#include "convert/svg/svg_writer.h"

namespace vswpgconv {

// The SVG document of a bitmap picture: its size times the scale, one image (drawn without
// smoothing), the PNG of PngBitmap at the output's size in base64.
class SvgBitmap : public BitmapSink {
public:
    explicit SvgBitmap(OutputSink &out, PngBitmapOptions options = {});

    bool Begin(const BitmapInfo &info) override;
    bool Line(uint32_t row, const uint8_t *bytes) override;
    bool End() override;

private:
    OutputSink &out_;
    Base64Sink base64_;
    PngBitmap png_;
    uint64_t maxPixels_;
};

// The bitmaps of a vector picture in its SVG, compressed by the PNG encoder in the caller's thread
// (a picture may hold many small ones). Sides beyond what the encoder takes are stored.
EncodePng CompressedPng(PngBitmapOptions options);

}  // namespace vswpgconv
