// The picture model of the converter: what a host keeps of one section while the filter reads it,
// built from the output routine calls alone (the filter is seen only through its entry table).
//
// A vector section keeps its frame, the palette when one was sent, and a list of drawing items on
// pages, each item with the attributes in force when it arrived. A bitmap section keeps its header,
// the palette and the scan lines. The writers (svg/, pdf/, raster/) turn the model into files; the
// geometry helpers at the end of this header give all of them the same outlines.
//
// How the host reads what it receives (the filter fixes only the values, the meaning is ours):
//
//   Colour values       bit 24 set: palette index in the low byte, into the palette sent with the
//                       section (an index beyond it, or no palette at all, draws black); otherwise
//                       red in bits 0-7, green 8-15, blue 16-23 (bit 25 only says the host also
//                       holds the palette). A colour map later in the picture changes the colours
//                       of the indices that arrive after it, as it changes the RGB colours of a
//                       picture sent without a palette: the interpreter follows the working palette
//                       (convert/model/palette_follower.h) and passes such an index on as the RGB
//                       colour its entry then holds; an attribute keeps the colour it arrived with.
//   Coordinates         WPG units, 1200 per inch, y growing upward: the frame's top is the height
//                       and its bottom 0. The writers flip y.
//   Pen style           0 solid, 1 dashes, 2 dots, 3 dash-dot, 4 dash-dot-dot, 5 no line (the
//                       filter sends 5 for line style 0, the invisible line). A width of 0 is a
//                       hairline one output pixel wide.
//   Brush style         0 solid (fill style 1, and fill style 255 with a white colour), 1 no fill
//                       (fill style 0, the hollow one), 2 hatched with the hatch kind below.
//   Hatch kind          0 horizontal, 1 vertical, 2 forward diagonal (/), 3 backward diagonal (\),
//                       4 cross (+), 5 diagonal cross (x).
//   Mode                2 (sent with line and fill attributes): hatched brushes are opaque, the
//                       picture's background colour fills between the hatch lines; 1 (sent at the
//                       start of every read call and with text attributes): hatch lines only.
//   Transform           kind 2 rotates what follows about its centre by its angle (tenths of a
//                       degree, counter-clockwise); kind 1 resets.
//   Ellipse and arcs    angles in tenths of a degree, counter-clockwise from the positive x axis;
//                       the arc runs counter-clockwise from the start angle to the end angle, and
//                       equal angles make a whole turn. VOBJ_ARC is an open arc (no fill),
//                       VOBJ_ARC_BIT1 a chord (closed by the straight line between its ends),
//                       VOBJ_ARC_BIT0 a pie (closed through the centre). Rectangles, ellipses,
//                       chords, pies and polygons are filled (even-odd rule) and outlined.
//   Poly kinds          1 polyline and 4 point list: open, outlined; 2 polygon: closed, filled;
//                       3 curved polyline: with 3n + 1 points a chain of n cubic Bézier segments
//                       (point, two control points, point, ...), else a polyline.
//   Text                font height in WPG units (0: 200 units, 1/6 inch; the sign is dropped),
//                       angle counter-clockwise, weight 600 and above bold, the family code's high
//                       nibble choosing a generic face (1 serif, 3 monospace, any other sans-serif).
//                       The width is kept but the face decides its own advances. Alignment flags:
//                       horizontal part (flags & 6) 0 left, 2 right, 6 centre; vertical part
//                       (flags & 24) 0 top, 8 bottom, 24 baseline. Bytes 0x20-0x7E are ASCII,
//                       0xA0-0xFF Latin-1; every other byte (controls, word-processor codes) is
//                       dropped.
//   Pages               an end record closes a page: what follows it is drawn on the next page,
//                       in the same frame, with the attributes still in force. Pages without any
//                       item are left out; a picture without items has one empty page.
//   Bitmaps             1 bit per pixel: eight pixels a byte, the leftmost in the high bit. The
//                       filter sends no palette for two colours: 0 and 1 are entries 0 and 1 of the
//                       working palette as the colour maps before the bitmap record (in file order,
//                       in a bitmap picture and in a vector one alike) set them, and an entry no
//                       map of the picture set is black for 0 and white for 1: two colours are
//                       black and white unless the picture says otherwise (the default palette's
//                       entry 1 is a dark blue, and the maps of pictures read before are no part
//                       of this one). 4 bits: two pixels a byte, the leftmost in the high nibble.
//                       8 bits: one palette index a byte. 24 bits: three
//                       bytes a pixel in the order of kBitmapByteOrder. Lines fill the picture from
//                       the top (kFirstLineIsTop); lines that never arrive stay transparent.
//   Bitmaps in vector   bitmap records (types 11 and 20) inside a vector picture are drawn where
//   pictures            they lie among its records, on their page. A type-20 record fills the box
//                       its leading words give (left, bottom, right, top in WPG units), turned about
//                       the box's centre by the angle before them: whole degrees (not tenths, unlike
//                       the angles the filter sends), counter-clockwise as every angle of the format,
//                       any value taken modulo 360; a turned one is a skewed bitmap (below), its
//                       first stored row along the turned top edge. A type-11 record has no box: it
//                       is drawn at its natural size, width / horizontal resolution by height / vertical
//                       resolution inches (a resolution of 0: kDefaultBitmapResolution per inch),
//                       from the frame's top-left corner. Both are resampled to whole output
//                       pixels, nearest pixel (convert/pixel_space.h).
//   Skewed bitmaps      a bitmap placed on a parallelogram (PlacedBitmap::skewed: turned, mirrored or
//                       sheared) shows in each output pixel whose centre falls on its grid (on a row
//                       that arrived) the grid pixel under that centre; the other pixels of its box
//                       keep what lies beneath. Upright boxes are drawn as above.
//   Shapes              (convert/shape.h, what level-2 pictures draw with) state their look: the fill
//                       rule decides the inside of a compound outline; a gradient keeps the colour
//                       of its nearest stop beyond its ends, and one with no direction on the page
//                       (ends on one point, a space that flattens it) is its last stop's colour; a
//                       stroke of width 0 is one output pixel wide, any other width whole pixels, at
//                       least one; dash lengths are picture units, an odd count repeats, and a
//                       pattern finer than two pixels is drawn solid; joins are mitred up to
//                       kMiterLimit widths. A sub-path of a single point draws nothing.
//   Output pixels       the output is whole pixels a side, the same in every format, the frame
//                       stretched onto them; pens are whole pixels wide (a hairline 1), straight
//                       unrotated outlines lie on the pixels a pen of that width covers, dashes of an
//                       odd pen begin half a pixel early so as to cover whole pixels, a dashed pen
//                       wider than what it outlines (or along a curve) is its filled dashes
//                       (convert/pixels/dash_outline.h); hatch lines and their spacing are
//                       whole pixels from the frame's top-left corner, glyph origins whole pixels
//                       (convert/pixel_space.h, convert/hatch_tile.h, convert/font_metrics.h). A
//                       stroked shape's horizontal and vertical segments lie on the pixels its
//                       stroke covers; its other points, and a shape only filled, where they fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/model/limits.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// The byte positions of red, green and blue in a pixel of a 24-bit bitmap: the order of the
// colour triples everywhere else in a WPG file (colour maps, RGB attributes).
struct ByteOrder {
    int red, green, blue;
};
constexpr ByteOrder kBitmapByteOrder = {0, 1, 2};

