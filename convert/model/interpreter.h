// The picture as a host receives it, passed on as it arrives: the interpreter listens to the read
// loop, keeps the graphics state (pen, brush, font, text colour, mode, rotation), gathers each
// object's calls into one drawing item, counts pages, and hands every item and every scan line to
// a PictureSink once the read call that delivered it has shown it came from the file. Nothing is
// kept that grows with the picture: one item (at most one record's points and characters), or one
// scan line, at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/model/picture.h"
#include "convert/model/shape.h"
#include "host/read_loop.h"

namespace vswpgconv {

// Where the interpreter's items and lines go. A false result stops reading; error() says why.
class PictureSink {
public:
    virtual ~PictureSink() = default;
    // The section is known: for a vector picture its frame and palette, for a bitmap its header
    // and palette (no item, no line yet).
    virtual bool Begin(const Picture &picture) = 0;
    // One drawing item on page (1-based; pages without items are not counted). window holds the
    // frame, the palette, and of the item only: its attributes (state 0), points and text.
    virtual bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) {
        (void)window, (void)item, (void)page;
        return true;
    }
    // Whether the sink draws the bitmaps a vector picture holds: only then are they looked for
    // and decoded.
    virtual bool TakesBitmaps() const { return false; }
    // A bitmap that a vector picture holds (a bitmap record among its drawing records), decoded,
    // in its place in the drawing order on page (1-based, counted as for items).
    virtual bool Bitmap(const VectorPicture &frame, const PlacedBitmap &bitmap, size_t page) {
        (void)frame, (void)bitmap, (void)page;
        return true;
    }
    // A shape of a level-2 picture (convert/shape.h), in its place in the drawing order on page.
    virtual bool Shape(const VectorPicture &frame, const vswpgconv::Shape &shape, size_t page) {
        (void)frame, (void)shape, (void)page;
        return true;
    }
    // Line row (0 the first stored line) of bytesPerLine bytes; rows come in increasing order.
    virtual bool Line(uint32_t row, const uint8_t *bytes) {
        (void)row, (void)bytes;
        return true;
    }
    // The picture is over; pages is the count of pages that hold an item.
    virtual bool End(size_t pages) = 0;
    virtual std::string error() const { return {}; }
};

struct InterpretResult {
    vswpghost::ReadOutcome read;
    size_t pages = 1;  // pages holding an item, at least 1
    ReadStatus status = ReadStatus::Ok;
    std::string error;  // one line, for a status other than Ok
};

// Reads source with the read loop (one object or scan line per read call, the end of the data
// tracked) and passes the picture to sink. maxReadCalls 0: the read loop's bound for the size.
// progress, when given, hears now and then the share of the file read.
InterpretResult Interpret(const VwRtns &rtns, vswpghost::FileSource &source, int32_t fileType, PictureSink &sink,
                          uint64_t maxReadCalls = 0, std::function<void(double)> progress = {});

}  // namespace vswpgconv
