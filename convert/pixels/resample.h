// Scaling of a bitmap by a factor that is not a whole number, row by row as the lines come, into
// rows of 8-bit RGB. Reducing averages areas: each output pixel is the mean of the input pixels it
// covers, each weighted by the part of it covered (exact integer weights, so a flat area stays
// flat and 0.5 of a checkerboard is its mean grey). Enlarging takes the nearest input pixel
// (NearestSource), so that pixels stay crisp squares, as users of a pixel picture expect when they
// zoom.
//
// Lines that never came count as transparent: an output row is the mean of the input rows present
// in its area, and its alpha is the share of the area they cover (whole rows are missing or
// present, so alpha is the same along a row).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vswpgconv {

// The nearest-pixel rule of every bitmap the converter enlarges, a bitmap picture's and the bitmaps
// of a vector picture alike: pixel i of out shows pixel floor((i + 1/2) in / out) of in, the one its
// centre falls in (in the same way across and down). Exact for any i and side below 2^63.
constexpr uint64_t NearestSource(uint64_t i, uint64_t in, uint64_t out) {
    using Wide = unsigned __int128;
    return static_cast<uint64_t>((Wide{2} * i + 1) * in / (Wide{2} * out));
}

class Resampler {
public:
    // An output row: width() x 3 bytes, and its alpha (255: every input row of its area came).
    using RowFn = std::function<bool(const uint8_t *rgb, uint8_t alpha)>;

    // The output size of `in` pixels at scale: rounded, at least 1. 0 when scale is no positive
    // finite number or the result would pass 2^31 - 1.
    static uint32_t OutputSize(uint32_t in, double scale);

    // False (with nothing to use) for sizes of 0 or out of memory.
    bool Start(uint32_t inWidth, uint32_t inHeight, double scale, RowFn out);

    // The next input row, inWidth x 3 bytes; or its absence. False when the output callback fails.
    bool Row(const uint8_t *rgb);
    bool Missing();

    uint32_t width() const { return outW_; }
    uint32_t height() const { return outH_; }
    // Every output row has been handed on (all input rows given or missing).
    bool done() const { return nextOut_ == outH_; }

private:
    bool Take(const uint8_t *rgb);
    bool EmitArea();

    uint32_t inW_ = 0, inH_ = 0, outW_ = 0, outH_ = 0;
    bool reduce_ = false;
    RowFn out_;
    uint32_t nextIn_ = 0, nextOut_ = 0;
    std::vector<uint8_t> row_;  // the output row being handed on
    // Reducing: for output pixel x, weights_[first_[x] .. first_[x + 1]) of input pixels from
    // source_[x]; the weights of a pixel sum to inW_.
    std::vector<uint32_t> first_, source_, weights_;
    std::vector<uint32_t> across_;        // an input row reduced across, weighted sums a channel
    std::vector<uint64_t> acc_, accNext_;  // output rows nextOut_ and nextOut_ + 1, still open
    uint64_t present_ = 0, presentNext_ = 0;  // their weights from present rows (of inH_)
    // Enlarging: the input pixel of each output pixel.
    std::vector<uint32_t> nearest_;
};

}  // namespace vswpgconv
