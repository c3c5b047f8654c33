#include "convert/sink/picture_bounds.h"

#include <algorithm>

#include "convert/model/limits.h"

namespace vswpgconv {

namespace {

// A box of more pixels than a PNG may have takes the bitmap as it is, scaled by the renderer
// (svg_writer.cpp; kLargestSkewedBox for a turned one is as large), so that it costs its own pixels.
constexpr uint64_t kMaxResampledPixels = kMaxPixels;

uint64_t SourcePixels(const BitmapPicture &b) {
    return uint64_t{b.header.width} * std::min<uint32_t>(b.linesReceived, b.header.height);
}

}  // namespace

bool BoundedPictureSink::Begin(const Picture &picture) {
    vector_ = picture.kind == PictureKind::Vector;
    const OutputSize size = WholePixelSize(picture, bounds_.scale);
    width_ = size.width;
    height_ = size.height;
    if (vector_) pixels_ = FrameOf(picture.vector, width_, height_);
    return writer_.Begin(picture);
}

bool BoundedPictureSink::Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) {
    return CountPage(page) && writer_.Item(window, item, page);
}

bool BoundedPictureSink::Shape(const VectorPicture &frame, const vswpgconv::Shape &shape, size_t page) {
    return CountPage(page) && writer_.Shape(frame, shape, page);
}

bool BoundedPictureSink::Bitmap(const VectorPicture &frame, const PlacedBitmap &bitmap, size_t page) {
    if (!CountPage(page)) return false;
    if (Written(page) && bitmap.bitmap) {
        uint64_t pixels = SourcePixels(*bitmap.bitmap);
        if (bounds_.resampled && vector_) {
            // A turned bitmap's box is the bounds of its corners, which its resampling fills.
            const PathPoint a = pixels_.Map({bitmap.left, bitmap.top}), b = pixels_.Map({bitmap.right, bitmap.bottom});
            const uint64_t box = SnapBox(a.x, a.y, b.x, b.y, width_, height_).visiblePixels();
            if (box <= kMaxResampledPixels) pixels = box;
        }
        if (pixels > bounds_.maxBitmapPixels - std::min(bounds_.maxBitmapPixels, bitmapPixels_))
            return Fail("the bitmaps of the picture would be drawn in more than " +
                        std::to_string(bounds_.maxBitmapPixels) +
                        " pixels, their boxes being far larger than they are (choose a smaller --scale, or raise " +
                        LimitOf(LimitId::BitmapBoxPixels).option + ")");
        bitmapPixels_ += pixels;
    }
    return writer_.Bitmap(frame, bitmap, page);
}

bool BoundedPictureSink::CountPage(size_t page) {
    if (!bounds_.everyPage || page <= bounds_.maxPages) return true;
    return Fail("the picture has more than " + std::to_string(bounds_.maxPages) +
                " pages, more than a PDF is written with (write one with --page, or raise " +
                LimitOf(LimitId::Pages).option + ")");
}

bool BoundedPictureSink::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

}  // namespace vswpgconv
