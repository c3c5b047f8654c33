/*
 * Embeds PNGs in SVG in two ways. SvgBitmap writes the document of one bitmap as a stream: Begin
 * leaves the image's href attribute open, the PNG encoder's bytes pass through base64 into it, and
 * End closes it, so the calls must come in that order. CompressedPng instead returns a function
 * that encodes one bitmap, pulled row by row, to a given stream.
 */
#include "convert/svg/svg_bitmap.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "convert/pixels/number_text.h"
#include "convert/pixels/resample.h"
#include "convert/svg/stored_png.h"

namespace vswpgconv {

SvgBitmap::SvgBitmap(OutputSink &out, PngBitmapOptions options)
    : out_(out), base64_(out), png_(base64_, options), maxPixels_(options.maxPixels) {}

bool SvgBitmap::Begin(const BitmapInfo &info) {
    // The image is embedded at the output's size, so that every renderer shows it 1:1 with the
    // pixels the converter chose (some smooth a scaled image whatever image-rendering says); one
    // larger than the pixel bound is embedded at its own size and left to the renderer to scale.
    BitmapInfo pixels = info;
    uint64_t width = Resampler::OutputSize(info.width, info.scale), height = Resampler::OutputSize(info.height, info.scale);
    // When the image falls back to its own size, only the viewBox and the PNG change: a 100 x 50
    // bitmap at scale 3 is still declared 300 x 150, over a viewBox of 100 x 50.
    if (width == 0 || height == 0 || width * height > maxPixels_) {
        pixels.scale = 1.0;
        width = info.width;
        height = info.height;
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    out_.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
             "width=\"" + NumberText(info.width * info.scale) + "\" height=\"" +
             NumberText(info.height * info.scale) + "\" viewBox=\"0 0 " + w + " " + h + "\">\n" +
             "<image x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h +
             "\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" style=\"image-rendering:pixelated\" "
             "xlink:href=\"data:image/png;base64,");
    if (!png_.Begin(pixels)) {
        // The encoder writes to base64_, so the reason is taken from there and passed to the sink
        // the caller sees.
        out_.Fail(base64_.error(), base64_.status());
        return false;
    }
    return out_.ok();
}

bool SvgBitmap::Line(uint32_t row, const uint8_t *bytes) {
    if (png_.Line(row, bytes)) return true;
    out_.Fail(base64_.error(), base64_.status());
    return false;
}

bool SvgBitmap::End() {
    // The encoder's last bytes must be in before base64 is finished, and the closing quote may
    // follow only after both.
    if (!png_.End() || !base64_.Finish()) {
        out_.Fail(base64_.error(), base64_.status());
        return false;
    }
    return out_.Put("\"/>\n</svg>\n");
}

EncodePng CompressedPng(PngBitmapOptions options) {
    options.threads = 1;
    return [options](std::ostream &out, uint32_t width, uint32_t height, const RowRgb &rowRgb) {
        if (width > 65535 || height > 65535) {
            WritePngRgb(out, width, height, rowRgb);
            return std::string();
        }
        OstreamSink sink(out, "cannot write the SVG output");
        PngBitmapOptions png = options;
        // The bound is raised to fit this bitmap: with a bound of 1000000, a 2000 x 1000 one gets
        // 2000000.
        png.maxPixels = std::max<uint64_t>(png.maxPixels, uint64_t{width} * height);
        PngBitmap encoder(sink, png);
        BitmapInfo info;
        info.width = width;
        info.height = height;
        info.bitsPerPixel = 24;
        info.bytesPerLine = width * 3;
        std::vector<uint8_t> rgb(info.bytesPerLine);
        bool ok = encoder.Begin(info);
        for (uint32_t y = 0; ok && y < height; ++y) {
            std::fill(rgb.begin(), rgb.end(), 0);
            rowRgb(y, rgb.data());
            ok = encoder.Line(y, rgb.data());
        }
        ok = ok && encoder.End();
        if (ok) return std::string();
        // Success is reported as an empty string, so a failure without a sink error needs a text
        // of its own.
        return sink.error().empty() ? std::string("cannot encode a bitmap of the picture as PNG") : sink.error();
    };
}

}  // namespace vswpgconv
