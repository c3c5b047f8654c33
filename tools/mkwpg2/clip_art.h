// A random level-2 picture that looks like the clip art of real collections: mostly outlines
// (open polylines) and filled compound paths, some of them with holes, in a few colours; in some
// pictures gradients, groups with matrices (turned, scaled, nested), a bitmap, polycurves,
// ellipses, rounded rectangles, a line of text, dashed pens or a drop shadow. Everything drawn lies
// inside the picture's extent, pens included. The same seed and index give the same bytes.
#pragma once

#include <cstdint>

#include "wpg2_builder.h"

namespace mkwpg2 {

struct ClipArtSize {
    // Drawn objects at the top level of the picture (a group counts as one); 0: as many as typical
    // clip art holds, 20 to 400.
    uint32_t objects = 0;
    // Pictures of at most this many objects keep their bitmaps small (8 to 40 pixels a side), so
    // that a folder of them suits a fuzzer's corpus.
    static constexpr uint32_t kSmall = 10;
};

wpg2test::Bytes ClipArt(uint64_t seed, uint64_t index, const ClipArtSize &size);

}  // namespace mkwpg2
