// A size in pixels asked for instead of a scale (--width, --height): the scale that fits the
// picture inside the box, its aspect kept. The picture's size is known only once its header has
// been read, and every writer takes its scale when it is made; so the header is read once before
// the conversion, by a sink that stops at the picture's first call.
#pragma once

#include <cstdint>
#include <optional>

#include "convert/model/picture.h"
#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

// The box to fit in; 0 for a side that is free. Both 0: no fit, the scale stands.
struct FitBox {
    uint32_t width = 0;
    uint32_t height = 0;
    bool any() const { return width != 0 || height != 0; }
};

// The scale at which PixelSize(picture, scale) fits inside box, touching it on one side at least:
// the smaller of the two sides' ratios (one side's alone when the other is free). nullopt for a
// picture of no size (a frame or a bitmap of width or height 0), which no scale fits.
std::optional<double> FitScale(const Picture &picture, const FitBox &box);

// The picture's first section (its frame or bitmap header) as the reader of its level delivers it;
// nullopt when the file ends or fails before one arrives (the conversion then says why).
std::optional<Picture> PictureHeader(const VwRtns &rtns, vswpghost::FileSource &source, int level, int32_t type);

}  // namespace vswpgconv
