// The converter's one entry point: a WPG picture, read through the filter's entry table, written as
// SVG, PNG or PDF into a sink. The command line, the batch workers, the browser page and the tests
// all convert through Convert; what they add is where the bytes come from and go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "convert/fit_size.h"
#include "convert/model/limits.h"
#include "convert/model/status.h"
#include "convert/sink/output_sink.h"
#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

enum class Format { Svg, Png, Pdf };

// "svg", "png", "pdf".
const char *FormatName(Format format);

struct ConvertOptions {
    Format format = Format::Svg;
    // Output pixels: a vector picture at 96 an inch times scale, a bitmap at scale pixels a pixel.
    double scale = 1.0;
    // A box in pixels to fit the picture inside, its aspect kept (--width, --height); when set it
    // decides the scale instead.
    FitBox fit;
    // Pixels an inch (--dpi, which also sets scale to dpi / 96): a PNG says it, a PDF page keeps
    // the picture's size in inches. 0: no resolution asked.
    uint32_t dpi = 0;
    // What a vector picture is drawn on (--background): by default the colour its header names.
    Backdrop background;
    // 1-based; 0: the first page (PDF: every page).
    size_t page = 0;
    // The file-type number to open with; unset: from the file's first bytes (1507 or 5001).
    std::optional<int32_t> fileType;
    // PNG compression level 0-9; -1: the converter's default.
    int compression = -1;
    // The bounds the user can raise (convert/model/limits.h).
    uint64_t maxOutputBytes = kMaxOutputBytes;
    uint64_t maxPixels = kMaxPixels;
    uint64_t maxPages = kMaxPages;
    uint64_t maxBitmapPixels = kMaxBitmapBoxPixels;
    uint64_t maxSvgElements = kMaxSvgElements;
    // The steps a PNG's drawing may take (--max-work); 0: the default, which grows with the file.
    uint64_t maxWork = 0;
    // A picture whose data ends before the picture does is refused instead of written in part.
    bool strict = false;
    // Threads a PNG may draw and compress in, and a PDF compress in; 0: as many as the machine
    // has. A batch of as many workers as cores gives each one.
    unsigned threads = 0;
    // Called now and then with the share of the input read so far (0 to 1).
    std::function<void(double)> progress;
};

struct ConvertResult {
    Status status = Status::Ok;
    std::string message;  // one line without a newline; empty for Ok (for Partial: the warning)
    uint64_t outputBytes = 0;
    size_t pages = 0;  // of the picture: those holding an item, at least 1 (a bitmap: 1)
    int level = 0;     // of the format, from the file's header: 1 or 2; 0 when the header does not say

    // The output is complete and may be kept (Ok, or Partial when not strict).
    bool written() const { return Written(status); }
};

// Reads the picture of source through rtns and writes it into out. Nothing is written to out
// when the input is refused before drawing starts; otherwise a failed conversion leaves out
// holding a part, which the caller throws away.
ConvertResult Convert(const VwRtns &rtns, vswpghost::FileSource &source, const ConvertOptions &options,
                      OutputSink &out);

// Whether this program writes the format: PNG and PDF draw through Cairo, which a build may lack or
// a program fail to load (convert/pixels/drawing.h); the one line that says why it does not, or
// nothing.
bool FormatAvailable(Format format);
std::string FormatUnavailable(Format format);

}  // namespace vswpgconv
