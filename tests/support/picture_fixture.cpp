#include "picture_fixture.h"

#include <gtest/gtest.h>

#include "host/file_source.h"
#include "host/trace_recorder.h"
#include "reader/palette.h"

namespace wpgtest {

vswpghost::ReadResult ReadPictureBytes(const Bytes &file, vswpghost::Picture &picture,
                                       const vswpghost::PictureLimits &limits) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpg::ResetPalette();
    vswpghost::MemorySource source(file);
    const vswpghost::ReadResult result = vswpghost::ReadPicture(
        rtns, source, vswpghost::DetectFileType(file.data(), file.size()), picture, limits);
    vswpg::ResetPalette();
    return result;
}

vswpghost::Picture PictureOf(const Bytes &file) {
    vswpghost::Picture picture;
    const vswpghost::ReadResult result = ReadPictureBytes(file, picture);
    EXPECT_EQ(result.status, vswpghost::ReadStatus::Ok) << result.error;
    return picture;
}

Bytes BitmapFile(uint16_t width, uint16_t height, uint16_t depth, const std::vector<Bytes> &lines,
                 const std::vector<uint32_t> &colours) {
    WpgBuilder b;
    b.start(static_cast<int16_t>(width), static_cast<int16_t>(height));
    if (!colours.empty()) b.colorMap(0, colours);
    b.bitmap(width, height, depth, RleEncodeLiteral(lines)).endOfData();
    return b.bytes();
}

}  // namespace wpgtest
