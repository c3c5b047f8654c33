/*
 * Two pass-through layers stop a conversion that would grow too large: one sits before a picture
 * writer, the other before the sink that takes SVG text. The first needs Begin ahead of any
 * bitmap, since the page frame and its size in pixels are kept there for measuring boxes. Its
 * pixel total runs on over the whole picture, while the element count runs on over successive
 * writes. What exceeds a bound is refused before it is passed on, and the reason is kept for the
 * caller.
 */
#include "convert/output_bounds.h"

#include <algorithm>
#include <cstring>

#include "convert/pixel_space.h"

namespace vswpgconv {

namespace {

// A bitmap is resampled to its box only up to this many pixels; a larger box takes the bitmap as
// it is (svg_writer.cpp; a PNG's boxes are cut to its raster, which is smaller).
constexpr uint64_t kMaxResampledPixels = 100000000;

// Rows that never arrived are not counted: width 100, height 50 and 20 lines received give 2000
// pixels.
uint64_t SourcePixels(const vswpghost::BitmapPicture &b) {
    return uint64_t{b.header.width} * std::min<uint32_t>(b.linesReceived, b.header.height);
}

}  // namespace

bool BoundedPictureSink::Begin(const vswpghost::Picture &picture) {
    frame_ = picture;
    const vswpghost::OutputSize size = vswpghost::PixelSize(picture, bounds_.scale);
    width_ = size.width;
    height_ = size.height;
    return writer_.Begin(picture);
}

bool BoundedPictureSink::Item(const vswpghost::VectorPicture &window, const vswpghost::Item &item, size_t page) {
    return CountPage(page) && writer_.Item(window, item, page);
}

bool BoundedPictureSink::Shape(const vswpghost::VectorPicture &frame, const vswpghost::Shape &shape, size_t page) {
    return CountPage(page) && writer_.Shape(frame, shape, page);
}

bool BoundedPictureSink::Bitmap(const vswpghost::VectorPicture &frame, const vswpghost::PlacedBitmap &bitmap,
                                size_t page) {
    if (!CountPage(page)) return false;
    if (Written(page) && bitmap.bitmap) {
        uint64_t pixels = SourcePixels(*bitmap.bitmap);
        // Embedded bitmaps, and pictures of another kind, keep the source count; frame_.vector is
        // read only for a vector picture.
        if (bounds_.resampled && frame_.kind == vswpghost::PictureKind::Vector) {
            const vswpghost::PixelFrame pixelFrame = vswpghost::FrameOf(frame_.vector, width_, height_);
            const vswpghost::PathPoint a = pixelFrame.Map({bitmap.left, bitmap.top});
            const vswpghost::PathPoint b = pixelFrame.Map({bitmap.right, bitmap.bottom});
            const uint64_t box = vswpghost::SnapBox(a.x, a.y, b.x, b.y, width_, height_).visiblePixels();
            if (box <= kMaxResampledPixels) pixels = box;
        }
        // Comparing with what is left avoids a sum that could overflow, and the min keeps the
        // subtraction from wrapping. With a maximum of 100 and 70 used, 30 more pass and 31 fail.
        if (pixels > bounds_.maxBitmapPixels - std::min(bounds_.maxBitmapPixels, bitmapPixels_))
            return Fail("the bitmaps of the picture would be drawn in more than " +
                        std::to_string(bounds_.maxBitmapPixels) +
                        " pixels, their boxes being far larger than they are (choose a smaller --scale, or raise "
                        "--max-bitmap-pixels)");
        bitmapPixels_ += pixels;
    }
    return writer_.Bitmap(frame, bitmap, page);
}

bool BoundedPictureSink::CountPage(size_t page) {
    // Pages count from 1, so page maxPages itself still passes.
    if (!bounds_.everyPage || page <= bounds_.maxPages) return true;
    return Fail("the picture has more than " + std::to_string(bounds_.maxPages) +
                " pages, more than a PDF is written with (write one with --page, or raise --max-pages)");
}

// The first reason stays; the constant false lets callers return the call directly.
bool BoundedPictureSink::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

bool SvgElementBound::DoWrite(const void *data, size_t n) {
    const char *bytes = static_cast<const char *>(data);
    // An element starts with "<" and a letter; text and attribute values are escaped, so that no
    // other "<" is written. Comments, declarations and end tags are not elements.
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // A tag may be split between writes: "<" ending one and "path" starting the next count here
    // once, as the loop skips a "<" with no byte after it.
    if (afterOpen_ && n > 0 && letter(bytes[0])) ++elements_;
    for (const char *at = bytes, *end = bytes + n; at < end;) {
        const char *open = static_cast<const char *>(std::memchr(at, '<', static_cast<size_t>(end - at)));
        if (open == nullptr) break;
        if (open + 1 < end && letter(open[1])) ++elements_;
        at = open + 1;
    }
    afterOpen_ = n > 0 && bytes[n - 1] == '<';
    // Exactly max_ elements pass; the write that crosses the bound is withheld whole.
    if (elements_ > max_) {
        Fail("the SVG would hold more than " + std::to_string(max_) +
             " elements, more than common SVG renderers open (write PNG or PDF, or raise --max-elements)");
        return false;
    }
    if (target_.Write(data, n)) return true;
    Fail(target_.error());
    return false;
}

bool SvgElementBound::DoFlush() {
    if (target_.Flush()) return true;
    Fail(target_.error());
    return false;
}

}  // namespace vswpgconv
