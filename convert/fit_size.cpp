/*
 * Turns a requested pixel box into a scale: a reader runs into a sink that keeps the first section
 * and stops, then the box is divided by the picture's size at scale 1.
 */
#include "convert/fit_size.h"

#include <algorithm>
#include <cmath>

#include "convert/level2/level2.h"
#include "convert/model/interpreter.h"
#include "convert/model/picture_sink.h"

namespace vswpgconv {

namespace {

// Keeps the first section and stops the read there: nothing after the header is decoded.
class HeaderSink : public PictureSink {
public:
    bool Begin(const Picture &picture) override {
        picture_ = picture;
        return false;
    }
    bool End(size_t) override { return false; }
    Status status() const override { return Status::Ok; }
    std::optional<Picture> picture_;
};

}  // namespace

std::optional<double> FitScale(const Picture &picture, const FitBox &box) {
    const OutputSize one = PixelSize(picture, 1.0);
    if (!(one.width > 0) || !(one.height > 0) || !std::isfinite(one.width) || !std::isfinite(one.height))
        return std::nullopt;
    // A free side counts as infinity, so the other ratio wins the min. A 200 x 100 picture in a
    // 400 x 100 box gives 2 and 1, hence 1; with both sides free the result stays infinite and is
    // refused.
    const double byWidth = box.width != 0 ? box.width / one.width : INFINITY;
    const double byHeight = box.height != 0 ? box.height / one.height : INFINITY;
    const double scale = std::min(byWidth, byHeight);
    if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    return scale;
}

std::optional<Picture> PictureHeader(const VwRtns &rtns, vswpghost::FileSource &source, int level, int32_t type) {
    HeaderSink sink;
    // The read's own result is dropped; whether a header arrived shows in picture_ alone.
    if (level == 2) (void)ReadLevel2(source, sink);
    else (void)Interpret(rtns, source, type, sink);
    return sink.picture_;
}

}  // namespace vswpgconv
