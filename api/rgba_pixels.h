// The pixels of a PNG the converter wrote, as 8-bit RGBA rows top down: what vswpg_render_rgba
// hands out, read back with the PNG library so that they are the very pixels of the PNG.
#pragma once

#include <cstdint>
#include <string>

namespace vswpgapi {

struct RgbaPixels {
    uint8_t *data = nullptr;  // malloc'd, width x height x 4 bytes; the caller's to free
    uint32_t width = 0, height = 0;
};

// False with the PNG library's words in error, or with error empty when memory ran out.
bool DecodeRgba(const std::string &png, RgbaPixels &pixels, std::string &error);

}  // namespace vswpgapi
