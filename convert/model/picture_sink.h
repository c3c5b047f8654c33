// Where a reader's picture goes: the sink every writer is, and the interface every reader (the
// level-1 interpreter, a level-2 reader) passes the picture to as it arrives. Items, shapes and
// bitmaps come in drawing order, page by page; nothing is kept between calls but what a sink keeps
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/model/picture.h"
#include "convert/model/shape.h"
#include "convert/model/status.h"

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
    // Why a call returned false: its status (a failed sink is an output failure unless it knows
    // better: a bound, a page that does not exist) and one line.
    virtual Status status() const { return Status::OutputFailed; }
    virtual std::string error() const { return {}; }
};

}  // namespace vswpgconv
