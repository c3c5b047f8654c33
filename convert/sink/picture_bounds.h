// The bounds every format keeps to beside its own, on what a few bytes of a file can turn into
// minutes of work: a PictureSink before the writer, which counts what the reader hands on and
// stops the picture with one line that names the bound and the option that raises it
// (convert/model/limits.h holds the defaults).
//
// - Pages: a PDF holds every page, and an end record of two bytes makes the next one.
// - The pixels the bitmaps of a vector picture are drawn in, together: a bitmap of one pixel may
//   be placed in a box of the whole page, and SVG and PNG resample it to every pixel of that box
//   (the SVG then compresses and encodes them); a PDF embeds the bitmap's own pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/model/picture_sink.h"
#include "convert/pixels/pixel_space.h"

namespace vswpgconv {

struct PictureBounds {
    double scale = 1.0;
    size_t page = 0;         // the page written (0: the first), unless everyPage
    bool everyPage = false;  // the format writes every page (PDF without --page)
    bool resampled = true;   // bitmaps resampled to their boxes (SVG, PNG), else embedded (PDF)
    uint64_t maxPages = 0;
    uint64_t maxBitmapPixels = 0;
};

// The pages and bitmaps a writer is given, counted against bounds before it gets them.
class BoundedPictureSink : public PictureSink {
public:
    BoundedPictureSink(PictureSink &writer, const PictureBounds &bounds) : writer_(writer), bounds_(bounds) {}

    bool Begin(const Picture &picture) override;
    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override;
    bool TakesBitmaps() const override { return writer_.TakesBitmaps(); }
    bool Bitmap(const VectorPicture &frame, const PlacedBitmap &bitmap, size_t page) override;
    bool Shape(const VectorPicture &frame, const vswpgconv::Shape &shape, size_t page) override;
    bool Line(uint32_t row, const uint8_t *bytes) override { return writer_.Line(row, bytes); }
    bool End(size_t pages) override { return writer_.End(pages); }
    Status status() const override { return error_.empty() ? writer_.status() : Status::Bound; }
    std::string error() const override { return error_.empty() ? writer_.error() : error_; }

private:
    bool Written(size_t page) const { return bounds_.everyPage || page == (bounds_.page == 0 ? 1 : bounds_.page); }
    bool CountPage(size_t page);
    bool Fail(std::string why);

    PictureSink &writer_;
    PictureBounds bounds_;
    bool vector_ = false;
    PixelFrame pixels_;              // of a vector picture's page, in output pixels
    double width_ = 0, height_ = 0;  // of a page, in output pixels
    uint64_t bitmapPixels_ = 0;
    std::string error_;
};

}  // namespace vswpgconv
