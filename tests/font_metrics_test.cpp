// The converter's faces: which face a generic family and weight give, and the layout of a run
// from the advance table, with its origins on whole output pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "convert/pixels/font_metrics.h"

namespace {

using vswpgconv::Face;

TEST(FontMetrics, GenericFamiliesAndWeightsChooseAConcreteFace) {
    EXPECT_EQ(vswpgconv::FaceOf("sans-serif", false), Face::Sans);
    EXPECT_EQ(vswpgconv::FaceOf("serif", true), Face::SerifBold);
    EXPECT_EQ(vswpgconv::FaceOf("monospace", false), Face::Mono);
    EXPECT_EQ(vswpgconv::FaceOf("fantasy", true), Face::SansBold);
    EXPECT_EQ(vswpgconv::SvgFontFamily(Face::MonoBold), "'DejaVu Sans Mono', monospace");
    EXPECT_NEAR(vswpgconv::Ascent(Face::Sans), 0.928, 0.001);
    EXPECT_NEAR(vswpgconv::Descent(Face::Sans), 0.236, 0.001);
}

TEST(FontMetrics, ARunAddsTheAdvancesAndRoundsEachOriginOnce) {
    // "AV" in DejaVu Sans: 1401 units each, no kerning. At 240 units a size and 12.5 units a
    // pixel (96 an inch), 1401 / 2048 x 240 = 164.18 units, 13.13 pixels: the second origin is
    // on pixel 13, the end on pixel 26 (26.27), not 2 x 13.
    const vswpgconv::GlyphRun exact = vswpgconv::LayOut(Face::Sans, "AV", 240);
    ASSERT_EQ(exact.origins.size(), 2u);
    EXPECT_DOUBLE_EQ(exact.origins[0], 0);
    EXPECT_NEAR(exact.origins[1], 164.18, 0.01);
    EXPECT_NEAR(exact.advance, 328.36, 0.01);

    const vswpgconv::GlyphRun pixels = vswpgconv::LayOut(Face::Sans, "AV", 240, 12.5);
    EXPECT_DOUBLE_EQ(pixels.origins[1], 13 * 12.5);
    EXPECT_DOUBLE_EQ(pixels.advance, 26 * 12.5);

    // Monospace: every drawn character advances alike; bytes without a glyph do not advance.
    const vswpgconv::GlyphRun mono = vswpgconv::LayOut(Face::Mono, std::string("i\x01W\x85", 4) + "\xE9", 2048);
    EXPECT_EQ(mono.origins, (std::vector<double>{0, 1233, 1233, 2466, 2466}));
    EXPECT_DOUBLE_EQ(mono.advance, 3 * 1233);
}

}  // namespace
