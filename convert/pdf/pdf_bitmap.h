// A bitmap picture as a PDF of one page: the bitmap is one image of the page, its rows compressed
// as the PNG's are (PDF's Flate filter takes the PNG row filters as its predictor 15), so a PDF
// is made as fast as a PNG, in the memory of a few strips, at any width and height the format
// allows. The page is the bitmap's size at 96 pixels an inch times the scale. Up to
// kLargestDoubledImage, the image is the PNG's pixels, each repeated twice across and down: poppler
// smooths an image it enlarges less than four times (whatever /Interpolate says) but averages one
// it reduces, so the page at its own size shows the PNG's pixels, in poppler as in every other
// viewer, and at twice its size still whole squares. Larger bitmaps go in as they are, scaled by
// the viewer (exact at the page's size when the scale is 1). Lines that never arrive are
// transparent through the image's soft mask.
#pragma once

#include <cstdint>

#include "convert/png/png_bitmap.h"

namespace vswpgconv {

// The most pixels of a doubled image: a picture of four million output pixels (a scanned page),
// 48 MB of RGB before compression, compressed in strips as the PNG's rows are.
constexpr uint64_t kLargestDoubledImage = uint64_t{16} << 20;

class PdfBitmap : public PngBitmap {
public:
    explicit PdfBitmap(OutputSink &out, PngBitmapOptions options = {}) : PngBitmap(out, options) {}

    bool Begin(const BitmapInfo &info) override;

    // The page in points, known after Begin.
    double pageWidth() const { return pageWidth_; }
    double pageHeight() const { return pageHeight_; }

protected:
    bool Deliver(const PngHeader &natural, Spool &imageData) override;

private:
    double pageWidth_ = 0, pageHeight_ = 0;
};

}  // namespace vswpgconv