// Whether the first line a bitmap record stores is the top line of the picture. The filter
// delivers lines in stored order and says nothing of their direction; nothing in the file tells
// either, so the picture is taken as stored, top down.
constexpr bool kFirstLineIsTop = true;

// The pixels per inch of a bitmap record inside a vector picture whose resolution field is 0: the
// output's own pixels at scale 1, so that such a bitmap shows pixel for pixel.
constexpr double kDefaultBitmapResolution = 96;

// Pen styles, brush styles and hatch kinds as the filter sends them.
constexpr uint16_t kPenSolid = 0;
constexpr uint16_t kPenDash = 1;
constexpr uint16_t kPenDot = 2;
constexpr uint16_t kPenDashDot = 3;
constexpr uint16_t kPenDashDotDot = 4;
constexpr uint16_t kPenNone = 5;

// How far a join between two segments of a stroke may reach, in pen widths, before it is cut off:
// the PNG's and the PDF's own default, written into the SVG, whose default is 4.
constexpr double kMiterLimit = 10;

constexpr uint16_t kBrushSolid = 0;
constexpr uint16_t kBrushNone = 1;
constexpr uint16_t kBrushHatched = 2;

constexpr uint16_t kHatchHorizontal = 0;
constexpr uint16_t kHatchVertical = 1;
constexpr uint16_t kHatchForward = 2;   // "/"
constexpr uint16_t kHatchBackward = 3;  // "\"
constexpr uint16_t kHatchCross = 4;
constexpr uint16_t kHatchDiagonalCross = 5;

