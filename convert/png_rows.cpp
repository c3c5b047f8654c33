/*
 * Filters PNG rows for compression, undoes the filters and packs narrow pixels into bytes.
 * FilterRow tries filters through Apply, scores them with SignedSum and puts the winner's number
 * in front of the row; UnfilterRow reads that number to choose the inverse. The two agree only
 * while they share Paeth and treat a missing neighbour as zero. Arithmetic wraps at 8 bits, which
 * keeps the subtraction reversible.
 */
#include "convert/png_rows.h"

#include <cstdlib>
#include <cstring>

namespace vswpgconv {

namespace {

// Ties go to a, then b, then c, as the PNG format fixes; another order would make other decoders
// restore wrong pixels. With a = 50, b = 60, c = 70, p is 40 and the distances are 10, 20 and 30,
// so a is taken.
inline uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

// One filter over a row; prev is never null here (a zero row stands in for the first).
void Apply(RowFilter filter, const uint8_t *row, const uint8_t *prev, size_t n, size_t bpp, uint8_t *out) {
    // The first bpp bytes have no pixel to their left, which counts as zero; a row shorter than
    // bpp is all lead.
    const size_t lead = bpp < n ? bpp : n;
    switch (filter) {
    case RowFilter::None:
        std::memcpy(out, row, n);
        break;
    case RowFilter::Sub:
        std::memcpy(out, row, lead);
        for (size_t i = lead; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
        break;
    case RowFilter::Up:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
        break;
    case RowFilter::Average:
        for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
        for (size_t i = lead; i < n; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
        }
        break;
    case RowFilter::Paeth:
        // With left and upper left zero, the predictor comes out as the byte above.
        for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
        for (size_t i = lead; i < n; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], prev[i], prev[i - bpp]));
        }
        break;
    }
}

// A byte of 255 counts as 1 and 128 as 128, so small differences either way score low.
uint64_t SignedSum(const uint8_t *bytes, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

}  // namespace

void FilterRow(FilterChoice choice, const uint8_t *row, const uint8_t *prev, size_t n, size_t bpp,
               uint8_t *out) {
    if (choice == FilterChoice::None) {
        out[0] = static_cast<uint8_t>(RowFilter::None);
        std::memcpy(out + 1, row, n);
        return;
    }
    // The first row has no row above: Up and Paeth would repeat None and Sub.
    if (prev == nullptr) {
        // Sub does not read prev, so row only fills the argument. For 10, 12, 14 at bpp 1 the sums
        // are 36 unfiltered and 10 + 2 + 2 = 14 filtered, so Sub wins; a tie keeps None.
        Apply(RowFilter::Sub, row, row, n, bpp, out + 1);
        const bool sub = SignedSum(out + 1, n) < SignedSum(row, n);
        out[0] = static_cast<uint8_t>(sub ? RowFilter::Sub : RowFilter::None);
        if (!sub) std::memcpy(out + 1, row, n);
        return;
    }
    // Each candidate is written into out in turn; the best so far is kept in out by re-applying it
    // at the end, which costs one more pass instead of a second row buffer.
    static constexpr RowFilter kCandidates[] = {RowFilter::None, RowFilter::Sub, RowFilter::Up,
                                                RowFilter::Average, RowFilter::Paeth};
    RowFilter best = RowFilter::None;
    uint64_t bestSum = UINT64_MAX;
    for (RowFilter filter : kCandidates) {
        Apply(filter, row, prev, n, bpp, out + 1);
        const uint64_t sum = SignedSum(out + 1, n);
        if (sum < bestSum) {
            bestSum = sum;
            best = filter;
        }
    }
    // Paeth is tried last, so out already holds it when it wins; this shortcut depends on the
    // order of kCandidates.
    if (best != RowFilter::Paeth) Apply(best, row, prev, n, bpp, out + 1);
    out[0] = static_cast<uint8_t>(best);
}

bool UnfilterRow(uint8_t *data, const uint8_t *prev, size_t n, size_t bpp) {
    uint8_t *row = data + 1;
    const size_t lead = bpp < n ? bpp : n;
    auto above = [&](size_t i) -> int { return prev != nullptr ? prev[i] : 0; };
    switch (static_cast<RowFilter>(data[0])) {
    case RowFilter::None:
        return true;
    case RowFilter::Sub:
        // Runs left to right, since row[i - bpp] must already be restored when it is added.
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
    // Reached with a filter byte above 4; the row is left as it was.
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
            // The first pixel takes the high bits: 1, 2, 3 at depth 2 give 64 + 32 + 12 = 108.
            // Values are not masked, so one of 2^depth or more could spill into its neighbour's
            // bits.
            byte |= v << (8 - depth * (k + 1));
        }
        out[b] = static_cast<uint8_t>(byte);
    }
}

}  // namespace vswpgconv
