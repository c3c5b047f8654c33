// Numbers as the writers put them into SVG and PDF text: at most two decimals, no trailing zeros,
// independent of the locale, and fast (a big picture writes tens of millions of them).
#pragma once

#include <cstddef>
#include <string>

namespace vswpgconv {

void AppendNumber(std::string &out, double value);

// The same for a number below kShortNumber in magnitude, into at, which has room for
// kShortNumberChars: for a writer that puts a few numbers into a buffer of its own and appends
// them at once. Returns the end.
constexpr double kShortNumber = 1e9;
constexpr size_t kShortNumberChars = 16;
char *PutShortNumber(char *at, double value);

// Six decimals, for the factors of a transformation (sines, cosines, glyph scales), where two
// would move a glyph's edge by a pixel.
void AppendFactor(std::string &out, double value);

inline std::string NumberText(double value) {
    std::string out;
    AppendNumber(out, value);
    return out;
}

}  // namespace vswpgconv
