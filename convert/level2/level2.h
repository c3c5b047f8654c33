// The converter's reader of WPG level-2 pictures (byte 10 of the file header is 2): the record
// format of later clip art, which the level-1 filter does not read. It streams the records from the
// file and feeds a PictureSink the way the level-1 interpreter does: Begin with a vector frame, then
// every drawn object in file order (outlines as Shape, bitmaps as Bitmap, text as Item), End(1).
// Nothing is kept that grows with the picture beyond the nesting of its logical records, one record
// (a compound path's outline) and one bitmap.
//
// What the reader makes of the format's values (every choice of the level-2 reader is here; the
// format files do not state the ones marked "chosen"):
//
//   Frame           the start record's image extent; its viewport instead when the extent is empty
//                   or lies wholly outside the viewport (writers that put the drawing elsewhere).
//                   Both empty: refused. The frame's bottom-left corner becomes 0, 0, y grows
//                   upward, and picture units become 1200ths of an inch. A frame wider or taller
//                   than 32,767 of those (27.3 inches) is drawn at the largest whole number of units
//                   per inch that fits, which the header's units say; below 1 a inch: refused.
//   Matrices        a point is mapped by its object's matrix, then by each enclosing record's
//                   (compound path, bitmap, text line, group), outward, then into the frame. The
//                   angle field is not used: the matrix already holds the rotation.
//   Object flags    0x8000 framed (stroked with the pen), 0x4000 closed, 0x2000 filled (with the
//                   brush; a filled path is closed). Paths neither framed nor filled draw nothing.
//                   Fill rule even-odd for every shape. A compound path is one outline of all its
//                   sub-paths with the container's flags and matrix, so inner parts cut holes.
//   Defaults        at the start: pen black, 1 picture unit wide, style 0 (solid), round joins;
//                   brush solid black, pattern 0, back colour white, no gradient; palette none.
//   Pen width       picture units, not scaled by any matrix; 0 is the thinnest line the output
//                   draws (Stroke width 0). Only the width field counts (an elliptic nib is drawn
//                   round).
//   Pen styles      the 16 styles' dash patterns (pen_styles.h) in 1200ths of an inch, chosen,
//                   scaled by neither the pen width nor matrices; style 0 and unknown styles solid.
//   Record 46       chosen: the line join (45 and 46 sit where a cap and a join record would),
//                   1 miter, 2 bevel, 3 round (the value nearly every picture sets). Caps are butt.
//   Brush kinds     0 solid. Gradients in the object's own coordinates over the bounding box of its
//                   outline there, mapped by the object's matrices (Paint::space): kind 1 linear,
//                   the first colour at the start of the direction of the angle (0: from the left
//                   edge to the right, counter-clockwise); kind 4 radial, the first colour at a
//                   centre placed by the offsets (+-32767 the box's edges) to the last at the box
//                   corner farthest from it, stretched with the box (an ellipse on a wide box).
//                   Chosen: kind 3 drawn as kind 4 (the nearest the model has to a rectangular
//                   blend), kind 10 and any other linear. Colours evenly spaced.
//   Gradient state  a gradient brush takes the latest gradient record (none yet: angle 0, offsets
//                   0); a solid brush record ends it.
//   Brush patterns  0 solid. Chosen: every other pattern fills with the fore and back colours
//                   mixed half and half, which is how a two-colour pattern reads at a distance (the
//                   pattern table is not known; solid fore colour would draw solid bars).
//   Classes         class 3 (page) records are page settings: not drawn, and they do not change
//                   the drawing state (the page brush is not painted; the background is white).
//                   Class 6 (shadow) and every other class are drawn like class 4.
//   Attributes      sequential: the end of a group restores nothing.
//   Palette         a Color_Palette record changes the current table; one inside a bitmap object
//                   applies to that bitmap only. Entries never given: chosen, in a 1-bit bitmap 0
//                   black and 1 white; in a deeper one a grey ramp from black at 0 to white.
//   Bitmaps         colour formats 1, 2, 3, 4 and 8: 1, 2, 4, 8 bits a pixel (palette indices)
//                   and 24 (red, green, blue: the colours' order everywhere else in the file); rows
//                   top first; compression 0 raw, 1 the run-length scheme of bitmap_rle.h. Handed
//                   on as 8-bit rows with a palette, or 24-bit rows. The grid fills the object's
//                   rectangle (not its resolution fields); when the composed matrix turns,
//                   mirrors or shears it, PlacedBitmap::skewed gives its corners. Other formats
//                   and compressions are passed over, named. Rows a cut or damaged bitmap lacks
//                   stay transparent.
//   Curves          polycurve nodes are (incoming control, anchor, outgoing control); a closed or
//                   filled curve ends with the segment back to the first anchor.
//   Rectangles      corners are quarter ellipses of the radii, each at most half the side.
//   Arcs            start equal to end: the whole ellipse. Chosen for other arcs: the two points
//                   are relative to the centre, the arc runs counter-clockwise from the start
//                   point's angle to the end point's on the ellipse, and a closed or filled arc is
//                   a pie (closed through the centre).
//   Text            a Text_Line's point is the left end of the baseline; chosen: the height 1/6
//                   inch (the record gives no size we know), the colour the brush's (its first
//                   colour for a gradient), upright unless the matrices turn it. The WP text stream
//                   becomes Unicode (wp_text.h); the item carries Latin-1, other characters as '?'.
//   Other records   unknown record types are passed over with their whole logical record;
//                   embedded data (EPS and pictures of other formats, known by their signatures)
//                   is passed over, named and counted (level2_facts.h). Pen_Pattern (42) is read
//                   and not drawn. Chosen: types 13, 50 and 52 are the double-precision palette and
//                   brush colours (the numbering puts each after its single-precision record),
//                   their 16-bit components cut to 8. A second start record resets the drawing
//                   state; the frame stays the first one's.
//   A file cut short is drawn as far as its complete records go (and the rows a cut bitmap
//   holds) and reported as truncated; a record too short for its fields is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/level2/model.h"