constexpr uint16_t kModeTransparent = 1;
constexpr uint16_t kModeOpaque = 2;

struct Pen {
    uint16_t style = kPenSolid;
    uint16_t width = 0;  // WPG units; 0 is a hairline
    uint32_t color = 0;  // a colour value
    friend bool operator==(const Pen &, const Pen &) = default;
};

struct Brush {
    uint16_t style = kBrushSolid;
    uint32_t color = 0;
    uint16_t hatch = kHatchHorizontal;
    friend bool operator==(const Brush &, const Brush &) = default;
};

struct Font {
    int16_t height = 0;
    int16_t width = 0;
    int16_t angle = 0;  // tenths of a degree, counter-clockwise
    uint16_t weight = 0;
    uint8_t family = 0;
    friend bool operator==(const Font &, const Font &) = default;
};

struct Rotation {
    bool active = false;
    int16_t centerX = 0;
    int16_t centerY = 0;
    int16_t angle = 0;  // tenths of a degree, counter-clockwise
    friend bool operator==(const Rotation &, const Rotation &) = default;
};

// Everything in force for an item. The filter's graphics state starts all zero; so does this,
// except the mode, which every read call opens with 1.
struct Attributes {
    Pen pen;
    Brush brush;
    Font font;
    uint32_t textColor = 0;
    uint16_t mode = kModeTransparent;
    Rotation rotation;
    friend bool operator==(const Attributes &, const Attributes &) = default;
};

enum class ItemKind : uint8_t {
    Line,       // box: the two end points
    Rectangle,  // box: two corners
    Ellipse,    // box: the bounding box
    Arc,        // box and angles: open arc
    Chord,      // box and angles: closed by a straight line
    Pie,        // box and angles: closed through the centre
    Polyline,   // points
    Polygon,    // points
    Curve,      // points
    PointList,  // points
    Text,       // x, y, alignment, characters
};

struct Item {
    ItemKind kind = ItemKind::Line;
    uint32_t state = 0;  // index into VectorPicture::states
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line ends, corners, bounding box; text: x1, y1
    int16_t startAngle = 0, endAngle = 0;    // arcs, tenths of a degree
    uint16_t alignment = 0;                   // text
    uint32_t first = 0;  // poly: first point in points; text: first byte in text
    uint32_t count = 0;  // poly: points; text: bytes
};

struct Page {
    std::vector<Item> items;
};

struct VectorPicture {
    WpgVectorHeader header{};
    bool paletteSent = false;
    std::vector<Rgb> palette;
    std::vector<Attributes> states;
    std::vector<VobjPoint> points;
    std::string text;  // the characters of every text item, as the filter sent them
    std::vector<Page> pages;

    int32_t width() const { return int32_t{header.right} - header.left; }
    int32_t height() const { return int32_t{header.top} - header.bottom; }
};

struct BitmapPicture {
    WpgBitmapHeader header{};
    bool paletteSent = false;
    std::vector<Rgb> palette;
    uint32_t bytesPerLine = 0;  // (width x bits per pixel + 7) / 8
    uint32_t linesReceived = 0;
    std::vector<uint8_t> lines;  // linesReceived x bytesPerLine, in the order the lines came
};

