/*
 * Turns the table of bounds into the words a user reads: a row by its id, a phrase for a bound,
 * the hint a message ends with, and the wrapped list of a help text. Numbers are formatted from
 * the constants of limits.h at the time of the call, so a changed bound shows here without an
 * edit. LimitLines walks kLimits in table order and takes its descriptions from LimitText; it and
 * RaiseHint read the option from the table. No state is kept, so calls may come in any order.
 */
#include "convert/model/limits.h"

#include <algorithm>
#include <string_view>

namespace vswpgconv {

namespace {

// A double holds whole numbers exactly up to 2^53, so 4,294,967,296 passes through unchanged; the
// cast would cut off a fraction.
std::string Count(double value) { return vswpghost::WithThousands(static_cast<uint64_t>(value)); }

}  // namespace

const Limit &LimitOf(LimitId id) {
    for (const Limit &limit : kLimits)
        if (limit.id == id) return limit;
    // An id without a row gets the first one, so the reference is valid for any value; a new
    // LimitId needs its row, or its hint would name --max-output.
    return kLimits[0];
}

std::string LimitText(LimitId id) {
    switch (id) {
    case LimitId::OutputBytes: return Count(kMaxOutputBytes) + " bytes of an SVG or PDF";
    case LimitId::Pixels:
        return Count(kMaxPixels) + " pixels of a PNG (width x height), and of a bitmap picture in a PDF";
    case LimitId::RasterSide: return Count(kMaxRasterSide) + " pixels a side of the PNG of a vector picture";
    case LimitId::PngWork:
        return Count(kMaxPngWork) + " steps (about a nanosecond of one core each) of estimated drawing for the PNG "
               "of a vector picture at its size, and " + Count(kPngWorkPerInputByte) + " more a byte of the file and " +
               Count(kPngWorkPerPixel) + " more a pixel of the PNG";
    case LimitId::ReadCalls:
        return Count(kMaxReadCalls) + " read calls of one picture, or one a byte of the file when that is more";
    case LimitId::PlacedBitmapPixels:
        return Count(kMaxPlacedBitmapPixels) + " pixels of the bitmaps a vector picture holds, together";
    case LimitId::ScannedRecords:
        return Count(kMaxScannedRecords) + " records walked to find the bitmaps of a vector picture";
    case LimitId::BitmapRecords: return Count(kMaxBitmapRecords) + " bitmap records of a vector picture drawn";
    case LimitId::BitmapBoxPixels:
        return Count(kMaxBitmapBoxPixels) +
               " pixels the bitmaps of a vector picture are drawn in, together, by their boxes (SVG, PNG; a PDF "
               "embeds their own pixels)";
    case LimitId::Pages: return Count(kMaxPages) + " pages of a PDF";
    case LimitId::SvgElements: return Count(kMaxSvgElements) + " elements of an SVG";
    }
    // The switch has no default, so a compiler can warn of an enumerator without a text.
    return {};
}

std::string RaiseHint(LimitId id) {
    const char *option = LimitOf(id).option;
    return option == nullptr ? std::string() : std::string(" (raise ") + option + ")";
}

std::string LimitLines(size_t width) {
    // The names in a column of their own, as the help's other tables have their terms.
    size_t column = 0;
    for (const Limit &limit : kLimits) column = std::max(column, std::string_view(limit.name).size());
    // Two spaces before the name and at least two after it: the longest, "bitmap records", has 14
    // characters, so descriptions start after 18.
    column += 4;
    std::string lines;
    for (const Limit &limit : kLimits) {
        std::string text = LimitText(limit.id);
        if (limit.option != nullptr) text += std::string("; ") + limit.option + " raises it";
        std::string line = "  " + std::string(limit.name);
        line.resize(column, ' ');
        // Words fill lines of at most width columns; a description goes on under itself.
        size_t at = 0;
        bool first = true;
        while (at < text.size()) {
            // With no space left, find gives npos, which min cuts to the text's end; at then
            // becomes size + 1 and the loop stops.
            const size_t end = std::min(text.find(' ', at), text.size());
            const std::string_view word(text.data() + at, end - at);
            // The first word of a line is put down without this test, so a word too long for width
            // overhangs instead of looping forever.
            if (!first && line.size() + 1 + word.size() > width) {
                lines += line + '\n';
                line.assign(column, ' ');
                first = true;
            }
            if (!first) line += ' ';
            line += word;
            first = false;
            at = end + 1;
        }
        lines += line + '\n';
    }
    return lines;
}

}  // namespace vswpgconv
