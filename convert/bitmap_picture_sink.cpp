#include "convert/bitmap_picture_sink.h"

#include "convert/resample.h"

#include "convert/number_text.h"

namespace vswpgconv {

BitmapInfo BitmapInfoOf(const vswpghost::BitmapPicture &bitmap, double scale) {
    BitmapInfo info;
    info.width = bitmap.header.width;
    info.height = bitmap.header.height;
    info.bitsPerPixel = bitmap.header.bitsPerPixel;  // 4 already for a depth of 2
    info.bytesPerLine = bitmap.bytesPerLine;
    info.scale = scale;
    // A 1-bit picture without a palette of its own is black and white.
    info.grey = info.bitsPerPixel == 1 && !bitmap.paletteSent;
    if (info.grey) {
        info.palette = {Rgb8{0, 0, 0}, Rgb8{255, 255, 255}};
    } else if (info.bitsPerPixel != 24) {
        for (const vswpghost::Rgb &c : bitmap.palette) info.palette.push_back(Rgb8{c.r, c.g, c.b});
    }
    return info;
}

BitmapPictureSink::BitmapPictureSink(std::unique_ptr<BitmapSink> bitmap, std::unique_ptr<vswpghost::PictureSink> other,
                                     double scale, size_t page, OutputSink &out)
    : bitmap_(std::move(bitmap)), other_(std::move(other)), scale_(scale), page_(page), out_(out) {}

bool BitmapPictureSink::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

bool BitmapPictureSink::Begin(const vswpghost::Picture &picture) {
    isBitmap_ = picture.kind == vswpghost::PictureKind::Bitmap;
    if (!isBitmap_) {
        if (!other_) return Fail("only bitmap pictures are written here");
        return other_->Begin(picture);
    }
    if (page_ > 1) return Fail("page " + std::to_string(page_) + " does not exist (a bitmap has 1 page)");
    if (!bitmap_->Begin(BitmapInfoOf(picture.bitmap, scale_))) return Fail(out_.error());
    return true;
}

bool BitmapPictureSink::Bitmap(const vswpghost::VectorPicture &frame, const vswpghost::PlacedBitmap &bitmap,
                               size_t page) {
    return isBitmap_ || !other_ || other_->Bitmap(frame, bitmap, page);
}

bool BitmapPictureSink::Shape(const vswpghost::VectorPicture &frame, const vswpghost::Shape &shape, size_t page) {
    return isBitmap_ || !other_ || other_->Shape(frame, shape, page);
}

bool BitmapPictureSink::Item(const vswpghost::VectorPicture &window, const vswpghost::Item &item, size_t page) {
    return isBitmap_ || !other_ || other_->Item(window, item, page);
}

bool BitmapPictureSink::Line(uint32_t row, const uint8_t *bytes) {
    if (!isBitmap_) return !other_ || other_->Line(row, bytes);
    // Lines arrive in stored order, and the first stored line is the top one, which is the order
    // of rows in a PNG and a PDF image.
    static_assert(vswpghost::kFirstLineIsTop);
    if (!bitmap_->Line(row, bytes)) return Fail(out_.error());
    return true;
}

bool BitmapPictureSink::End(size_t pages) {
    if (!isBitmap_) return other_ ? other_->End(pages) : Fail("no picture");
    if (!bitmap_->End()) return Fail(out_.error());
    return true;
}

std::string BitmapPictureSink::error() const {
    if (!error_.empty()) return error_;
    return other_ && !isBitmap_ ? other_->error() : std::string();
}

SvgBitmap::SvgBitmap(OutputSink &out, PngBitmapOptions options)
    : out_(out), base64_(out), png_(base64_, options), maxPixels_(options.maxPixels) {}

bool SvgBitmap::Begin(const BitmapInfo &info) {
    // The image is embedded at the output's size, so that every renderer shows it 1:1 with the
    // pixels the converter chose (some smooth a scaled image whatever image-rendering says); one
    // larger than the pixel bound is embedded at its own size and left to the renderer to scale.
    BitmapInfo pixels = info;
    uint64_t width = Resampler::OutputSize(info.width, info.scale), height = Resampler::OutputSize(info.height, info.scale);
    if (width == 0 || height == 0 || width * height > maxPixels_) {
        pixels.scale = 1.0;
        width = info.width;
        height = info.height;
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    out_.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
             "width=\"" + vswpghost::NumberText(info.width * info.scale) + "\" height=\"" +
             vswpghost::NumberText(info.height * info.scale) + "\" viewBox=\"0 0 " + w + " " + h + "\">\n" +
             "<image x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h +
             "\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" style=\"image-rendering:pixelated\" "
             "xlink:href=\"data:image/png;base64,");
    if (!png_.Begin(pixels)) {
        out_.Fail(base64_.error());
        return false;
    }
    return out_.ok();
}

bool SvgBitmap::Line(uint32_t row, const uint8_t *bytes) {
    if (png_.Line(row, bytes)) return true;
    out_.Fail(base64_.error());
    return false;
}

bool SvgBitmap::End() {
    if (!png_.End() || !base64_.Finish()) {
        out_.Fail(base64_.error());
        return false;
    }
    return out_.Put("\"/>\n</svg>\n");
}

}  // namespace vswpgconv
