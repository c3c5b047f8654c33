#include "convert/pixels/resample.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vswpgconv {

uint32_t Resampler::OutputSize(uint32_t in, double scale) {
    if (!std::isfinite(scale) || scale <= 0) return 0;
    const double size = std::round(static_cast<double>(in) * scale);
    if (size > 2147483647.0) return 0;
    return std::max<uint32_t>(1, static_cast<uint32_t>(size));
}

bool Resampler::Start(uint32_t inWidth, uint32_t inHeight, double scale, RowFn out) {
    inW_ = inWidth;
    inH_ = inHeight;
    outW_ = OutputSize(inWidth, scale);
    outH_ = OutputSize(inHeight, scale);
    if (inW_ == 0 || inH_ == 0 || outW_ == 0 || outH_ == 0) return false;
    reduce_ = scale < 1;
    out_ = std::move(out);
    try {
        row_.assign(size_t{outW_} * 3, 0);
        if (!reduce_) {
            nearest_.resize(outW_);
            for (uint32_t x = 0; x < outW_; ++x) nearest_[x] = static_cast<uint32_t>(NearestSource(x, inW_, outW_));
            return true;
        }
        // In units of 1 / (inW outW) of the width, input pixel i spans [i outW, (i + 1) outW) and
        // output pixel x spans [x inW, (x + 1) inW): the overlaps are whole numbers.
        first_.resize(size_t{outW_} + 1);
        source_.resize(outW_);
        for (uint32_t x = 0; x < outW_; ++x) {
            first_[x] = static_cast<uint32_t>(weights_.size());
            const uint64_t lo = uint64_t{x} * inW_, hi = lo + inW_;
            const uint32_t i0 = static_cast<uint32_t>(lo / outW_);
            source_[x] = i0;
            for (uint64_t i = i0; i < inW_ && i * outW_ < hi; ++i) {
                const uint64_t a = std::max(lo, i * outW_), b = std::min(hi, (i + 1) * outW_);
                weights_.push_back(static_cast<uint32_t>(b - a));
            }
        }
        first_[outW_] = static_cast<uint32_t>(weights_.size());
        across_.assign(size_t{outW_} * 3, 0);
        acc_.assign(size_t{outW_} * 3, 0);
        accNext_.assign(size_t{outW_} * 3, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool Resampler::Row(const uint8_t *rgb) { return Take(rgb); }
bool Resampler::Missing() { return Take(nullptr); }

bool Resampler::Take(const uint8_t *rgb) {
    if (nextIn_ >= inH_) return true;
    const uint32_t j = nextIn_++;
    if (!reduce_) {
        // The output rows whose centre falls in input row j.
        while (nextOut_ < outH_ && NearestSource(nextOut_, inH_, outH_) == j) {
            if (rgb != nullptr) {
                for (uint32_t x = 0; x < outW_; ++x) {
                    const uint8_t *p = rgb + size_t{nearest_[x]} * 3;
                    uint8_t *q = row_.data() + size_t{x} * 3;
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                }
            } else {
                std::fill(row_.begin(), row_.end(), uint8_t{0});
            }
            if (!out_(row_.data(), rgb != nullptr ? 255 : 0)) return false;
            ++nextOut_;
        }
        return true;
    }
    if (rgb != nullptr) {
        for (uint32_t x = 0; x < outW_; ++x) {
            uint32_t r = 0, g = 0, b = 0;
            const uint8_t *p = rgb + size_t{source_[x]} * 3;
            for (uint32_t k = first_[x]; k < first_[x + 1]; ++k, p += 3) {
                const uint32_t w = weights_[k];
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
            }
            across_[size_t{x} * 3] = r;
            across_[size_t{x} * 3 + 1] = g;
            across_[size_t{x} * 3 + 2] = b;
        }
    }
    // Down, in units of 1 / (inH outH): input row j spans [j outH, (j + 1) outH), output row y
    // spans [y inH, (y + 1) inH). Reducing, a row meets at most two output rows.
    const uint64_t lo = uint64_t{j} * outH_, hi = lo + outH_;
    while (nextOut_ < outH_) {
        const uint64_t yLo = uint64_t{nextOut_} * inH_, yHi = yLo + inH_;
        const uint64_t a = std::max(lo, yLo), b = std::min(hi, yHi);
        if (a < b && rgb != nullptr) {
            const uint64_t w = b - a;
            for (size_t k = 0; k < acc_.size(); ++k) acc_[k] += w * across_[k];
            present_ += w;
        }
        // What reaches into the next output row.
        if (hi > yHi && rgb != nullptr) {
            const uint64_t w = std::min(hi, yHi + inH_) - yHi;
            for (size_t k = 0; k < accNext_.size(); ++k) accNext_[k] += w * across_[k];
            presentNext_ += w;
        }
        if (hi < yHi) break;  // output row still open
        if (!EmitArea()) return false;
        if (hi == yHi) break;
        // The part in the next row is already added: that row stays open for the next input.
        break;
    }
    return true;
}

bool Resampler::EmitArea() {
    const uint64_t total = uint64_t{inW_} * present_;
    for (size_t k = 0; k < acc_.size(); ++k) {
        row_[k] = total == 0 ? 0 : static_cast<uint8_t>((acc_[k] + total / 2) / total);
    }
    const uint8_t alpha = static_cast<uint8_t>((present_ * 255 + inH_ / 2) / inH_);
    if (!out_(row_.data(), alpha)) return false;
    ++nextOut_;
    acc_.swap(accNext_);
    std::fill(accNext_.begin(), accNext_.end(), uint64_t{0});
    present_ = presentNext_;
    presentNext_ = 0;
    return true;
}

}  // namespace vswpgconv
