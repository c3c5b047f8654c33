#include "convert/pixels/hatch_tile.h"

#include <algorithm>
#include <cmath>

namespace vswpgconv {

namespace {

// Whether the pixel at distance d (0 to size - 1, periodic) from a line is on the line: the line
// covers `line` pixels, as evenly on both sides of it as they go.
bool OnLine(int d, int size, int line) { return d < (line + 1) / 2 || d >= size - line / 2; }

int Wrap(int v, int size) { return ((v % size) + size) % size; }

// The first pixel row (or column) of the horizontal (vertical) line of a tile.
int LineStart(const HatchTile &tile) { return tile.size / 2 - tile.line / 2; }

}  // namespace

HatchTile MakeHatchTile(HatchKind kind, double pixelsPerUnit, double spacingUnits, double lineUnits) {
    HatchTile tile;
    // Clamped before rounding: a scale far out of range must not reach lround, whose result for
    // a value beyond a long is undefined. A tile beyond 4096 pixels would be a hatch of lines
    // further apart than most outputs are wide.
    auto whole = [](double v, double low, double high) {
        return static_cast<int>(std::lround(std::isnan(v) ? low : std::clamp(v, low, high)));
    };
    tile.size = whole(pixelsPerUnit * spacingUnits, 2, 4096);
    tile.line = whole(pixelsPerUnit * lineUnits, 1, tile.size - 1);
    const int n = tile.size, start = LineStart(tile);

    const bool horizontal = kind == HatchKind::Horizontal || kind == HatchKind::Cross;
    const bool vertical = kind == HatchKind::Vertical || kind == HatchKind::Cross;
    const bool forward = kind == HatchKind::Forward || kind == HatchKind::DiagonalCross;
    const bool backward = kind == HatchKind::Backward || kind == HatchKind::DiagonalCross;
    // "/" rises to the right on the page (y grows downward): it runs through the tile's
    // bottom-left and top-right corners; "\" through its top-left and bottom-right ones.
    auto on = [&](int x, int y) {
        x = Wrap(x, n), y = Wrap(y, n);
        return (horizontal && y >= start && y < start + tile.line) || (vertical && x >= start && x < start + tile.line) ||
               (forward && OnLine(Wrap(x + y + 1, n), n, tile.line)) || (backward && OnLine(Wrap(x - y, n), n, tile.line));
    };
    if (vertical) tile.runs.push_back({start, 0, tile.line, n, !on(start + tile.line, 0), false});
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n;) {
            const bool covered = vertical && x >= start && x < start + tile.line;
            if (!on(x, y) || covered) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < n && on(end, y) && !(vertical && end >= start && end < start + tile.line)) ++end;
            // A run that ends at the tile's edge goes on in the next tile when that pixel is on.
            tile.runs.push_back({x, y, end - x, 1, !on(end, y), !on(x, y + 1) || !on(end - 1, y + 1)});
            x = end;
        }
    }
    return tile;
}

std::vector<PixelRun> HatchBands(const HatchTile &tile, HatchKind kind, int x0, int y0, int x1, int y1) {
    std::vector<PixelRun> bands;
    if (tile.size <= 0 || x1 <= x0 || y1 <= y0) return bands;
    const int n = tile.size, start = LineStart(tile);
    // The first tile at or before the box's edge, counted from pixel 0.
    auto first = [n](int v) { return v >= 0 ? v / n * n : -((-v + n - 1) / n) * n; };
    if (kind == HatchKind::Horizontal || kind == HatchKind::Cross)
        for (int64_t y = first(y0) + start; y < y1; y += n) bands.push_back({x0, static_cast<int>(y), x1 - x0, tile.line, false, true});
    if (kind == HatchKind::Vertical || kind == HatchKind::Cross)
        for (int64_t x = first(x0) + start; x < x1; x += n) bands.push_back({static_cast<int>(x), y0, tile.line, y1 - y0, true, false});
    return bands;
}

}  // namespace vswpgconv
