// A bitmap picture as a PDF of one page: the bitmap is one image of the page, its rows the same
// compressed rows as the PNG's (PDF's Flate filter takes the PNG row filters as its predictor
// 15), so a PDF is made as fast as a PNG, in the memory of a few strips, at any width and height
// the format allows. The page is the bitmap's size at 96 pixels an inch times the scale; the
// viewer scales the image, without smoothing, so pixels stay squares at any scale and nothing
// is resampled. Lines that never arrive are transparent through the image's soft mask.
#pragma once

#include "convert/png/png_bitmap.h"

namespace vswpgconv {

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
