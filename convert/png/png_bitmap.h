// A bitmap picture written as a PNG of what it is: 1, 4 and 8 bits with a palette as an indexed
// PNG of that depth, 1 bit without a palette as 1-bit greyscale (0 black, 1 white), 24 bits as
// 8-bit RGB. Rows are compressed as they come (ImageDeflater: strips in worker threads), so the
// memory is a few strips, not the picture; the compressed data waits in a Spool until End, when
// the header can say what the picture turned out to be.
//
// Lines that never arrive are transparent. A picture whose lines all came needs no transparency,
// and most do, so the rows are first compressed in the picture's own form with the missing rows
// as zeros. When some are missing, End reads the compressed rows back to see whether the rows that
// came use zero (index 0, black); if not, zero is made transparent (tRNS) and nothing is
// compressed again. Otherwise the rows are compressed again in a form that can hold transparency:
// the same depth with an index the picture never uses made transparent, or twice the depth with
// one index more (1 to 2 bits, 4 to 8), or RGBA for an 8-bit picture that uses all 256 indices;
// 2-bit greyscale with a transparent grey for 1-bit greyscale; RGBA for RGB.
//
// Scale: a whole number replicates pixels across and down in the same stream. Any other scale
// resamples (convert/resample.h: area averaging to reduce, nearest pixel to enlarge) into RGB,
// RGBA where lines are missing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/sink/bitmap_sink.h"
#include "convert/model/limits.h"
#include "convert/png/image_deflater.h"
#include "convert/sink/output_sink.h"
#include "convert/png/png_file.h"
#include "convert/pixels/resample.h"
#include "convert/sink/spool.h"

namespace vswpgconv {

// The zlib level used when none is asked for. Level 4 is the first of zlib's lazy-matching levels:
// smaller than 1-3 and about as fast as 3; 5 and 6 come 10-25 % closer to the library default's size
// at 1.5-3 times the time (the measurements are in bench/README.md).
constexpr int kDefaultPngCompression = 4;

struct PngBitmapOptions {
    int compression = -1;  // 0-9; -1: kDefaultPngCompression
    // Bound on the output raster, width x height after scaling (--max-pixels).
    uint64_t maxPixels = kMaxPixels;
    unsigned threads = 0;  // compressing threads; 0: the machine's, see ImageDeflater
    size_t spoolMemory = Spool::kDefaultMemory;
    // Pixels an inch written into the PNG (--dpi), and of a PDF's page of the bitmap; 0: none
    // said (a PDF at 96 an inch).
    uint32_t dpi = 0;
};

class PngBitmap : public BitmapSink {
public:
    explicit PngBitmap(OutputSink &out, PngBitmapOptions options = {});
    ~PngBitmap() override;

    bool Begin(const BitmapInfo &info) override;
    bool Line(uint32_t row, const uint8_t *bytes) override;
    bool End() override;

    // The output size, known after Begin.
    uint32_t width() const { return outW_; }
    uint32_t height() const { return outH_; }

protected:
    const PngBitmapOptions &options() const { return options_; }
    // Before Begin: each output pixel repeated `times` across and down in the image (a PDF's, for
    // viewers that smooth an image drawn 1:1 but average one they reduce); width() and height()
    // are then the image's, the output's times `times`.
    void RepeatPixels(uint32_t times) { repeat_ = times == 0 ? 1 : times; }
    // Writes the file once every row is compressed: `natural` is the form the rows were compressed
    // in, rowAlpha() says which rows are missing. The PNG is written here; a writer of another
    // container (PdfBitmap) puts the same compressed rows in its own.
    virtual bool Deliver(const PngHeader &natural, Spool &imageData);
    const std::vector<uint8_t> &rowAlpha() const { return rowAlpha_; }
    OutputSink &out() { return out_; }
    bool Fail(std::string reason, Status status = Status::OutputFailed);

private:
    enum class Mode { Replicate, Resample };

    bool MissingLine();
    bool PutRow(const uint8_t *row, uint8_t alpha);
    bool PutResampled(const uint8_t *rgb, uint8_t alpha);
    bool Usage(std::array<bool, 256> &used);
    bool Reencode(const std::array<bool, 256> &used);
    void ToRgb(const uint8_t *line, uint8_t *rgb) const;

    OutputSink &out_;
    PngBitmapOptions options_;
    BitmapInfo info_;
    Mode mode_ = Mode::Replicate;
    uint32_t factor_ = 1;  // Replicate
    uint32_t repeat_ = 1;  // RepeatPixels
    uint32_t outW_ = 0, outH_ = 0;
    uint8_t colourType_ = 0, depth_ = 0;  // the picture's own PNG form
    std::vector<Rgb> palette_;           // 2^depth entries for an indexed form
    uint32_t nextLine_ = 0;
    uint64_t rowsOut_ = 0;
    bool started_ = false, ended_ = false;
    // Per output row, when any is not opaque: its alpha (empty while every row is opaque).
    std::vector<uint8_t> rowAlpha_;
    std::vector<uint8_t> values_, row_, zeros_, rgb_;
    Resampler resampler_;
    std::unique_ptr<Spool> spool_;
    std::unique_ptr<ImageDeflater> deflater_;
};

}  // namespace vswpgconv
