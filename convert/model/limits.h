// Every bound a conversion keeps, in one table: what it bounds, its default, why it is there, and
// the option that raises it. Most have no option: they bound what a hostile file can make grow
// (a few bytes asking for millions of read calls, records or pixels), which an honest picture stays
// far below however large it is. The code takes its bounds from here, and so do the messages,
// `wpgconv convert --help` (and the manual page made from it) and the table of docs/conversion.md,
// which a test holds to this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/read_loop.h"

namespace vswpgconv {

// The bytes of an SVG or PDF (--max-output).
constexpr uint64_t kMaxOutputBytes = uint64_t{4} << 30;
// The pixels of a PNG, width x height, and of the rows of a bitmap picture's PDF (--max-pixels).
constexpr uint64_t kMaxPixels = 100000000;
// A side of the PNG of a vector picture: the widest image Cairo draws.
constexpr uint32_t kMaxRasterSide = 32767;
// The largest --width or --height: a PNG side can be no larger, and an SVG or PDF of more pixels
// than a PNG could hold is a zoom (--scale), not a size someone asks for.
constexpr uint32_t kMaxFitSide = kMaxRasterSide;
// The largest zoom a --width or --height may come to, the one --scale allows: the bounds on text,
// hatches and bitmaps of a drawing are set for outputs up to that.
constexpr double kMaxFitScale = 100;
// The estimated drawing of the PNG of a vector picture, in steps of about a nanosecond of one
// core: a base, and more for each byte of the file and each pixel of the PNG
// (convert/raster/png_work.h). --max-work puts a number of steps of its own in their place.
constexpr double kMaxPngWork = 3e9;
constexpr double kPngWorkPerInputByte = 1000;
constexpr double kPngWorkPerPixel = 50;
// The read calls of one picture, or one for each byte of the file when that is more.
constexpr uint64_t kMaxReadCalls = vswpghost::kMinReadCallBound;
// The pixels of the bitmaps a vector picture holds, together.
constexpr uint64_t kMaxPlacedBitmapPixels = 100000000;
// The records walked to find the bitmaps of a vector picture, and the bitmap records kept.
constexpr uint64_t kMaxScannedRecords = 16000000;
constexpr uint32_t kMaxBitmapRecords = 100000;
// The output pixels the bitmaps of a vector picture are drawn in, together, counted by their boxes
// (--max-bitmap-pixels): four times the largest PNG, so that bitmaps laid over one another on a
// full page stay below it.
constexpr uint64_t kMaxBitmapBoxPixels = 4 * kMaxPixels;
// The pages of a PDF (--max-pages): a picture has one, rarely a few.
constexpr uint64_t kMaxPages = 1000;
// The elements of an SVG (--max-elements): the most that librsvg, the common renderer with a bound
// of its own, opens.
constexpr uint64_t kMaxSvgElements = 1000000;

enum class LimitId : uint8_t {
    OutputBytes,
    Pixels,
    RasterSide,
    PngWork,
    ReadCalls,
    PlacedBitmapPixels,
    ScannedRecords,
    BitmapRecords,
    BitmapBoxPixels,
    Pages,
    SvgElements,
};

struct Limit {
    LimitId id;
    const char *name;    // a word or two for it
    const char *option;  // the option that raises it; nullptr when none does
    const char *reason;  // why it is there
};

inline constexpr Limit kLimits[] = {
    {LimitId::OutputBytes, "output", "--max-output", "a few hundred bytes of a file can ask for gigabytes of drawing"},
    {LimitId::Pixels, "pixels", "--max-pixels", "the memory and the time of a raster grow with its pixels"},
    {LimitId::RasterSide, "PNG side", nullptr, "the widest image Cairo draws"},
    {LimitId::PngWork, "PNG drawing", "--max-work",
     "many items over the whole picture, or fills of many crossing edges, would take minutes to draw; SVG and "
     "PDF keep such a picture as vectors"},
    {LimitId::ReadCalls, "read calls", nullptr,
     "every read call that does not end an honest picture delivers a record or a scan line"},
    {LimitId::PlacedBitmapPixels, "bitmap pixels", nullptr, "as many as one bitmap picture may have"},
    {LimitId::ScannedRecords, "records", nullptr, "each record costs a read of at most one 4096-byte block"},
    {LimitId::BitmapRecords, "bitmap records", nullptr, "their list is kept while the picture is read"},
    {LimitId::BitmapBoxPixels, "bitmap boxes", "--max-bitmap-pixels",
     "a bitmap of one pixel may be placed in a box of the whole page, and each pixel of the box is resampled, "
     "and in an SVG compressed and encoded"},
    {LimitId::Pages, "PDF pages", "--max-pages", "an end record of two bytes makes a page, and a PDF holds every page"},
    {LimitId::SvgElements, "SVG elements", "--max-elements",
     "a renderer refuses a document of more elements than it holds (librsvg: a million), so that such an SVG "
     "would be written for nothing"},
};

const Limit &LimitOf(LimitId id);

// What the limit bounds and its default, its numbers from the constants above: "4,294,967,296
// bytes of an SVG or PDF".
std::string LimitText(LimitId id);

// What a message adds after a bound it met: " (raise --max-output)"; empty when no option raises it.
std::string RaiseHint(LimitId id);

// Every limit for a help text, under a heading: "  NAME  TEXT; OPTION raises it", in lines of at
// most width columns.
std::string LimitLines(size_t width);

}  // namespace vswpgconv
