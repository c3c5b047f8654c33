// Hatch tiles of whole pixels: where the lines fall in the tile, how thick they grow with the
// scale, that the runs never overlap, and the long bands a PDF draws instead of tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "convert/pixels/hatch_tile.h"

namespace {

using vswpgconv::HatchKind;
using vswpgconv::HatchTile;
using vswpgconv::MakeHatchTile;
using vswpgconv::PixelRun;

// The pixels of a tile's runs; a pixel in two runs fails the test.
std::set<std::pair<int, int>> Pixels(const HatchTile &tile) {
    std::set<std::pair<int, int>> pixels;
    for (const PixelRun &r : tile.runs)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) EXPECT_TRUE(pixels.insert({x, y}).second) << x << "," << y;
    return pixels;
}

std::set<std::pair<int, int>> Where(int size, bool (*on)(int x, int y)) {
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (on(x, y)) pixels.insert({x, y});
    return pixels;
}

// At 96 pixels an inch (0.08 a unit) the lines are 8 pixels apart and one pixel thick.
TEST(HatchTile, EachKindAtTheNaturalSize) {
    struct Case {
        HatchKind kind;
        bool (*on)(int x, int y);
    };
    const Case cases[] = {
        {HatchKind::Horizontal, [](int, int y) { return y == 4; }},
        {HatchKind::Vertical, [](int x, int) { return x == 4; }},
        {HatchKind::Forward, [](int x, int y) { return x + y == 7; }},  // rises to the right
        {HatchKind::Backward, [](int x, int y) { return x == y; }},
        {HatchKind::Cross, [](int x, int y) { return x == 4 || y == 4; }},
        {HatchKind::DiagonalCross, [](int x, int y) { return x == y || x + y == 7; }},
    };
    for (const Case &c : cases) {
        const HatchTile tile = MakeHatchTile(c.kind, 0.08);
        EXPECT_EQ(tile.size, 8);
        EXPECT_EQ(tile.line, 1);
        EXPECT_EQ(Pixels(tile), Where(8, c.on)) << static_cast<int>(c.kind);
    }
    // Lines that go on into the next tile are not open at that edge; their sides are.
    const HatchTile horizontal = MakeHatchTile(HatchKind::Horizontal, 0.08);
    ASSERT_EQ(horizontal.runs.size(), 1u);
    EXPECT_EQ(horizontal.runs[0], (PixelRun{0, 4, 8, 1, false, true}));
    const HatchTile vertical = MakeHatchTile(HatchKind::Vertical, 0.08);
    ASSERT_EQ(vertical.runs.size(), 1u);
    EXPECT_EQ(vertical.runs[0], (PixelRun{4, 0, 1, 8, true, false}));
}

TEST(HatchTile, SizesFollowTheScaleInWholePixels) {
    const HatchTile twice = MakeHatchTile(HatchKind::Horizontal, 0.16);
    EXPECT_EQ(twice.size, 16);
    EXPECT_EQ(twice.line, 2);
    EXPECT_EQ(Pixels(twice).size(), 32u);
    // 1.3 times: 10.4 pixels apart become 10, 1.04 pixels thick become 1.
    const HatchTile odd = MakeHatchTile(HatchKind::DiagonalCross, 0.104);
    EXPECT_EQ(odd.size, 10);
    EXPECT_EQ(odd.line, 1);
    // Tiny, huge and senseless scales stay within their bounds.
    EXPECT_EQ(MakeHatchTile(HatchKind::Cross, 0.001).size, 2);
    EXPECT_EQ(MakeHatchTile(HatchKind::Cross, 0.001).line, 1);
    EXPECT_EQ(MakeHatchTile(HatchKind::Cross, 1e300).size, 4096);
    EXPECT_EQ(MakeHatchTile(HatchKind::Cross, std::nan("")).size, 2);
}

TEST(HatchTile, BandsCrossTheBoxInTheTilesPhase) {
    const HatchTile tile = MakeHatchTile(HatchKind::Cross, 0.08);
    // A box from pixel 10 to 30 across and -5 to 12 down: rows -4 and 4 (12 is past its end),
    // columns 12, 20 and 28.
    const std::vector<PixelRun> bands = vswpgconv::HatchBands(tile, HatchKind::Cross, 10, -5, 30, 12);
    std::vector<int> rows, columns;
    for (const PixelRun &b : bands) (b.width == 1 ? columns : rows).push_back(b.width == 1 ? b.x : b.y);
    EXPECT_EQ(rows, (std::vector<int>{-4, 4}));
    EXPECT_EQ(columns, (std::vector<int>{12, 20, 28}));
    EXPECT_TRUE(vswpgconv::HatchBands(tile, HatchKind::Forward, 0, 0, 100, 100).empty());
}

}  // namespace
