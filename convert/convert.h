// The converter's one entry point: a WPG picture, read through the filter's entry table, written as
// SVG, PNG or PDF into a sink. The command line, the batch workers, the browser page and the tests
// all convert through Convert; what they add is where the bytes come from and go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "convert/output_sink.h"
#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

enum class Format { Svg, Png, Pdf };

// "svg", "png", "pdf".
const char *FormatName(Format format);

// Default bounds of the output: what an honest picture stays far below and a hostile one reaches.
constexpr uint64_t kDefaultMaxOutputBytes = uint64_t{4} << 30;  // SVG and PDF
constexpr uint64_t kDefaultMaxPixels = 100000000;                // a PNG raster, width x height
// The pages of a PDF: a picture has one, rarely a few; a file of a few bytes a page has thousands.
constexpr uint64_t kDefaultMaxPages = 1000;
// The output pixels the bitmaps of a vector picture are drawn in, all together: each is resampled
// to its box (SVG, PNG) or embedded as it is (PDF), and a box may be far larger than its bitmap.
// Four times the largest PNG raster: bitmaps laid over one another on a full page stay below it.
constexpr uint64_t kDefaultMaxBitmapPixels = 4 * kDefaultMaxPixels;
// The elements of an SVG: the most that librsvg, the common renderer with a bound of its own,
// opens.
constexpr uint64_t kDefaultMaxSvgElements = 1000000;

struct ConvertOptions {
    Format format = Format::Svg;
    // Output pixels: a vector picture at 96 an inch times scale, a bitmap at scale pixels a pixel.
    double scale = 1.0;
    // 1-based; 0: the first page (PDF: every page).
    size_t page = 0;
    // The file-type number to open with; unset: from the file's first bytes (1507 or 5001).
    std::optional<int32_t> fileType;
    // PNG compression level 0-9; -1: the converter's default.
    int compression = -1;
    uint64_t maxOutputBytes = kDefaultMaxOutputBytes;
    uint64_t maxPixels = kDefaultMaxPixels;
    uint64_t maxPages = kDefaultMaxPages;
    uint64_t maxBitmapPixels = kDefaultMaxBitmapPixels;
    uint64_t maxSvgElements = kDefaultMaxSvgElements;
    // A picture whose data ends before the picture does is refused instead of written in part.
    bool strict = false;
    // Threads a PNG may draw and compress in; 0: as many as the machine has. A batch of as many
    // workers as cores gives each one.
    unsigned threads = 0;
    // Called now and then with the share of the input read so far (0 to 1).
    std::function<void(double)> progress;
};

enum class ConvertStatus {
    Ok,
    Partial,    // written, but the file ends before the picture does (message: the warning)
    Refused,    // the input is not a picture that can be converted (message: why)
    Bound,      // a bound of the conversion was reached (message: which, and the option to raise it)
    OutputFailed,  // writing into the sink failed (message: the system's words)
};

struct ConvertResult {
    ConvertStatus status = ConvertStatus::Ok;
    std::string message;     // one line without a newline; empty for Ok
    bool aboutOutput = false;  // the message concerns the output rather than the input
    uint64_t outputBytes = 0;
    size_t pages = 0;  // of the picture: those holding an item, at least 1 (a bitmap: 1)

    // The output is complete and may be kept (Ok, or Partial when not strict).
    bool written() const { return status == ConvertStatus::Ok || status == ConvertStatus::Partial; }
};

// Reads the picture of source through rtns and writes it into out. Nothing is written to out
// when the input is refused before drawing starts; otherwise a failed conversion leaves out
// holding a part, which the caller throws away.
ConvertResult Convert(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                      OutputSink &out);

// Whether this build writes PNG and PDF (it has Cairo).
bool FormatAvailable(Format format);

}  // namespace vswpgconv
