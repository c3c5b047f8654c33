// Where the interpreter's bitmap pictures meet the bitmap writers: a PictureSink that sends a
// bitmap picture's description and lines to a BitmapSink (PngBitmap, PdfBitmap, SvgBitmap) as
// they come, and any other picture to the writer it wraps. Also the SVG of a bitmap picture: the
// same compressed PNG, base64 in a data URI, scaled by the SVG's size.
#pragma once

#include <memory>
#include <string>

#include "convert/base64_sink.h"
#include "convert/bitmap_sink.h"
#include "convert/interpreter.h"
#include "convert/output_sink.h"
#include "convert/png_bitmap.h"

namespace vswpgconv {

// The description of a bitmap picture as the writers take it, at the given scale.
BitmapInfo BitmapInfoOf(const vswpghost::BitmapPicture &bitmap, double scale);

class BitmapPictureSink : public vswpghost::PictureSink {
public:
    // page: the page asked for (0 or 1 for a bitmap, which has one); other may be null when only
    // bitmap pictures are expected (anything else is then refused).
    BitmapPictureSink(std::unique_ptr<BitmapSink> bitmap, std::unique_ptr<vswpghost::PictureSink> other, double scale,
                      size_t page, OutputSink &out);

    bool Begin(const vswpghost::Picture &picture) override;
    bool Item(const vswpghost::VectorPicture &window, const vswpghost::Item &item, size_t page) override;
    // The bitmaps of a vector picture go to the writer of the vector picture.
    bool TakesBitmaps() const override { return other_ && other_->TakesBitmaps(); }
    bool Bitmap(const vswpghost::VectorPicture &frame, const vswpghost::PlacedBitmap &bitmap, size_t page) override;
    bool Shape(const vswpghost::VectorPicture &frame, const vswpghost::Shape &shape, size_t page) override;
    bool Line(uint32_t row, const uint8_t *bytes) override;
    bool End(size_t pages) override;
    std::string error() const override;

private:
    bool Fail(std::string why);

    std::unique_ptr<BitmapSink> bitmap_;
    std::unique_ptr<vswpghost::PictureSink> other_;
    double scale_;
    size_t page_;
    OutputSink &out_;
    bool isBitmap_ = false;
    std::string error_;
};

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

}  // namespace vswpgconv
