// The bounds every format keeps to, beside its own: amplifiers that a few bytes of a file can
// turn into minutes of work or a file no program opens. A bound reached stops the conversion with
// one line that names it and the option that raises it (convert.h holds the defaults).
//
// - Pages: a PDF holds every page, and an end record of two bytes makes the next one.
// - The pixels the bitmaps of a vector picture are drawn in, together: a bitmap of one pixel may
//   be placed in a box of the whole page, and SVG and PNG resample it to every pixel of that box
//   (the SVG then compresses and encodes them); a PDF embeds the bitmap's own pixels.
// - The elements of an SVG: a renderer refuses a document of more than it can hold (librsvg
//   stops at a million), so that an SVG beyond them would be written for nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/interpreter.h"
#include "convert/output_sink.h"

namespace vswpgconv {

struct PictureBounds {
    double scale = 1.0;
    size_t page = 0;           // the page written (0: the first), unless everyPage
    bool everyPage = false;    // the format writes every page (PDF without --page)
    bool resampled = true;     // bitmaps resampled to their boxes (SVG, PNG), else embedded (PDF)
    uint64_t maxPages = 0;
    uint64_t maxBitmapPixels = 0;
};

// The pages and bitmaps a writer is given, counted against bounds before it gets them.
class BoundedPictureSink : public vswpghost::PictureSink {
public:
    BoundedPictureSink(vswpghost::PictureSink &writer, const PictureBounds &bounds) : writer_(writer), bounds_(bounds) {}

    bool Begin(const vswpghost::Picture &picture) override;
    bool Item(const vswpghost::VectorPicture &window, const vswpghost::Item &item, size_t page) override;
    bool TakesBitmaps() const override { return writer_.TakesBitmaps(); }
    bool Bitmap(const vswpghost::VectorPicture &frame, const vswpghost::PlacedBitmap &bitmap, size_t page) override;
    bool Shape(const vswpghost::VectorPicture &frame, const vswpghost::Shape &shape, size_t page) override;
    bool Line(uint32_t row, const uint8_t *bytes) override { return writer_.Line(row, bytes); }
    bool End(size_t pages) override { return writer_.End(pages); }
    std::string error() const override { return error_.empty() ? writer_.error() : error_; }

private:
    bool Written(size_t page) const { return bounds_.everyPage || page == (bounds_.page == 0 ? 1 : bounds_.page); }
    bool CountPage(size_t page);
    bool Fail(std::string why);

    vswpghost::PictureSink &writer_;
    PictureBounds bounds_;
    double width_ = 0, height_ = 0;  // of a page, in output pixels
    vswpghost::Picture frame_;
    uint64_t bitmapPixels_ = 0;
    std::string error_;
};

// An SVG on its way to target, its elements counted: the sink fails above maxElements.
class SvgElementBound : public OutputSink {
public:
    SvgElementBound(OutputSink &target, uint64_t maxElements) : target_(target), max_(maxElements) {}

protected:
    bool DoWrite(const void *data, size_t n) override;
    bool DoFlush() override;

private:
    OutputSink &target_;
    uint64_t max_;
    uint64_t elements_ = 0;
    bool afterOpen_ = false;  // the last byte written was "<"
};

}  // namespace vswpgconv
