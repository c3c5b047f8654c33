// The PNG of a vector picture through Cairo, drawn as the interpreter passes the items on. The
// drawing follows the conventions at the top of picture.h: y flipped, the frame filled with the
// picture's background colour and clipping what lies outside it, items in the order they came.
// Each item's drawing is estimated before it is drawn (convert/raster/png_work.h); a bitmap
// picture's PNG is the bitmap writers' (convert/png/png_bitmap.h).
#pragma once

#include <memory>

#include "convert/model/picture_sink.h"
#include "convert/model/picture.h"
#include "convert/sink/output_sink.h"

namespace vswpgconv {

// The PNG of page options.page (the first for 0), drawn in horizontal bands, a thread each, and
// encoded into out by the PNG encoder. Null in a build without Cairo.
std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &options, OutputSink &out);

// The same picture's drawing estimated alone, before the PNG sink draws it: a sink that stops the
// reading with the PNG sink's refusal (its error(), status Bound) when the estimate goes above its
// bound, and with an empty error() when there is nothing it could refuse (a bitmap picture).
std::unique_ptr<PictureSink> NewPngWorkCheck(const RenderOptions &options);

}  // namespace vswpgconv
