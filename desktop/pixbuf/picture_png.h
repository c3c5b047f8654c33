// What the image loader asks of the converter: the size a picture comes out at by itself, and its
// PNG at a size asked for. Kept apart from the gdk-pixbuf glue so that it is the converter's code
// alone, the one PNG writer wpgconv has, and can be tried without a loader around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/model/status.h"
#include "vswpg/vswpg.h"

namespace vswpgdesktop {

struct PixelBox {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The picture's own size in whole pixels (96 an inch, a bitmap pixel for pixel), brought down, its
// aspect kept, to the largest PNG the converter writes; nullopt when the file holds no picture
// header to tell it (the conversion then says why).
std::optional<PixelBox> NaturalSize(const VwRtns &rtns, const std::vector<uint8_t> &bytes);

struct PngPicture {
    vswpgconv::Status status = vswpgconv::Status::Ok;
    std::string message;  // why nothing was written, or the warning of a picture cut short
    std::string png;      // the PNG's bytes when written
};

// The picture as a PNG drawn at the size that fits inside box, its aspect kept (a side of 0: the
// picture's own size); drawn at that size, not scaled afterwards, so that a thumbnail's lines stay
// sharp. A file that ends before its picture does gives what it holds, as wpgconv does.
PngPicture PictureToPng(const VwRtns &rtns, const std::vector<uint8_t> &bytes, PixelBox box);

}  // namespace vswpgdesktop
