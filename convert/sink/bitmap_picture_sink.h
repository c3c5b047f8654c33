// Where the interpreter's bitmap pictures meet the bitmap writers: a PictureSink that sends a
// bitmap picture's description and lines to a BitmapSink (PngBitmap, PdfBitmap, SvgBitmap) as
// they come, and any other picture to the writer it wraps.
#pragma once

#include <memory>
#include <string>

#include "convert/sink/bitmap_sink.h"
#include "convert/model/picture_sink.h"
#include "convert/sink/output_sink.h"

namespace vswpgconv {

// The description of a bitmap picture as the writers take it, at the given scale.
BitmapInfo BitmapInfoOf(const BitmapPicture &bitmap, double scale);

class BitmapPictureSink : public PictureSink {
public:
    // page: the page asked for (0 or 1 for a bitmap, which has one); other may be null when only
    // bitmap pictures are expected (anything else is then refused).
    BitmapPictureSink(std::unique_ptr<BitmapSink> bitmap, std::unique_ptr<PictureSink> other, double scale,
                      size_t page, OutputSink &out);

    bool Begin(const Picture &picture) override;
    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override;
    // The bitmaps of a vector picture go to the writer of the vector picture.
    bool TakesBitmaps() const override { return other_ && other_->TakesBitmaps(); }
    bool Bitmap(const VectorPicture &frame, const PlacedBitmap &bitmap, size_t page) override;
    bool Shape(const VectorPicture &frame, const vswpgconv::Shape &shape, size_t page) override;
    bool Line(uint32_t row, const uint8_t *bytes) override;
    bool End(size_t pages) override;
    Status status() const override;
    std::string error() const override;

private:
    bool Fail(std::string why, Status status);

    std::unique_ptr<BitmapSink> bitmap_;
    std::unique_ptr<PictureSink> other_;
    double scale_;
    size_t page_;
    OutputSink &out_;
    bool isBitmap_ = false;
    std::string error_;
    Status status_ = Status::Ok;
};

}  // namespace vswpgconv
