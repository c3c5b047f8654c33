/*
 * Turns bytes built in a test into a picture model, builds small bitmap files and reads PNG output
 * back as pixels. PictureOf goes through ReadPictureBytes, which fills a routine table, detects
 * the file type from the bytes and runs the reader. The working palette is state shared by all
 * reads in the process, so each read begins and ends with a reset.
 */
#include "picture_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#if VSWPG_HAVE_CAIRO
#include <cairo.h>
#endif

#include "host/file_source.h"
#include "host/trace_recorder.h"
#include "reader/palette.h"

namespace wpgtest {

vswpgconv::ReadResult ReadPictureBytes(const Bytes &file, vswpgconv::Picture &picture,
                                       const vswpgconv::PictureLimits &limits) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpg::ResetPalette();
    vswpghost::MemorySource source(file);
    const vswpgconv::ReadResult result = vswpgconv::ReadPictureModel(
        rtns, source, vswpghost::DetectFileType(file.data(), file.size()), picture, limits);
    vswpg::ResetPalette();
    return result;
}

vswpgconv::Picture PictureOf(const Bytes &file) {
    vswpgconv::Picture picture;
    const vswpgconv::ReadResult result = ReadPictureBytes(file, picture);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; the caller still gets whatever the read left in the picture.
    EXPECT_EQ(result.status, vswpgconv::Status::Ok) << result.error;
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

#if VSWPG_HAVE_CAIRO
Image ReadPng(const std::string &bytes) {
    struct Reader {
        const std::string &bytes;
        size_t at = 0;
        // Cairo calls this repeatedly for the next length bytes, and self carries the position
        // from one call to the next. A request beyond the end is refused whole, since Cairo has no
        // way to be told of a short read.
        static cairo_status_t Read(void *self, unsigned char *data, unsigned int length) {
            auto *r = static_cast<Reader *>(self);
            if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes.data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        }
    } reader{bytes};
    Image image;
    cairo_surface_t *surface = cairo_image_surface_create_from_png_stream(&Reader::Read, &reader);
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    // A failed load still returns a surface object, one in an error state, so its pixels are left
    // alone but it is destroyed like a good one.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        image.width = cairo_image_surface_get_width(surface);
        image.height = cairo_image_surface_get_height(surface);
        // Cairo may pad its rows, so each row is found by the stride in bytes, while image.pixels
        // is packed at width pixels a row, as Image::at expects.
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char *data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.pixels.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x]);
    }
    cairo_surface_destroy(surface);
    return image;
}
#endif

}  // namespace wpgtest
