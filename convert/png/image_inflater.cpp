/*
 * Inflates a spooled zlib stream piece by piece and hands its rows, with the PNG filter undone, to
 * a callback. One buffer gathers a row across input pieces while a second keeps the row above,
 * which unfiltering needs; the two swap after each row. A stop asked for by the callback leaves
 * the error text empty, which tells it apart from broken data.
 */
#include "convert/png/image_inflater.h"

#include <algorithm>
#include <new>
#include <vector>

#include "convert/png/png_rows.h"
#include "convert/png/zlib_stream.h"

namespace vswpgconv {

bool ForEachImageRow(Spool &data, size_t rowBytes, size_t bytesPerPixel, uint64_t rows,
                     const std::function<bool(const uint8_t *row)> &fn, std::string &error) {
    error.clear();
    InflateStream inflater;
    if (!inflater.Start()) {
        error = "out of memory while reading back the compressed image";
        return false;
    }
    std::vector<uint8_t> current, previous;
    try {
        current.resize(rowBytes + 1);
        previous.resize(rowBytes + 1);
    } catch (const std::bad_alloc &) {
        error = "out of memory while reading back the compressed image";
        return false;
    }
    uint64_t done = 0;
    size_t filled = 0;
    bool stop = false;
    z_stream &z = inflater.z;
    const bool read = data.ReadAll(size_t{1} << 16, [&](const uint8_t *bytes, size_t n) {
        z.next_in = const_cast<uint8_t *>(bytes);
        z.avail_in = static_cast<uInt>(n);
        while (z.avail_in > 0 && done < rows) {
            // avail_out is a 32-bit count, so a longer row is filled in several passes; filled
            // carries over between passes and input pieces.
            const size_t want = std::min<size_t>(current.size() - filled, 1u << 30);
            z.next_out = current.data() + filled;
            z.avail_out = static_cast<uInt>(want);
            const int rc = inflate(&z, Z_NO_FLUSH);
            filled += want - z.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                error = "the compressed image cannot be read back";
                return false;
            }
            if (filled == current.size()) {
                // Byte 0 of a row is its filter type, hence the + 1. The first row has no row
                // above.
                if (!UnfilterRow(current.data(), done > 0 ? previous.data() + 1 : nullptr, rowBytes,
                                 bytesPerPixel)) {
                    error = "the compressed image cannot be read back";
                    return false;
                }
                if (!fn(current.data() + 1)) {
                    stop = true;
                    return false;
                }
                // The row just unfiltered becomes the row above for the next one.
                current.swap(previous);
                filled = 0;
                ++done;
            }
            if (rc == Z_STREAM_END) break;
            // Z_BUF_ERROR alone only means no progress; with both input and room left, another
            // call would do no better and the loop would not end.
            if (rc == Z_BUF_ERROR && z.avail_in > 0 && z.avail_out > 0) {
                error = "the compressed image cannot be read back";
                return false;
            }
        }
        return true;
    });
    if (stop) return false;
    if (!read) {
        if (error.empty()) error = data.error().empty() ? "the compressed image cannot be read back" : data.error();
        return false;
    }
    if (done < rows) {
        error = "the compressed image ends early";
        return false;
    }
    return true;
}

}  // namespace vswpgconv
