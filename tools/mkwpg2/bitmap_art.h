// The pixels of a generated bitmap, as clip art holds them: an 8-bit picture over a palette of
// its own (a sky-like blend with a few discs and a band of grain, as a scanned photograph has),
// and their rows in the level-2 run-length scheme the way real pictures use it: plain rows,
// difference rows against the row above where that is shorter, and repeats of identical rows.
#pragma once

#include <cstdint>
#include <vector>

#include "random.h"
#include "wpg2_builder.h"

namespace mkwpg2 {

struct BitmapArt {
    uint16_t width = 0, height = 0;
    std::vector<wpg2test::Colour> palette;  // 256 entries
    std::vector<wpg2test::Bytes> rows;      // top row first, one palette index a pixel
};

BitmapArt MakeBitmapArt(Random &random, uint16_t width, uint16_t height);

// The rows in the run-length scheme (compression 1).
wpg2test::Bytes EncodeRows(const std::vector<wpg2test::Bytes> &rows);

}  // namespace mkwpg2
