#include "convert/level2/pen_styles.h"

#include <array>
#include <cstddef>

namespace vswpgconv::level2 {

namespace {

struct PenStyle {
    uint8_t count;  // lengths used
    std::array<uint16_t, 8> lengths;
};

// Style 0 is one dash without a gap: a solid line. Style 8 lists two pairs though its pair count
// says one; the lengths listed are the pattern.
constexpr PenStyle kPenStyles[kPenStyleCount] = {
    {2, {291, 0}},
    {2, {218, 73}},
    {2, {145, 73}},
    {2, {73, 73}},
    {2, {36, 36}},
    {2, {18, 18}},
    {2, {18, 55}},
    {6, {18, 55, 18, 55, 18, 127}},
    {4, {164, 55, 18, 55}},
    {6, {145, 36, 138, 36, 18, 36}},
    {6, {91, 55, 91, 55, 18, 55}},
    {8, {91, 36, 91, 36, 18, 36, 18, 36}},
    {4, {182, 73, 73, 73}},
    {6, {182, 36, 55, 36, 55, 36}},
    {6, {255, 73, 255, 73, 73, 73}},
    {8, {273, 36, 273, 36, 55, 36, 55, 36}},
};

}  // namespace

std::vector<double> PenStyleDashes(uint16_t style) {
    if (style == 0 || style >= kPenStyleCount) return {};
    const PenStyle &s = kPenStyles[style];
    return std::vector<double>(s.lengths.begin(), s.lengths.begin() + s.count);
}

}  // namespace vswpgconv::level2
