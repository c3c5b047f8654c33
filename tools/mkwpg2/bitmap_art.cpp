/*
 * Paints a random indexed-colour picture, then packs its rows into run-length codes. MakeBitmapArt
 * draws the palette, discs and grain from the caller's generator in a fixed order, so moving or
 * adding a draw changes everything drawn after it. EncodeRows walks the finished rows from the top
 * and looks back one row, through DifferenceRow where the two differ.
 */
#include "bitmap_art.h"

#include <algorithm>
#include <cmath>

namespace mkwpg2 {

using wpg2test::Bytes;
using wpg2test::Colour;
namespace rle = wpg2test::rle;

namespace {

uint8_t Mix(uint8_t from, uint8_t to, double t) {
    // The subtraction is done in int, so a falling channel works: 200 to 100 at t = 0.5 gives 150.
    // With t within 0..1 the result fits a byte.
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
}

Colour Blend(Colour from, Colour to, double t) {
    return {Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), 0};
}

Colour AnyColour(Random &random) {
    return {static_cast<uint8_t>(random.Below(256)), static_cast<uint8_t>(random.Below(256)),
            static_cast<uint8_t>(random.Below(256)), 0};
}

void Append(Bytes &out, const Bytes &codes) { out.insert(out.end(), codes.begin(), codes.end()); }

// A difference row: what changed against the row above, the unchanged stretches as zero runs.
Bytes DifferenceRow(const Bytes &row, const Bytes &above) {
    // The row above must be at least as long as this one.
    Bytes out = rle::Difference();
    size_t i = 0;
    while (i < row.size()) {
        size_t zeros = 0;
        while (i + zeros < row.size() && row[i + zeros] == above[i + zeros]) ++zeros;
        // A lone match before a change is left to the XOR bytes below, as a zero among them; at
        // the row's end even one match becomes a run.
        if (zeros >= 2 || i + zeros == row.size()) {
            for (size_t left = zeros; left > 0;) {
                // One code is given at most 256 zeros, so 600 become 256, 256 and 88.
                const size_t n = std::min<size_t>(left, 256);
                Append(out, rle::Zeros(static_cast<uint32_t>(n)));
                left -= n;
            }
            i += zeros;
            continue;
        }
        Bytes changed;
        // Stops only at two matches in a row: 5 5 7 9 under 5 5 6 9 gives two zeros, then the
        // bytes 1 0.
        while (i < row.size() && !(i + 1 < row.size() && row[i] == above[i] && row[i + 1] == above[i + 1])) {
            changed.push_back(row[i] ^ above[i]);
            ++i;
        }
        Append(out, rle::Encode({changed}));
    }
    return out;
}

}  // namespace

BitmapArt MakeBitmapArt(Random &random, uint16_t width, uint16_t height) {
    BitmapArt art;
    art.width = width;
    art.height = height;
    // Indices 0..191 blend the sky from top to bottom; 192..255 are the colours of the discs and
    // of the grain.
    const Colour top = AnyColour(random), bottom = AnyColour(random);
    for (int i = 0; i < 192; ++i) art.palette.push_back(Blend(top, bottom, i / 191.0));
    for (int i = 192; i < 256; ++i) art.palette.push_back(AnyColour(random));

    struct Disc {
        double x, y, r;
        uint8_t index;
    };
    std::vector<Disc> discs;
    for (int n = random.Between(1, 4); n > 0; --n)
        discs.push_back({random.Real(0, width), random.Real(0, height), random.Real(0.1, 0.4) * std::min(width, height),
                         static_cast<uint8_t>(random.Between(192, 239))});
    // The grain: a band of noisy pixels, where the encoding needs literals.
    const int grainTop = random.Below(height), grainRows = random.Between(0, height / 4);
    for (int y = 0; y < height; ++y) {
        Bytes row(width);
        // Tall pictures share an index between neighbouring rows, which makes repeats; the max
        // avoids dividing by zero at height 1.
        const auto sky = static_cast<uint8_t>(y * 191 / std::max(1, height - 1));
        for (int x = 0; x < width; ++x) {
            uint8_t v = sky;
            for (const Disc &d : discs)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) < d.r * d.r) v = d.index;
            const bool grain = y >= grainTop && y < grainTop + grainRows && x % 7 < 4;
            if (grain) v = static_cast<uint8_t>(random.Between(240, 255));
            row[static_cast<size_t>(x)] = v;
        }
        art.rows.push_back(std::move(row));
    }
    return art;
}

Bytes EncodeRows(const std::vector<Bytes> &rows) {
    Bytes out;
    for (size_t i = 0; i < rows.size();) {
        // Repeats count copies beyond the row already written: 300 equal rows become one coded
        // row, then 256 and 43.
        if (i > 0 && rows[i] == rows[i - 1]) {
            size_t repeats = 1;
            while (repeats < 256 && i + repeats < rows.size() && rows[i + repeats] == rows[i - 1]) ++repeats;
            Append(out, rle::RepeatRows(static_cast<uint32_t>(repeats)));
            i += repeats;
            continue;
        }
        Bytes plain = rle::Encode({rows[i]});
        if (i > 0) {
            Bytes difference = DifferenceRow(rows[i], rows[i - 1]);
            if (difference.size() < plain.size()) plain = std::move(difference);
        }
        Append(out, plain);
        ++i;
    }
    return out;
}

}  // namespace mkwpg2
