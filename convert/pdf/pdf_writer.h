// PDF output of a vector picture, written by the converter itself as the items arrive: each page's
// drawing goes into content streams of a few hundred KiB, deflated in worker threads while the next
// is written (strip_deflater.h), so memory stays that of a few strips however large the page. Shapes are PDF paths, fills and strokes in output pixels (as the PNG has
// them), hatches bands and tiling patterns of whole pixels, text the outlines of the glyphs the PNG
// draws (so that every viewer shows the same faces without fonts in the file), placed bitmaps
// inline images. A bitmap picture is written by convert/pdf_bitmap.h.
//
// Pages measure the picture at 72 points an inch times the scale. A PDF holds every page of a
// vector picture, or the one asked for.
#pragma once

#include <memory>

#include "convert/model/picture_sink.h"
#include "convert/sink/output_sink.h"
#include "convert/model/picture.h"

namespace vswpgconv {

// zlib level of the streams of large bitmaps, deflated as they are written: fast, and within a few
// percent of the default.
constexpr int kPdfDeflateLevel = 3;
// libdeflate level of the strips of a page's drawing, compressed whole in worker threads.
constexpr int kPdfContentLevel = 5;

std::unique_ptr<PictureSink> NewPdfWriter(const RenderOptions &options, OutputSink &out);

}  // namespace vswpgconv