enum class PictureKind { None, Vector, Bitmap };

struct Picture {
    PictureKind kind = PictureKind::None;
    VectorPicture vector;
    BitmapPicture bitmap;
};

// ---- colours ----

// The colour a colour value names (see the top of this file).
Rgb ResolveColor(uint32_t value, const std::vector<Rgb> &palette);

// The vector picture's background: the colour value of its header.
Rgb Background(const VectorPicture &picture);

// ---- bitmaps ----

// Bits per pixel the writers can show: 1, 4, 8, 24.
bool BitmapDepthSupported(uint16_t bitsPerPixel);


// The colours of a 1-bit bitmap, for which the filter sends no palette: entries 0 and 1 of the
// working palette where a colour map of the picture set them (see the top of this file).
struct OneBitColours {
    std::optional<Rgb> zero, one;
    friend bool operator==(const OneBitColours &, const OneBitColours &) = default;
};

// Gives a 1-bit bitmap that came without a palette its two colours, black for 0 and white for 1
// where no colour map set them; a bitmap of another depth, or one whose colours no map set, is
// left as it is.
void GiveOneBitColours(BitmapPicture &bitmap, const OneBitColours &colours);

// Writes the RGB pixels of the picture's row (0 the top) into rgb (3 x width bytes). False when
// that row never arrived (the row is then left untouched).
bool BitmapRow(const BitmapPicture &picture, uint32_t row, uint8_t *rgb);

// The colour of column x of stored line `line` (0 the first line the record stores), as BitmapRow
// gives it; false when that line never arrived or x lies beyond the width.
bool BitmapPixel(const BitmapPicture &picture, uint32_t x, uint32_t line, Rgb &color);

// A point of an outline, in WPG units (y up).
struct PathPoint {
    double x = 0, y = 0;
};

// A bitmap of a vector picture (bitmap records inside it), and the box it fills in WPG units.
struct PlacedBitmap {
    // Shared, not copied, by writers that draw it more than once (the bands of a PNG).
    std::shared_ptr<const BitmapPicture> bitmap;
    double left = 0, bottom = 0, right = 0, top = 0;
    // Set when the grid is not an upright box (turned, mirrored or sheared): the corners of the
    // whole grid, its first stored row's left end, that row's right end and the last row's left
    // end, in WPG units; the box above is then the bounds of the four corners.
    bool skewed = false;
    PathPoint topLeft, topRight, bottomLeft;
};

// The box of a bitmap record in its vector picture (see the meaning table in picture.h): a placed
// record's own box turned by its angle, or for the other kind the bitmap's natural size from its
// resolution at the frame's top-left corner (angle unused).
void PlaceBitmap(const VectorPicture &frame, bool placedRecord, int16_t angle, int16_t left, int16_t bottom,
                 int16_t right, int16_t top, uint16_t xResolution, uint16_t yResolution, PlacedBitmap &placed);

// ---- geometry shared by the writers, in WPG units (y up) ----

enum class SegmentKind : uint8_t { Move, Line, Cubic, Close };

struct Segment {
    SegmentKind kind = SegmentKind::Move;
    PathPoint p[3];  // Move, Line: p[0]; Cubic: two control points and the end
};

struct Outline {
    std::vector<Segment> segments;
    bool fillable = false;  // closed shapes take the brush
};

// The outline of a non-text item, with the rotation in force applied unless rotate is false.
// Empty when the item draws nothing (a polyline of fewer than two points).
Outline ItemOutline(const VectorPicture &picture, const Item &item, bool rotate = true);

// Whether a rotation turns what it applies to: it is in force and not a whole number of turns.
bool Turns(const Rotation &rotation);

// A rotation ready to turn points about its centre, counter-clockwise (y up): its cosine and sine
// are taken once, for all the points of an outline.
struct Turn {
    explicit Turn(const Rotation &rotation);
    PathPoint operator()(PathPoint p) const {
        const double dx = p.x - cx, dy = p.y - cy;
        return {cx + dx * cosine - dy * sine, cy + dx * sine + dy * cosine};
    }
    double cx, cy, cosine, sine;
};

