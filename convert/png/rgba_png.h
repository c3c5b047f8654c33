// A PNG of 8-bit RGBA rows, straight (not premultiplied) alpha: the PNG of a vector picture drawn
// without a background, where each pixel is as transparent as the drawing left it. The rows are
// deflated as they come and the file is written at the end, as the bitmap writer does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/png/image_deflater.h"
#include "convert/png/png_bitmap.h"
#include "convert/png/png_file.h"
#include "convert/sink/output_sink.h"
#include "convert/sink/spool.h"

namespace vswpgconv {

class RgbaPng {
public:
    RgbaPng(OutputSink &out, const PngBitmapOptions &options) : out_(out), options_(options) {}

    // width x height pixels, each side at least 1. False with error() set.
    bool Begin(uint32_t width, uint32_t height);
    // The next row: width x 4 bytes, R G B A.
    bool Row(const uint8_t *rgba);
    // Every row has come: the file goes to the sink.
    bool End();

    const std::string &error() const { return error_; }

private:
    bool Fail(std::string why);

    OutputSink &out_;
    PngBitmapOptions options_;
    PngHeader header_;
    std::unique_ptr<Spool> spool_;
    std::unique_ptr<ImageDeflater> deflater_;
    std::string error_;
};

}  // namespace vswpgconv
