/*
 * Routes one picture to one of two writers. Begin looks at the picture's kind and sets isBitmap_,
 * which the later calls consult, so it must come first. A bitmap's lines then go to bitmap_, whose
 * failures are read from the shared output out_, while other kinds pass through to other_, which
 * reports its own.
 */
#include "convert/sink/bitmap_picture_sink.h"

namespace vswpgconv {

BitmapInfo BitmapInfoOf(const BitmapPicture &bitmap, double scale) {
    BitmapInfo info;
    info.width = bitmap.header.width;
    info.height = bitmap.header.height;
    info.bitsPerPixel = bitmap.header.bitsPerPixel;  // 4 already for a depth of 2
    info.bytesPerLine = bitmap.bytesPerLine;
    info.scale = scale;
    // A 1-bit picture without a palette of its own is black and white.
    info.grey = info.bitsPerPixel == 1 && !bitmap.paletteSent;
    // The two colours follow the index: 0 is black, 1 white. At 24 bits the palette stays empty,
    // as the lines hold colours and not indices.
    if (info.grey) {
        info.palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
    } else if (info.bitsPerPixel != 24) {
        info.palette = bitmap.palette;
    }
    return info;
}

BitmapPictureSink::BitmapPictureSink(std::unique_ptr<BitmapSink> bitmap, std::unique_ptr<PictureSink> other,
                                     double scale, size_t page, OutputSink &out)
    : bitmap_(std::move(bitmap)), other_(std::move(other)), scale_(scale), page_(page), out_(out) {}

// Returns false in every case, so that callers can fail and return in one statement; the first
// reason recorded stays.
bool BitmapPictureSink::Fail(std::string why, Status status) {
    if (!error_.empty()) return false;
    error_ = std::move(why);
    status_ = status;
    return false;
}

bool BitmapPictureSink::Begin(const Picture &picture) {
    isBitmap_ = picture.kind == PictureKind::Bitmap;
    if (!isBitmap_) {
        if (!other_) return Fail("only bitmap pictures are written here", Status::Unsupported);
        return other_->Begin(picture);
    }
    // A bitmap is a single page, so 0 and 1 pass and 2 or more is refused before the writer
    // begins.
    if (page_ > 1) return Fail(MissingPage(page_, 1, true), Status::NoSuchPage);
    if (!bitmap_->Begin(BitmapInfoOf(picture.bitmap, scale_))) return Fail(out_.error(), out_.status());
    return true;
}

// For a bitmap picture, or with no other_, the call is ignored and counts as success; Begin has
// already refused a vector picture that has no writer.
bool BitmapPictureSink::Bitmap(const VectorPicture &frame, const PlacedBitmap &bitmap,
                               size_t page) {
    return isBitmap_ || !other_ || other_->Bitmap(frame, bitmap, page);
}

bool BitmapPictureSink::Shape(const VectorPicture &frame, const vswpgconv::Shape &shape, size_t page) {
    return isBitmap_ || !other_ || other_->Shape(frame, shape, page);
}

bool BitmapPictureSink::Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) {
    return isBitmap_ || !other_ || other_->Item(window, item, page);
}

bool BitmapPictureSink::Line(uint32_t row, const uint8_t *bytes) {
    if (!isBitmap_) return !other_ || other_->Line(row, bytes);
    // Lines arrive in stored order, and the first stored line is the top one, which is the order
    // of rows in a PNG and a PDF image.
    static_assert(kFirstLineIsTop);
    if (!bitmap_->Line(row, bytes)) return Fail(out_.error(), out_.status());
    return true;
}

bool BitmapPictureSink::End(size_t pages) {
    // Without a Begin isBitmap_ is still false, so a run that met no picture ends here too.
    if (!isBitmap_) return other_ ? other_->End(pages) : Fail("no picture", Status::Unsupported);
    if (!bitmap_->End()) return Fail(out_.error(), out_.status());
    return true;
}

std::string BitmapPictureSink::error() const {
    if (!error_.empty()) return error_;
    return other_ && !isBitmap_ ? other_->error() : std::string();
}

Status BitmapPictureSink::status() const {
    if (!error_.empty()) return status_;
    // For a bitmap with no reason recorded this is OutputFailed, even if nothing has failed, so
    // ask only after a call has returned false.
    return other_ && !isBitmap_ ? other_->status() : Status::OutputFailed;
}

}  // namespace vswpgconv
