#include "desktop/pixbuf/picture_png.h"

#include <algorithm>
#include <cmath>

#include "convert/convert.h"
#include "convert/fit_size.h"
#include "convert/level2/picture_level.h"
#include "convert/model/limits.h"
#include "convert/model/picture.h"
#include "convert/sink/output_sink.h"
#include "host/file_source.h"
#include "host/read_loop.h"

namespace vswpgdesktop {

namespace {

// The picture's size at scale 1 in pixels, unrounded.
std::optional<vswpgconv::OutputSize> OwnSize(const VwRtns &rtns, const std::vector<uint8_t> &bytes) {
    vswpghost::MemorySource source(bytes);
    const int level = vswpgconv::PictureLevel(source);
    if (!vswpgconv::UnknownLevel(level).empty()) return std::nullopt;
    const int32_t type = vswpghost::DetectFileType(bytes.data(), bytes.size());
    const std::optional<vswpgconv::Picture> header = vswpgconv::PictureHeader(rtns, source, level, type);
    if (!header) return std::nullopt;
    const vswpgconv::OutputSize size = vswpgconv::PixelSize(*header, 1.0);
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || !(size.width > 0) || !(size.height > 0))
        return std::nullopt;
    return size;
}

// The factor that brings a size of w x h pixels inside the PNG the converter draws at most: a side
// of kMaxRasterSide and kMaxPixels in all, with room for the sides' rounding up. 1 when it is
// inside already.
double IntoRaster(double w, double h) {
    const double side = vswpgconv::kMaxRasterSide;
    const double pixels = static_cast<double>(vswpgconv::kMaxPixels) * 0.999;
    double factor = std::min({1.0, side / w, side / h});
    const double area = w * factor * h * factor;
    if (area > pixels) factor *= std::sqrt(pixels / area);
    return factor;
}

uint32_t Side(double v) {
    // Rounded as the PNG writer rounds its sides, and at least one pixel.
    return v < 1 ? 1 : static_cast<uint32_t>(std::min(std::floor(v + 0.5), double{vswpgconv::kMaxRasterSide}));
}

}  // namespace

std::optional<PixelBox> NaturalSize(const VwRtns &rtns, const std::vector<uint8_t> &bytes) {
    const std::optional<vswpgconv::OutputSize> own = OwnSize(rtns, bytes);
    if (!own) return std::nullopt;
    const double factor = IntoRaster(own->width, own->height);
    return PixelBox{Side(own->width * factor), Side(own->height * factor)};
}

PngPicture PictureToPng(const VwRtns &rtns, const std::vector<uint8_t> &bytes, PixelBox box) {
    vswpgconv::ConvertOptions options;
    options.format = vswpgconv::Format::Png;
    // Fast rather than small: the PNG is decoded at once and thrown away.
    options.compression = 1;
    if (const std::optional<vswpgconv::OutputSize> own = OwnSize(rtns, bytes)) {
        const double byWidth = box.width != 0 ? box.width / own->width : INFINITY;
        const double byHeight = box.height != 0 ? box.height / own->height : INFINITY;
        double scale = std::min(byWidth, byHeight);
        if (!std::isfinite(scale)) scale = 1;
        // A tiny picture asked for large is drawn at the largest zoom and scaled up by the loader.
        scale = std::min(scale, vswpgconv::kMaxFitScale);
        scale *= IntoRaster(own->width * scale, own->height * scale);
        options.scale = scale;
    }
    vswpghost::MemorySource source(bytes);
    vswpgconv::StringSink sink;
    const vswpgconv::ConvertResult result = vswpgconv::Convert(rtns, source, options, sink);
    PngPicture picture;
    picture.status = result.status;
    picture.message = result.message;
    if (result.written()) picture.png = std::move(sink.text);
    return picture;
}

}  // namespace vswpgdesktop