// Angles in radians: from tenths of a degree (the file's), and from degrees.
double TenthsToRadians(double tenths);
double DegreesToRadians(double degrees);

// Whether a byte of text is drawn: ASCII 0x20-0x7E and Latin-1 0xA0-0xFF (see the top of this
// file); every other byte is dropped.
bool DrawnCharacter(uint8_t c);

// One Latin-1 character as UTF-8.
std::string Latin1Utf8(uint8_t c);

// The characters of a text item as UTF-8, after the mapping of the top of this file.
std::string TextUtf8(const VectorPicture &picture, const Item &item);

// The text height that is drawn, in WPG units.
double TextHeight(const Font &font);

// The generic face for a family code: "serif", "sans-serif" or "monospace".
const char *GenericFamily(uint8_t family);

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Bottom, Baseline };
HAlign HorizontalAlignment(uint16_t flags);
VAlign VerticalAlignment(uint16_t flags);

// Dash pattern of a pen style in multiples of the pen's width in output pixels (a hairline's is
// one pixel; see PenPixels in convert/pixel_space.h); empty: solid.
std::vector<double> DashPattern(uint16_t penStyle);

// Spacing of hatch lines in WPG units (about 1/12 inch), and their width; drawn as whole output
// pixels from the frame's top-left corner (convert/hatch_tile.h).
constexpr double kHatchSpacing = 100.0;
constexpr double kHatchLineWidth = 10.0;

// The one-line reason when page (1-based; 0 is the first) is not among the pages of a picture
// (pages: those holding an item; a picture without items has one), else empty. bitmap: a bitmap
// picture, which has one page.
std::string MissingPage(size_t page, size_t pages, bool bitmap = false);

// ---- output size ----

// How big the output is: pixels (PNG and SVG's width and height) are picture inches x 96 x scale
// for a vector picture and bitmap pixels x scale for a bitmap; PDF points are 3/4 of the pixels.
struct OutputSize {
    double width = 0;
    double height = 0;
};
OutputSize PixelSize(const Picture &picture, double scale);

// What is drawn behind a vector picture: the background colour its header names, another colour,
// or nothing (a PNG with alpha, an SVG and a PDF page without a ground, for clip art laid on a page
// of its own). An opaque hatch's ground is the brush's and stays the picture's colour.
struct Backdrop {
    enum class Kind : uint8_t { Picture, Colour, None };
    Kind kind = Kind::Picture;
    Rgb colour;
};
// The colour behind the picture; nullopt for none.
std::optional<Rgb> BackdropColour(const VectorPicture &picture, const Backdrop &backdrop);

// What a writer is asked for: the scale of PixelSize, and the page (1-based; 0: the first page,
// or every page for a format that holds several).
struct RenderOptions {
    double scale = 1.0;
    size_t page = 0;
    uint64_t maxPixels = kMaxPixels;  // of a PNG raster (--max-pixels)
    uint64_t inputBytes = 0;         // of the file: the PNG work bound grows with it
    uint64_t maxWork = 0;            // the PNG's work bound in steps (--max-work); 0: from inputBytes
    unsigned threads = 0;            // a PNG's drawing, a PDF's compression threads; 0: the machine's
    Backdrop background;             // --background
    // Pixels an inch asked for (--dpi): written into a PNG, and a PDF page keeps the picture's
    // size in inches with its pixels (its bitmaps') at that many an inch; 0: none asked, a PDF at
    // 3/4 point a pixel as at 96 an inch.
    uint32_t dpi = 0;
};

// Points of a PDF page a pixel of the output: 72 an inch over the pixels an inch.
inline double PointsPerPixel(uint32_t dpi) { return dpi != 0 ? 72.0 / dpi : 0.75; }

// The pages of the picture: those of a vector picture, one for a bitmap.
size_t PageCount(const Picture &picture);

}  // namespace vswpgconv
