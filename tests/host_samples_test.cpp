// The project's own sample pictures (samples/, written by tools/mksample) read as what they claim
// to be: the vector sample draws a polygon, a line, an ellipse and a text with a palette; the
// bitmap sample delivers its 8 lines of 16 bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/trace_recorder.h"
#include "reader/palette.h"
#include "vswpg/vswpg.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, which is why each test first
// asserts that the bytes are not empty.
std::vector<uint8_t> Sample(const char *name) {
    std::ifstream in(std::string(VSWPG_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Keeps the lines that start with prefix, each cut at the first space found after it:
// "SO_DRAW_OBJECT 775 12 00" with prefix "SO_DRAW_OBJECT " gives "SO_DRAW_OBJECT 775". A line with
// no further space is kept whole.
std::vector<std::string> Lines(const std::string &text, const std::string &prefix) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(0, line.find(' ', prefix.size())));
    return out;
}

std::string Trace(const std::vector<uint8_t> &file) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpg::ResetPalette();
    const std::string text = vswpghost::TraceBytes(rtns, file, {});
    vswpg::ResetPalette();
    return text;
}

TEST(Samples, VectorSampleDrawsEveryKindItHolds) {
    const std::vector<uint8_t> file = Sample("sample.wpg");
    ASSERT_FALSE(file.empty());
    const std::string text = Trace(file);
    EXPECT_EQ(text.rfind("open 0\nSO_SECTION_KIND 6\nSO_VECTOR_HEADER 14000000100ec0120000b004b0040600ffffff00\n"
                         "SO_PALETTE_BEGIN\n",
                         0),
              0u)
        << text.substr(0, 300);
    // The order counts as well as the codes. Six calls draw the four figures, since a polygon
    // takes an end call of its own, 776.
    const std::vector<std::string> objects = {"SO_DRAW_OBJECT 775", "SO_DRAW_OBJECT 787", "SO_DRAW_OBJECT 776",
                                              "SO_DRAW_OBJECT 773", "SO_DRAW_OBJECT 771", "SO_DRAW_OBJECT 786"};
    EXPECT_EQ(Lines(text, "SO_DRAW_OBJECT "), objects);
    // Lines cuts off everything after the code, so this checks that three such calls were made,
    // not what they carried.
    const std::vector<std::string> pens = {"SO_DRAW_ATTR 257", "SO_DRAW_ATTR 257", "SO_DRAW_ATTR 257"};
    EXPECT_EQ(Lines(text, "SO_DRAW_ATTR 257"), pens);
    EXPECT_EQ(Lines(text, "SO_DRAW_ATTR 258").size(), 2u);
    EXPECT_NE(text.find("SO_DRAW_ATTR 256 50 "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 14), "read -1\nclose\n");
}

TEST(Samples, BitmapSampleDeliversItsLines) {
    const std::vector<uint8_t> file = Sample("bitmap.wpg");
    ASSERT_FALSE(file.empty());
    const std::string text = Trace(file);
    // Ten 16-bit fields, low byte first: 20, 8, 16, 8, 16, 1, 8, 1, 0, 0.
    EXPECT_NE(text.find("SO_BITMAP_HEADER 1400080010000800100001000800010000000000\n"), std::string::npos);
    EXPECT_EQ(Lines(text, "SO_PALETTE_ENTRY ").size(), 256u);
    EXPECT_EQ(Lines(text, "SO_SCAN_LINE ").size(), 8u);
    EXPECT_NE(text.find("SO_SCAN_LINE 101112131415161718191a1b1c1d1e1f\nSO_BREAK 8 0\n"
                        "SO_SCAN_LINE 101112131415161718191a1b1c1d1e1f\n"),
              std::string::npos);
    // The last line is followed by break 2 where the earlier one above has 8, and the trace closes
    // after that read although it returned 0.
    EXPECT_NE(text.find("SO_SCAN_LINE 28282828282828283030303030303030\nSO_BREAK 2 0\nread 0\nclose\n"),
              std::string::npos);
}

}  // namespace