namespace vswpgconv {

// Whether the first n bytes of a file are the header of a level-2 picture: the FF 57 50 43
// signature and major version 2 in byte 10.
bool IsLevel2(const uint8_t *head, size_t n);

// The start record and the frame made of it, as the reader found them.
struct Level2Start {
    uint8_t majorVersion = 2, minorVersion = 0;
    uint32_t dataOffset = 0;
    uint16_t unitsX = 0, unitsY = 0;  // per inch, as the file gives them
    uint8_t precision = 0;            // 0: 16-bit positions, 1: 32-bit (16.16)
    double viewport[4] = {};          // left, bottom, right, top in picture units
    double extent[4] = {};
    bool frameFromViewport = false;   // the extent was no frame (see the table above)
    WpgVectorHeader header{};         // what the picture is drawn in
};

// A record as the framing read it.
struct Level2Record {
    uint64_t offset = 0;  // of its class byte
    uint8_t recordClass = 0;
    uint8_t type = 0;
    uint32_t extension = 0;  // records that belong to it
    uint32_t length = 0;     // data bytes
    uint32_t depth = 0;      // open logical records around it
};

// Why a record was passed over (level2_facts.cpp has their words).
enum class PassReason : uint8_t {
    PageSetting,    // class 3, or a page-setting type: editor state, not drawn
    UnknownType,    // a record type the reader does not know
    EmbeddedData,   // data of another format kept inside the picture (EPS, ...)
    NotDrawn,       // known, but its look is not known (pen patterns, ...)
    Stray,          // a part outside the object it belongs to (bitmap data outside a bitmap)
    InPassedOver,   // inside the logical record of a record passed over
    Damaged,        // too short for its fields, or its data does not decode
    UnknownFormat,  // a bitmap of a colour format or compression that is not known
};
constexpr size_t kPassReasonCount = 8;

struct Level2Bitmap {
    uint16_t width = 0, height = 0;
    uint8_t format = 0;       // the colour format code
    uint8_t bitsPerPixel = 0; // 0: unknown format
    uint8_t compression = 0;
    uint32_t rows = 0;        // decoded (fewer than height: the data is cut or damaged)
    bool drawn = false;       // decoded and handed to the sink
};

// The kinds of object the facts count.
enum class Level2Object : uint8_t {
    Polyline,
    Polycurve,
    Rectangle,
    Ellipse,  // an arc record whose start and end are the same point
    Arc,
    CompoundPath,
    Bitmap,
    TextLine,
    Group,
};
constexpr size_t kLevel2ObjectCount = 9;

// Hears what the read loop finds, as it finds it: info's facts are gathered this way.
class Level2Listener {
public:
    virtual ~Level2Listener() = default;
    virtual void OnStart(const Level2Start &start) { (void)start; }
    // Every record, before it takes effect.
    virtual void OnRecord(const Level2Record &record) { (void)record; }
    // An object record that is read (drawn, or part of what is drawn).
    virtual void OnObject(Level2Object kind) { (void)kind; }
    // A record that does nothing for the drawing; name: the embedded format or the record's name.
    virtual void OnPassedOver(const Level2Record &record, PassReason why, const std::string &name) {
        (void)record, (void)why, (void)name;
    }
    virtual void OnBitmap(const Level2Bitmap &bitmap) { (void)bitmap; }
    virtual void OnText(const std::string &utf8) { (void)utf8; }
};

// Bounds that keep every picture, however hostile, within bounded time and memory. Honest
// pictures stay far below them.
struct Level2Options {
    uint64_t maxRecords = 16000000;
    uint32_t maxDepth = 64;                    // nested logical records
    uint32_t maxPointsPerRecord = 200000;      // a polycurve of 65,535 nodes holds 196,605
    uint64_t maxShapes = 1000000;
    uint64_t maxSegments = 4000000;            // outline segments of all shapes together
    uint64_t maxBitmapPixels = 100000000;      // of all bitmaps together
    uint64_t maxTextBytes = 1u << 20;          // of one text record
    Level2Listener *listener = nullptr;
    // Called now and then with the share of the file read (0 to 1).
    std::function<void(double)> progress;
};

// How reading ended.
enum class Level2End : uint8_t {
    Ended,         // the picture was read to its end record, or to the end of a cut file
    Refused,       // not a level-2 picture this reader draws (error says why)
    BoundReached,  // a bound of Level2Options (bound names it)
    SinkFailed,    // the sink refused an item (error: its words)
    HostError,     // the file could not be opened or read
};

// Mirrors the level-1 InterpretResult, so that a caller treats both alike: the one status of the
// converter (a failed sink gives its own), one line in error, truncated with its warning.
struct Level2Result {
    Level2End end = Level2End::Ended;
    Status status = Status::Ok;
    size_t pages = 1;
    bool truncated = false;  // the file ends before the picture does
    std::string warning;     // truncated: one line saying where
    std::string bound;       // BoundReached: the option of Level2Options
    std::string error;       // one line without a newline, for an end other than Ended
};

// Reads the level-2 picture of source into sink. Bitmaps are decoded only when the sink takes them.
Level2Result ReadLevel2(FileSource &source, PictureSink &sink, const Level2Options &options = {});

}  // namespace vswpgconv
