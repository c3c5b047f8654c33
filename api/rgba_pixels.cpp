/*
 * Decodes a PNG held in memory with libspng: header, decoded size, then the pixels, each step only
 * if those before it went well.
 */
#include "rgba_pixels.h"

#include <cstdlib>
#include <memory>

#include <spng.h>

namespace vswpgapi {

bool DecodeRgba(const std::string &png, RgbaPixels &pixels, std::string &error) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx *)> ctx(spng_ctx_new(0), spng_ctx_free);
    // error stays empty here and after the failed malloc, which tells the caller that memory ran
    // out.
    if (!ctx) return false;
    // The converter's own PNG, as large as its bound on pixels let it be.
    spng_set_image_limits(ctx.get(), UINT32_MAX >> 1, UINT32_MAX >> 1);
    spng_set_chunk_limits(ctx.get(), SIZE_MAX, SIZE_MAX);
    int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size());
    spng_ihdr ihdr{};
    if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    size_t size = 0;
    if (rc == 0) rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if (rc != 0) {
        error = spng_strerror(rc);
        return false;
    }
    // malloc(0) may return null, which would pass for running out of memory.
    auto *data = static_cast<uint8_t *>(std::malloc(size == 0 ? 1 : size));
    if (data == nullptr) return false;
    rc = spng_decode_image(ctx.get(), data, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (rc != 0) {
        std::free(data);
        error = spng_strerror(rc);
        return false;
    }
    // Set only on success, so a failed decode leaves nothing to free.
    pixels.data = data;
    pixels.width = ihdr.width;
    pixels.height = ihdr.height;
    return true;
}

}  // namespace vswpgapi
