/*
 * Writes a bitmap, given line by line, as one PNG, enlarged or reduced by a scale. Begin checks
 * the picture and fixes the output form, Line turns input lines into output rows, and End fills in
 * a missing tail and delivers the file. Rows go through PutRow into a deflater that fills a spool,
 * because the header can be settled only once it is known which rows were missing. The compressed
 * rows then stand as they are, with or without a transparent value, or are read back and
 * compressed again in another form.
 */
#include "convert/png/png_bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "convert/png/image_inflater.h"
#include "convert/model/picture.h"
#include "convert/png/png_file.h"
#include "convert/png/png_rows.h"

namespace vswpgconv {

// The RGB rows below take a 24-bit line's bytes as red, green, blue.
static_assert(kBitmapByteOrder.red == 0 && kBitmapByteOrder.green == 1 &&
              kBitmapByteOrder.blue == 2);

namespace {

constexpr uint32_t kMaxSide = 2147483647;  // the PNG format's bound on a width or height

// Only truecolour rows get adaptive filters: neighbouring colour bytes tend to be close, while
// palette indices and packed pixels have no such closeness to exploit. A negative compression
// picks the default level, and one above 9 counts as 9.
DeflateSettings SettingsFor(const PngHeader &header, const PngBitmapOptions &options) {
    DeflateSettings settings;
    settings.level = options.compression < 0 ? kDefaultPngCompression : std::min(options.compression, 9);
    settings.filter = header.colourType == kPngRgb || header.colourType == kPngRgba ? FilterChoice::Adaptive
                                                                                     : FilterChoice::None;
    settings.bytesPerPixel = PngFilterBytes(header);
    settings.threads = options.threads;
    return settings;
}

}  // namespace

PngBitmap::PngBitmap(OutputSink &out, PngBitmapOptions options) : out_(out), options_(options) {}

PngBitmap::~PngBitmap() = default;

// Passes the reason to the sink and closes the bitmap, so that later calls of Line and End return
// false at once. It returns false itself, so a caller can report and leave in one statement.
bool PngBitmap::Fail(std::string reason, Status status) {
    out_.Fail(std::move(reason), status);
    ended_ = true;
    return false;
}

// Settles everything that the row code relies on: palette, mode, output size, buffers and
// compressor. The form chosen here is the one the rows are compressed in; Reencode may still
// change it at the end.
bool PngBitmap::Begin(const BitmapInfo &info) {
    if (started_) return Fail("a bitmap began twice");
    started_ = true;
    info_ = info;
    const uint16_t bits = info.bitsPerPixel;
    if (info.width == 0 || info.width > 65535 || info.height == 0 || info.height > 65535) {
        return Fail("a bitmap of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                    " pixels cannot be written", Status::Unsupported);
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        return Fail("a bitmap of " + std::to_string(bits) + " bits a pixel cannot be written", Status::Unsupported);
    }
    // Line later reads as many bytes as the width calls for and never looks at bytesPerLine again,
    // so the two must agree here.
    if (info.bytesPerLine != vswpghost::BitmapLineBytes(info.width, bits)) {
        return Fail("a bitmap line of " + std::to_string(info.bytesPerLine) + " bytes does not fit its width",
                    Status::Unsupported);
    }
    if (info.grey && bits != 1) return Fail("a greyscale bitmap must have 1 bit a pixel", Status::Unsupported);
    // NaN and infinity must go before the floor and the conversions to integer below.
    if (!std::isfinite(info.scale) || info.scale <= 0)
        return Fail("the scale of a bitmap must be a positive number", Status::Unsupported);

    if (bits == 24) {
        colourType_ = kPngRgb;
        depth_ = 8;
    } else {
        colourType_ = info.grey ? kPngGrey : kPngIndexed;
        depth_ = static_cast<uint8_t>(bits);
    }
    try {
        if (bits != 24) {
            // Every index the lines can hold has an entry, so no decoder meets one out of range.
            palette_ = info.palette;
            palette_.resize(size_t{1} << bits, Rgb{});
            // Grey pixels are 0 for black and 1 for white; with these two entries ToRgb can look
            // them up like palette indices when the bitmap is resampled.
            if (info.grey) palette_ = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
        }
        // A whole scale of 1 or more repeats pixels in their own depth; any other goes through the
        // resampler. Scale 3 gives Replicate, 2.5 and 0.5 give Resample.
        const double whole = std::floor(info.scale);
        if (info.scale >= 1 && info.scale == whole && whole <= kMaxSide) {
            mode_ = Mode::Replicate;
            // Tested as a double, before the cast: converting a value that does not fit uint32_t
            // would be undefined. With scale 3 and repeat_ 2, factor_ is 6 and a width of 100
            // becomes 600.
            if (whole * repeat_ > kMaxSide)
                return Fail("the bitmap is too large at this scale for a PNG", Status::Unsupported);
            factor_ = static_cast<uint32_t>(whole) * repeat_;
            const uint64_t w = uint64_t{info.width} * factor_, h = uint64_t{info.height} * factor_;
            if (w > kMaxSide || h > kMaxSide)
                return Fail("the bitmap is too large at this scale for a PNG", Status::Unsupported);
            outW_ = static_cast<uint32_t>(w);
            outH_ = static_cast<uint32_t>(h);
        } else {
            mode_ = Mode::Resample;
            if (Resampler::OutputSize(info.width, info.scale) == 0 || Resampler::OutputSize(info.height, info.scale) == 0) {
                return Fail("the bitmap is too large at this scale for a PNG", Status::Unsupported);
            }
            const uint64_t w = uint64_t{Resampler::OutputSize(info.width, info.scale)} * repeat_;
            const uint64_t h = uint64_t{Resampler::OutputSize(info.height, info.scale)} * repeat_;
            if (w > kMaxSide || h > kMaxSide)
                return Fail("the bitmap is too large at this scale for a PNG", Status::Unsupported);
            outW_ = static_cast<uint32_t>(w);
            outH_ = static_cast<uint32_t>(h);
            // The resampler delivers 8-bit RGB whatever the input was, so an indexed or grey
            // bitmap changes its form here.
            colourType_ = kPngRgb;
            depth_ = 8;
        }
        // Refused before the row buffers are allocated, so that an oversized picture costs no
        // memory. The product is taken in 64 bits, where two sides below 2^31 cannot overflow.
        if (uint64_t{outW_} * outH_ > options_.maxPixels) {
            return Fail("the bitmap would be " + std::to_string(outW_) + " x " + std::to_string(outH_) +
                            " pixels, more than the bound of " + std::to_string(options_.maxPixels) +
                            " pixels (choose a smaller --scale, or raise " + LimitOf(LimitId::Pixels).option + ")",
                        Status::Bound);
        }
        // The resampler works at the scale alone; PutResampled applies repeat_ afterwards. The
        // callback holds this, so the object must stay in place while rows are coming.
        if (mode_ == Mode::Resample &&
            !resampler_.Start(info.width, info.height, info.scale,
                              [this](const uint8_t *rgb, uint8_t alpha) { return PutResampled(rgb, alpha); })) {
            return Fail("out of memory while scaling the bitmap", Status::OutOfMemory);
        }
        PngHeader header;
        header.width = outW_;
        header.colourType = colourType_;
        header.bitDepth = depth_;
        const size_t rowBytes = PngRowBytes(header);
        row_.assign(rowBytes, 0);
        zeros_.assign(rowBytes, 0);
        // One byte a pixel, needed only where enlarged pixels of 1 or 4 bits must be packed again.
        if (mode_ == Mode::Replicate && factor_ > 1 && depth_ < 8) values_.assign(outW_, 0);
        if (mode_ == Mode::Resample) rgb_.assign(size_t{info.width} * 3, 0);
        spool_ = std::make_unique<Spool>(options_.spoolMemory);
        // The deflater keeps a reference to the spool and writes the stream header from its
        // constructor, so the spool has to exist first and the result is checked below.
        deflater_ = std::make_unique<ImageDeflater>(rowBytes, SettingsFor(header, options_), *spool_);
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while starting the PNG of the bitmap", Status::OutOfMemory);
    }
    if (!deflater_->ok()) return Fail(deflater_->error());
    return true;
}

// Turns an input line into 8-bit RGB for the resampler. The palette lookup needs no range check,
// since Begin gave palette_ an entry for each value of the depth.
void PngBitmap::ToRgb(const uint8_t *line, uint8_t *rgb) const {
    if (info_.bitsPerPixel == 24) {
        std::memcpy(rgb, line, size_t{info_.width} * 3);
        return;
    }
    const unsigned depth = info_.bitsPerPixel;
    for (uint32_t x = 0; x < info_.width; ++x) {
        const Rgb &c = palette_[PackedPixel(line, x, depth)];
        rgb[size_t{x} * 3] = c.r;
        rgb[size_t{x} * 3 + 1] = c.g;
        rgb[size_t{x} * 3 + 2] = c.b;
    }
}

// The way into the compressor for output rows of both modes. The deflater copies the row, so
// callers may reuse their buffer at once. Rows beyond outH_ are dropped.
bool PngBitmap::PutRow(const uint8_t *row, uint8_t alpha) {
    if (rowsOut_ >= outH_) return true;
    if (alpha != 255) {
        try {
            // rowAlpha_ stays empty while all rows are opaque, which Deliver takes as the sign
            // that no transparency is needed. The first other row creates it at 255 throughout,
            // which is right for the rows already written.
            if (rowAlpha_.empty()) rowAlpha_.assign(outH_, 255);
        } catch (const std::bad_alloc &) {
            return Fail("out of memory while writing the bitmap", Status::OutOfMemory);
        }
        rowAlpha_[rowsOut_] = alpha;
    }
    ++rowsOut_;
    if (!deflater_->Row(row)) return Fail(deflater_->error());
    return true;
}

// A row of the resampler, its pixels repeated when asked.
bool PngBitmap::PutResampled(const uint8_t *rgb, uint8_t alpha) {
    if (repeat_ == 1) return PutRow(rgb, alpha);
    uint8_t *to = row_.data();
    // With repeat_ 2, a resampled row of pixels A B becomes A A B B, and the loop after it hands
    // that row on twice.
    for (uint32_t x = 0; x < resampler_.width(); ++x)
        for (uint32_t k = 0; k < repeat_; ++k, to += 3) std::memcpy(to, rgb + size_t{x} * 3, 3);
    for (uint32_t k = 0; k < repeat_; ++k)
        if (!PutRow(row_.data(), alpha)) return false;
    return true;
}

// The resampler must be told of the gap, as the line may share an output row with lines that came.
// When replicating, a line owns its factor_ rows alone, so these are simply zero rows with alpha
// 0.
bool PngBitmap::MissingLine() {
    if (mode_ == Mode::Resample) return resampler_.Missing();
    for (uint32_t k = 0; k < factor_; ++k) {
        if (!PutRow(zeros_.data(), 0)) return false;
    }
    return true;
}

bool PngBitmap::Line(uint32_t row, const uint8_t *bytes) {
    if (!started_ || ended_ || !out_.ok()) return false;
    // Lines come in increasing order, each once; one that does not is passed over.
    if (row >= info_.height || row < nextLine_ || bytes == nullptr) return true;
    for (; nextLine_ < row; ++nextLine_) {
        if (!MissingLine()) return false;
    }
    nextLine_ = row + 1;
    if (mode_ == Mode::Resample) {
        ToRgb(bytes, rgb_.data());
        return resampler_.Row(rgb_.data());
    }
    // At factor 1 the line already has the depth and layout of the PNG row.
    if (factor_ == 1) return PutRow(bytes, 255);
    const uint32_t k = factor_;
    const uint32_t w = info_.width;
    if (info_.bitsPerPixel == 24) {
        uint8_t *q = row_.data();
        for (uint32_t x = 0; x < w; ++x) {
            for (uint32_t i = 0; i < k; ++i, q += 3) std::memcpy(q, bytes + size_t{x} * 3, 3);
        }
    } else if (depth_ == 8) {
        for (uint32_t x = 0; x < w; ++x) std::memset(row_.data() + size_t{x} * k, bytes[x], k);
    } else {
        // Packed pixels are widened to a byte each, repeated, then packed again. Two 4-bit pixels
        // 5 and 9 at factor 3 become 5 5 5 9 9 9 in values_, and 3 bytes in row_.
        for (uint32_t x = 0; x < w; ++x) {
            std::memset(values_.data() + size_t{x} * k, PackedPixel(bytes, x, depth_), k);
        }
        PackPixels(values_.data(), outW_, depth_, row_.data());
    }
    for (uint32_t i = 0; i < k; ++i) {
        if (!PutRow(row_.data(), 255)) return false;
    }
    return true;
}

// Lines that never came at the end are added as missing, so that the image reaches its full height
// before the stream is closed.
bool PngBitmap::End() {
    if (!started_ || ended_ || !out_.ok()) return false;
    for (; nextLine_ < info_.height; ++nextLine_) {
        if (!MissingLine()) return false;
    }
    ended_ = true;
    // The header promises outH_ rows, so a stream with fewer must not be written out.
    if (rowsOut_ != outH_) return Fail("the bitmap's rows did not all come out");
    if (!deflater_->Finish()) return Fail(deflater_->error());
    // Finish has put the last bytes into the spool; the compressor's memory is given back before
    // the file is written.
    deflater_.reset();
    PngHeader header;
    header.width = outW_;
    header.height = outH_;
    header.colourType = colourType_;
    header.bitDepth = depth_;
    header.pixelsPerMetre = options_.dpi != 0 ? PixelsPerMetre(options_.dpi) : 0;
    header.palette = palette_;
    return Deliver(header, *spool_);
}

// Picks the cheapest form that shows the missing rows: the rows as they are, the same compressed
// data with value 0 marked transparent, or a second compression. The first two differ in the
// header alone.
bool PngBitmap::Deliver(const PngHeader &natural, Spool &imageData) {
    if (rowAlpha_.empty()) return WritePng(natural, imageData, out_) && out_.ok();
    std::array<bool, 256> used{};
    if (!Usage(used)) return false;
    // Missing rows hold zeros. When no row that came holds a zero pixel (a picture of which no
    // line came, a truncated one that never uses index 0 or black), zero is the transparent value
    // and the rows stand as they were compressed. Rows that are partly covered (reduced by
    // resampling next to missing lines) need an alpha channel.
    const bool wholeRows = std::all_of(rowAlpha_.begin(), rowAlpha_.end(), [](uint8_t a) { return a == 0 || a == 255; });
    if (wholeRows && !used[0]) {
        PngHeader keyed = natural;
        // One alpha entry is enough: in a PNG, palette entries beyond the alpha list are opaque.
        if (colourType_ == kPngIndexed) keyed.paletteAlpha = {0};
        else if (colourType_ == kPngGrey) keyed.greyKey = 0;
        else keyed.rgbKey = Rgb{0, 0, 0};
        return WritePng(keyed, imageData, out_) && out_.ok();
    }
    return Reencode(used);
}

// Which values the rows that came use: every index of an indexed form, 0 and 1 of greyscale, and
// in used[0] whether RGB rows hold black. Stops early once the answer cannot change.
bool PngBitmap::Usage(std::array<bool, 256> &used) {
    // With no fully opaque row there is nothing to look up, and used stays false throughout.
    if (std::find(rowAlpha_.begin(), rowAlpha_.end(), uint8_t{255}) == rowAlpha_.end()) return true;
    PngHeader from;
    from.width = outW_;
    from.colourType = colourType_;
    from.bitDepth = depth_;
    // RGB asks a single question, whether black occurs, so one hit completes the answer. An
    // indexed or grey form is complete when all 2^depth_ values have been seen.
    const size_t entries = colourType_ == kPngRgb ? 1 : size_t{1} << depth_;
    size_t count = 0;
    uint64_t y = 0;
    std::string error;
    try {
        const bool read = ForEachImageRow(*spool_, PngRowBytes(from), PngFilterBytes(from), outH_, [&](const uint8_t *row) {
            // y counts every row read, skipped ones too, to stay in step with rowAlpha_. The zeros
            // of missing rows must not count as use of value 0.
            if (rowAlpha_[y++] != 255) return true;
            if (colourType_ == kPngRgb) {
                for (uint32_t x = 0; x < outW_ && !used[0]; ++x) {
                    const uint8_t *p = row + size_t{x} * 3;
                    used[0] = (p[0] | p[1] | p[2]) == 0;
                }
                count = used[0] ? 1 : 0;
            } else {
                for (uint32_t x = 0; x < outW_; ++x) {
                    bool &u = used[PackedPixel(row, x, depth_)];
                    count += u ? 0 : 1;
                    u = true;
                }
            }
            return count < entries;
        }, error);
        // An early stop also makes ForEachImageRow return false, but with an empty error; only a
        // text means that reading failed.
        if (!read && !error.empty()) return Fail(error);
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while writing the transparent part of the bitmap", Status::OutOfMemory);
    }
    return true;
}

// Lines are missing and zero is taken: the rows go once more through a compressor, in a form with
// transparency.
bool PngBitmap::Reencode(const std::array<bool, 256> &used) {
    // Reads the rows back from spool_ and compresses them into a second spool. An indexed picture
    // keeps its depth if an index is free, else doubles it, and at 8 bits with all 256 indices
    // used becomes RGBA. Grey goes to 2 bits, and RGB to RGBA.
    PngHeader from;
    from.width = outW_;
    from.height = outH_;
    from.colourType = colourType_;
    from.bitDepth = depth_;
    const size_t fromBytes = PngRowBytes(from);
    const size_t fromPixel = PngFilterBytes(from);
    PngHeader to = from;
    std::string error;
    try {
        std::vector<uint8_t> transparentRow;
        enum class Kind { SameDepth, Wider, Rgba, Grey } kind = Kind::Rgba;
        uint8_t transparent = 0;
        if (colourType_ == kPngIndexed) {
            // An index the rows that came never use can stand for transparency.
            const size_t entries = size_t{1} << depth_;
            // If 4-bit rows use indices 0 to 11, the search stops at 12, which becomes the
            // transparent one. If all 16 are used it gives 16, equal to entries, and the depth
            // must grow.
            const size_t unused = static_cast<size_t>(std::find(used.begin(), used.begin() + entries, false) - used.begin());
            to.palette = palette_;
            if (unused < entries) {
                kind = Kind::SameDepth;
                transparent = static_cast<uint8_t>(unused);
            } else if (depth_ < 8) {
                kind = Kind::Wider;
                to.bitDepth = static_cast<uint8_t>(depth_ * 2);
                transparent = static_cast<uint8_t>(entries);
                // palette_ holds exactly 2^depth_ entries, so the new one lands at index entries:
                // 16 when 4 bits become 8.
                to.palette.push_back(Rgb{});
            } else {
                to.colourType = kPngRgba;
                to.palette.clear();
            }
            if (kind != Kind::Rgba) {
                // The alpha list runs from index 0 without gaps, so the entries before the
                // transparent one are spelled out as 255. Index 12 needs 13 bytes, the last of
                // them 0.
                to.paletteAlpha.assign(size_t{transparent} + 1, 255);
                to.paletteAlpha[transparent] = 0;
                std::vector<uint8_t> values(outW_, transparent);
                transparentRow.assign(PngRowBytes(to), 0);
                PackPixels(values.data(), outW_, to.bitDepth, transparentRow.data());
            }
        } else if (colourType_ == kPngGrey) {
            // 0 stays black, 1 (white) becomes 3, and 1 is the transparent grey.
            kind = Kind::Grey;
            to.bitDepth = 2;
            to.greyKey = 1;
            std::vector<uint8_t> values(outW_, 1);
            transparentRow.assign(PngRowBytes(to), 0);
            PackPixels(values.data(), outW_, 2, transparentRow.data());
        } else {
            to.colourType = kPngRgba;
        }

        // A spool of its own, as the old one is still being read while this one fills.
        Spool spool(options_.spoolMemory);
        ImageDeflater deflater(PngRowBytes(to), SettingsFor(to, options_), spool);
        std::vector<uint8_t> out(PngRowBytes(to), 0), values(kind == Kind::Wider || kind == Kind::Grey ? outW_ : 0);
        uint64_t y = 0;
        const bool read = ForEachImageRow(*spool_, fromBytes, fromPixel, outH_, [&](const uint8_t *row) {
            const uint8_t alpha = rowAlpha_[y++];
            const uint8_t *put = out.data();
            // Indexed and grey rows come from replicating alone, so their alpha is either 0 or
            // 255; a partial alpha is found only in RGB rows, which take the RGBA branch.
            if (kind != Kind::Rgba && alpha == 0) {
                put = transparentRow.data();
            } else if (kind == Kind::SameDepth) {
                put = row;
            } else if (kind == Kind::Wider || kind == Kind::Grey) {
                for (uint32_t x = 0; x < outW_; ++x) {
                    const uint8_t v = PackedPixel(row, x, depth_);
                    values[x] = kind == Kind::Grey ? static_cast<uint8_t>(v * 3) : v;
                }
                PackPixels(values.data(), outW_, to.bitDepth, out.data());
            } else {
                for (uint32_t x = 0; x < outW_; ++x) {
                    uint8_t *q = out.data() + size_t{x} * 4;
                    if (alpha == 0) {
                        std::memset(q, 0, 4);
                        continue;
                    }
                    if (colourType_ == kPngIndexed) {
                        // A whole byte is the index here: an indexed picture reaches this branch
                        // only at depth 8.
                        const Rgb &c = palette_[row[x]];
                        q[0] = c.r;
                        q[1] = c.g;
                        q[2] = c.b;
                    } else {
                        std::memcpy(q, row + size_t{x} * 3, 3);
                    }
                    // Each pixel of the row gets the same alpha, the share of its area that lines
                    // covered.
                    q[3] = alpha;
                }
            }
            return deflater.Row(put);
        }, error);
        // When the callback stops the reading because the deflater failed, error is empty and the
        // deflater holds the reason.
        if (!read) return Fail(!error.empty() ? error : deflater.error());
        if (!deflater.Finish()) return Fail(deflater.error());
        // The old data is released before the file is written. Deliver's imageData refers to this
        // spool, so it must not be used after Reencode.
        spool_.reset();
        return WritePng(to, spool, out_) && out_.ok();
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while writing the transparent part of the bitmap", Status::OutOfMemory);
    }
}

}  // namespace vswpgconv
