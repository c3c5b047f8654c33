// Numbers as the writers put them into SVG and PDF text: at most two decimals, no trailing zeros,
// independent of the locale, and fast (a big picture writes tens of millions of them).
#pragma once

#include <string>

namespace vswpgconv {

void AppendNumber(std::string &out, double value);

// Six decimals, for the factors of a transformation (sines, cosines, glyph scales), where two
// would move a glyph's edge by a pixel.
void AppendFactor(std::string &out, double value);

inline std::string NumberText(double value) {
    std::string out;
    AppendNumber(out, value);
    return out;
}

}  // namespace vswpgconv
