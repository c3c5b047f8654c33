// A PNG of 8-bit RGB rows in stored deflate blocks, which needs no compressor: what the SVG embeds
// where the build has no PNG encoder (the browser's), and where a bitmap's side is beyond what the
// encoder takes.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace vswpgconv {

// rowRgb(y, buffer) fills 3 x width bytes for row y.
void WritePngRgb(std::ostream &out, uint32_t width, uint32_t height,
                 const std::function<void(uint32_t y, uint8_t *rgb)> &rowRgb);

}  // namespace vswpgconv
