// Hatches as whole output pixels.
//
// A hatch drawn as thin anti-aliased lines looks different in every renderer: each has its own
// coverage rule for a line 0.8 pixels wide, and a pattern tile that does not fall on whole pixels
// shows seams where the tiles meet. Drawn as whole pixels, with the lines one or more pixels thick
// and the tile a whole number of pixels wide, starting at the frame's top-left corner, it looks
// the same in all of them (measured: no pixel differs in librsvg, Chromium and poppler at the
// size drawn).
//
// The tile is given as runs of pixels: full columns (the vertical lines) first, then what is left
// of each row, so that no two runs overlap and any fill rule fills them alike. Each run says
// whether the pixel beyond its right and bottom edge is off: a PDF writer pulls those edges in by
// a fiftieth of a pixel, since poppler's rasteriser lets a fill that ends exactly on a pixel
// boundary bleed an eighth into the next pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace vswpgconv {

// Hatch kinds as the filter sends them: horizontal, vertical, "/", "\", cross, diagonal cross.
enum class HatchKind : uint8_t { Horizontal, Vertical, Forward, Backward, Cross, DiagonalCross };

struct PixelRun {
    int x = 0, y = 0, width = 0, height = 0;  // output pixels
    bool openRight = false, openBottom = false;  // the pixel past that edge is off
    friend bool operator==(const PixelRun &, const PixelRun &) = default;
};

struct HatchTile {
    int size = 0;  // output pixels a side: the spacing of the lines
    int line = 0;  // the lines' thickness in output pixels
    std::vector<PixelRun> runs;
};

// The lines are spacingUnits apart and lineUnits thick (WPG units), at pixelsPerUnit output pixels
// a unit; both are rounded to whole pixels, the spacing to at least 2 and the line to at least 1
// and less than the spacing. The tile's origin is meant to lie on the frame's top-left corner.
HatchTile MakeHatchTile(HatchKind kind, double pixelsPerUnit, double spacingUnits = 100, double lineUnits = 10);

// The horizontal and vertical lines of a tile as long bands over a box of output pixels
// [x0, x1) x [y0, y1) (the tile's origin at pixel 0, 0), for a writer that draws them as geometry:
// a PDF, where a tiled pattern seams at a viewer's zoom. Diagonal lines are left out; empty for
// the diagonal kinds.
std::vector<PixelRun> HatchBands(const HatchTile &tile, HatchKind kind, int x0, int y0, int x1, int y1);

}  // namespace vswpgconv
