#include "convert/png/png_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vswpgconv {

namespace {

// The Paeth predictor: of left, above and upper left, the one nearest to left + above - upper
// left. Written with selects only, so that the compiler can keep it in vector registers.
inline int Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bc;
}

inline uint32_t Cost(uint8_t v) { return static_cast<uint32_t>(std::abs(static_cast<int>(static_cast<int8_t>(v)))); }

// The sum of bytes taken as signed values, the adaptive choice's measure. 32-bit sums over blocks
// keep the loop in vector registers (a block of 2^24 bytes sums to less than 2^31).
uint64_t SignedSum(const uint8_t *bytes, size_t n) {
    uint64_t total = 0;
    for (size_t at = 0; at < n;) {
        const size_t end = std::min(n, at + (size_t{1} << 24));
        uint32_t sum = 0;
        for (size_t i = at; i < end; ++i) sum += Cost(bytes[i]);
        total += sum;
        at = end;
    }
    return total;
}

// One filter over a row into out; prev is never null here (a zero row stands in for the first).
void Apply(RowFilter filter, const uint8_t *row, const uint8_t *prev, size_t n, size_t bpp, uint8_t *out) {
    const size_t lead = bpp < n ? bpp : n;
    switch (filter) {
    case RowFilter::None:
        std::memcpy(out, row, n);
        break;
    case RowFilter::Sub:
        std::memcpy(out, row, lead);
        for (size_t i = lead; i < n; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
        }
        break;
    case RowFilter::Up:
        for (size_t i = 0; i < n; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - prev[i]);
        }
        break;
    case RowFilter::Average:
        for (size_t i = 0; i < lead; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
        }
        for (size_t i = lead; i < n; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
        }
        break;
    case RowFilter::Paeth:
        for (size_t i = 0; i < lead; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - prev[i]);
        }
        for (size_t i = lead; i < n; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], prev[i], prev[i - bpp]));
        }
        break;
    }
}

}  // namespace

void FilterRow(FilterChoice choice, const uint8_t *row, const uint8_t *prev, size_t n, size_t bpp,
               uint8_t *out, uint8_t *scratch) {
    if (choice == FilterChoice::None) {
        out[0] = static_cast<uint8_t>(RowFilter::None);
        std::memcpy(out + 1, row, n);
        return;
    }
    // The first row has no row above, where Up and Paeth would repeat None and Sub.
    static constexpr RowFilter kAll[] = {RowFilter::None, RowFilter::Sub, RowFilter::Up, RowFilter::Average,
                                         RowFilter::Paeth};
    static constexpr RowFilter kFirst[] = {RowFilter::None, RowFilter::Sub};
    const RowFilter *candidates = prev != nullptr ? kAll : kFirst;
    const size_t count = prev != nullptr ? 5 : 2;
    // Each candidate goes into whichever buffer does not hold the best so far.
    uint8_t *best = out + 1, *spare = scratch;
    RowFilter bestFilter = RowFilter::None;
    uint64_t bestSum = UINT64_MAX;
    for (size_t k = 0; k < count; ++k) {
        Apply(candidates[k], row, prev != nullptr ? prev : row, n, bpp, spare);
        const uint64_t sum = SignedSum(spare, n);
        if (sum < bestSum) {
            bestSum = sum;
            bestFilter = candidates[k];
            std::swap(best, spare);
        }
    }
    if (best != out + 1) std::memcpy(out + 1, best, n);
    out[0] = static_cast<uint8_t>(bestFilter);
}

bool UnfilterRow(uint8_t *data, const uint8_t *prev, size_t n, size_t bpp) {
    uint8_t *row = data + 1;
    const size_t lead = bpp < n ? bpp : n;
    auto above = [&](size_t i) -> int { return prev != nullptr ? prev[i] : 0; };
    switch (static_cast<RowFilter>(data[0])) {
    case RowFilter::None:
        return true;
    case RowFilter::Sub:
        for (size_t i = lead; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        return true;
    case RowFilter::Up:
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + above(i));
        return true;
    case RowFilter::Average:
        for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + (above(i) >> 1));
        for (size_t i = lead; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + above(i)) >> 1));
        return true;
    case RowFilter::Paeth:
        for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + above(i));
        for (size_t i = lead; i < n; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], above(i), above(i - bpp)));
        }
        return true;
    }
    return false;
}

void PackPixels(const uint8_t *values, size_t count, unsigned depth, uint8_t *out) {
    if (depth == 8) {
        std::memcpy(out, values, count);
        return;
    }
    const unsigned perByte = 8 / depth;
    const size_t bytes = (count * depth + 7) / 8;
    for (size_t b = 0; b < bytes; ++b) {
        unsigned byte = 0;
        for (unsigned k = 0; k < perByte; ++k) {
            const size_t x = b * perByte + k;
            const unsigned v = x < count ? values[x] : 0;
            byte |= v << (8 - depth * (k + 1));
        }
        out[b] = static_cast<uint8_t>(byte);
    }
}

}  // namespace vswpgconv
