/*
 * Streams RGBA rows through an ImageDeflater into a Spool and writes the PNG once they are in.
 * Begin builds the header and the pipeline, Row feeds it, and End finishes the deflating before
 * WritePng reads the spool. Failures go through Fail, which leaves the reason in error_.
 */
#include "convert/png/rgba_png.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vswpgconv {

// Keeps the first reason, so a later failure that follows from it does not hide the cause.
bool RgbaPng::Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
}

bool RgbaPng::Begin(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return Fail("a PNG needs at least one pixel a side");
    header_.width = width;
    header_.height = height;
    header_.bitDepth = 8;
    header_.colourType = kPngRgba;
    header_.pixelsPerMetre = options_.dpi != 0 ? PixelsPerMetre(options_.dpi) : 0;
    DeflateSettings settings;
    // A negative level means the default; 12 becomes 9, zlib's highest.
    settings.level = options_.compression < 0 ? kDefaultPngCompression : std::min(options_.compression, 9);
    settings.filter = FilterChoice::Adaptive;
    settings.bytesPerPixel = PngFilterBytes(header_);
    settings.threads = options_.threads;
#if defined(__cpp_exceptions)
    try {
#endif
        // The deflater is handed the spool, so the spool has to exist first.
        spool_ = std::make_unique<Spool>(options_.spoolMemory);
        deflater_ = std::make_unique<ImageDeflater>(PngRowBytes(header_), settings, *spool_);
#if defined(__cpp_exceptions)
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while starting the PNG");
    }
#endif
    if (!deflater_->ok()) return Fail(deflater_->error());
    return true;
}

bool RgbaPng::Row(const uint8_t *rgba) {
    if (!deflater_) return Fail("the PNG was not begun");
    if (!deflater_->Row(rgba)) return Fail(deflater_->error());
    return true;
}

bool RgbaPng::End() {
    if (!deflater_) return Fail("the PNG was not begun");
    if (!deflater_->Finish()) return Fail(deflater_->error());
    if (!WritePng(header_, *spool_, out_) || !out_.ok()) return Fail(out_.error());
    return true;
}

}  // namespace vswpgconv
