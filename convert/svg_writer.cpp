/*
 * Turns a picture into SVG text on an output stream, either whole from a finished picture or item
 * by item through a sink, and both ways share the same code. Vector items pass through a writer
 * that moves their coordinates to a top-left origin with y down and puts out an element or nothing
 * for an item. Its head has to be written before the items and its closing tag after them. Bitmaps
 * become a single image, whose PNG is built from uncompressed blocks and passes through a Base64
 * stream buffer straight into the output, so the encoded image is never held in memory as a whole.
 * A failed output stream is noticed by testing its state after writing, not at the single writes.
 */
#include "convert/svg_writer.h"

#include "convert/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <streambuf>
#include <vector>

namespace vswpghost {

namespace {

// ---- numbers and colours ----

std::string Num(double v) { return NumberText(v); }

// Two lowercase digits a channel, so 255, 0, 128 gives #ff0080. Pattern ids reuse this text
// without its first character.
std::string Hex(Rgb c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s = "#";
    for (const uint8_t v : {c.r, c.g, c.b}) {
        s.push_back(kDigits[v >> 4]);
        s.push_back(kDigits[v & 15]);
    }
    return s;
}

// ---- PNG ----

const std::array<uint32_t, 256> &CrcTable() {
    // Built on the first call and shared afterwards; the initialisation of a local static is
    // guarded by the language, so concurrent first calls are fine.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // The CRC-32 of PNG in its bit-reversed form: eight steps, one for each bit of the
            // index. Index 128 shifts down to 1 in seven steps and the eighth turns it into
            // 0xEDB88320 itself.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Carries a running CRC over n more bytes. The inversion at the start and at the end is left to
// the caller, which is what lets one checksum run over several buffers in turn.
uint32_t Crc(uint32_t crc, const uint8_t *p, size_t n) {
    const auto &t = CrcTable();
    for (size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// PNG and the zlib trailer want the most significant byte first: 300 goes out as 00 00 01 2C.
void PutBe32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Writes one PNG chunk: length, four-letter type, data, CRC. The length counts the data alone, so
// an empty chunk has length 0 and still carries its type and CRC.
void Chunk(std::ostream &out, const char type[4], const std::vector<uint8_t> &data) {
    std::vector<uint8_t> head;
    PutBe32(head, static_cast<uint32_t>(data.size()));
    head.insert(head.end(), type, type + 4);
    // The CRC covers the type and the data but not the length, hence the start 4 bytes into head.
    // The final inversion comes after the data has been added.
    uint32_t crc = Crc(0xFFFFFFFFu, head.data() + 4, 4);
    crc = Crc(crc, data.data(), data.size()) ^ 0xFFFFFFFFu;
    std::vector<uint8_t> tail;
    PutBe32(tail, crc);
    out.write(reinterpret_cast<const char *>(head.data()), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    out.write(reinterpret_cast<const char *>(tail.data()), static_cast<std::streamsize>(tail.size()));
}

// Base64 of everything written through it, into the target stream.
class Base64Buf : public std::streambuf {
public:
    explicit Base64Buf(std::ostream &target) : target_(target) {}
    // Covers a buffer that is dropped without an explicit Finish. After one it does nothing, as no
    // bytes are pending then.
    ~Base64Buf() override { Finish(); }

    // Writes the one or two bytes left over as a padded group of four; the lone byte 0x4D becomes
    // TQ==. Padding ends Base64 data, so this belongs after the last byte and not between writes.
    void Finish() {
        if (pending_ == 0) return;
        const uint32_t v = (uint32_t{held_[0]} << 16) | (pending_ > 1 ? uint32_t{held_[1]} << 8 : 0);
        char out[4] = {kDigits[v >> 18], kDigits[(v >> 12) & 63], pending_ > 1 ? kDigits[(v >> 6) & 63] : '=', '='};
        target_.write(out, 4);
        pending_ = 0;
    }

protected:
    // No put area is ever set, so single characters arrive here one at a time and nothing waits in
    // the base class. An eof argument carries no byte and is answered with a value that means
    // success.
    int_type overflow(int_type ch) override {
        if (ch == traits_type::eof()) return traits_type::not_eof(ch);
        Put(static_cast<uint8_t>(ch));
        return ch;
    }
    // Reports the full count even if the target has failed; the failure shows in the target
    // stream's own state, which the callers test.
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) Put(static_cast<uint8_t>(s[i]));
        return n;
    }

private:
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // Gathers three bytes and writes them as four digits of 6 bits. The PNG signature's first
    // bytes 89 50 4E give the indices 34, 21, 1 and 14, which is iVBO.
    void Put(uint8_t b) {
        held_[pending_++] = b;
        if (pending_ < 3) return;
        const uint32_t v = (uint32_t{held_[0]} << 16) | (uint32_t{held_[1]} << 8) | held_[2];
        const char out[4] = {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
        target_.write(out, 4);
        pending_ = 0;
    }

    std::ostream &target_;
    uint8_t held_[3] = {};
    int pending_ = 0;
};

// ---- the vector document ----

class VectorWriter {
public:
    // Keeps a pointer to the frame, not a copy, so the frame must still be there when Begin reads
    // its size, palette and background.
    VectorWriter(const VectorPicture &frame, std::ostream &out) : p_(&frame), out_(out) {}

    // The document's head and the frame's background; then items; then the end.
    void Begin(OutputSize size);
    // window: the frame, the palette and the item's own attributes, points and text.
    void Item(const VectorPicture &window, const vswpghost::Item &item) {
        // From here on points, states, palette and header are looked up in this window. It need
        // only live for the duration of the call: the next item sets the pointer again and End
        // does not read it.
        p_ = &window;
        Item(item);
    }
    void End() { out_ << "</svg>\n"; }

private:
    // Picture coordinates have y upwards from the header's corner, SVG has it downwards from the
    // top. With a header top of 1200, a y of 1000 lands at 200. Lengths are not scaled here; the
    // view box does that.
    double X(double x) const { return x - p_->header.left; }
    double Y(double y) const { return p_->header.top - y; }
    std::string Point(double x, double y) const { return Num(X(x)) + "," + Num(Y(y)); }
    void AppendPoint(std::string &out, double x, double y) const;

    void Item(const vswpghost::Item &item);
    void Text(const vswpghost::Item &item, const Attributes &a);
    std::string PathData(const Outline &outline) const;
    std::string Points(const vswpghost::Item &item) const;
    std::string Rotate(const Rotation &r) const;
    std::string Fill(const Attributes &a);
    std::string Stroke(const Attributes &a) const;
    std::string Pattern(const Brush &brush, bool opaque);

    const VectorPicture *p_;
    std::ostream &out_;
    // Ids of the hatch patterns already in the output, so that a pattern is defined once and then
    // referred to.
    std::set<std::string> patterns_;
};

// The scale enters through width and height alone, while the view box stays in picture units; the
// item coordinates can therefore be written unscaled. The background is a rectangle drawn first,
// so that the items lie over it.
void VectorWriter::Begin(OutputSize size) {
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << Num(size.width)
         << "\" height=\"" << Num(size.height) << "\" viewBox=\"0 0 " << p_->width() << ' ' << p_->height() << "\">\n"
         << "<rect x=\"0\" y=\"0\" width=\"" << p_->width() << "\" height=\"" << p_->height() << "\" fill=\""
         << Hex(Background(*p_)) << "\"/>\n";
}

std::string VectorWriter::Rotate(const Rotation &r) const {
    // Angles are tenths of a degree, so 450 becomes rotate(-45 ...) and whole turns such as 3600
    // need no transform. An empty result tells the caller to leave the attribute out.
    if (!r.active || r.angle % 3600 == 0) return {};
    // Counter-clockwise with y up is counter-clockwise on the page, a negative angle in SVG.
    return "rotate(" + Num(-r.angle / 10.0) + " " + Num(X(r.centerX)) + " " + Num(Y(r.centerY)) + ")";
}

// Returns the id of the pattern for a brush and writes its definition to the output on first use.
// Because of that write, it must not be called while an element is half written.
std::string VectorWriter::Pattern(const Brush &brush, bool opaque) {
    const Rgb color = ResolveColor(brush.color, p_->palette);
    const Rgb background = Background(*p_);
    // A hatch number past the last known one is drawn as horizontal lines.
    const uint16_t kind = brush.hatch <= kHatchDiagonalCross ? brush.hatch : kHatchHorizontal;
    // The id is made of the resolved colours, not of palette indices, so a palette that changes
    // between items leads to a new pattern instead of reusing one with old colours. A red hatch of
    // kind 0 on opaque white is hatch0-ff0000-on-ffffff.
    std::string id = "hatch" + std::to_string(kind) + "-" + Hex(color).substr(1);
    if (opaque) id += "-on-" + Hex(background).substr(1);
    if (patterns_.insert(id).second) {
        // The pattern tiles from the user space's origin, the frame's top-left corner, with y
        // down: a cell's point (x, y) lies at (x, s - y) of the tile below the lattice's origin.
        const std::string s = Num(kHatchSpacing);
        std::string d;
        for (const HatchLine &l : HatchCellLines(kind)) {
            d += 'M';
            AppendNumber(d, l.from.x);
            d += ' ';
            AppendNumber(d, kHatchSpacing - l.from.y);
            d += 'L';
            AppendNumber(d, l.to.x);
            d += ' ';
            AppendNumber(d, kHatchSpacing - l.to.y);
        }
        out_ << "<defs><pattern id=\"" << id << "\" patternUnits=\"userSpaceOnUse\" width=\"" << s << "\" height=\""
             << s << "\">";
        // In opaque mode the gaps between the lines are covered with the background colour;
        // otherwise they are left open and what lies below shows through.
        if (opaque) out_ << "<rect width=\"" << s << "\" height=\"" << s << "\" fill=\"" << Hex(background) << "\"/>";
        out_ << "<path d=\"" << d << "\" stroke=\"" << Hex(color) << "\" stroke-width=\"" << Num(kHatchLineWidth)
             << "\" fill=\"none\"/></pattern></defs>\n";
    }
    return id;
}

// Gives the fill attributes with a leading space, ready to follow others. Styles other than none
// and hatched are filled solid. The even-odd rule leaves holes where an outline overlaps itself.
std::string VectorWriter::Fill(const Attributes &a) {
    switch (a.brush.style) {
    case kBrushNone: return " fill=\"none\"";
    case kBrushHatched: return " fill=\"url(#" + Pattern(a.brush, a.mode == kModeOpaque) + ")\" fill-rule=\"evenodd\"";
    default: return " fill=\"" + Hex(ResolveColor(a.brush.color, p_->palette)) + "\" fill-rule=\"evenodd\"";
    }
}

std::string VectorWriter::Stroke(const Attributes &a) const {
    if (a.pen.style == kPenNone) return " stroke=\"none\"";
    std::string s = " stroke=\"" + Hex(ResolveColor(a.pen.color, p_->palette)) + "\"";
    // A width of 0 is a hairline: one pixel, whatever the scale.
    if (a.pen.width == 0)
        s += " stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"";
    else
        s += " stroke-width=\"" + std::to_string(a.pen.width) + "\"";
    const std::vector<double> dashes = DashPattern(a.pen.style);
    if (!dashes.empty()) {
        // Dash lengths are multiples of the pen width: an entry of 4 with a pen 3 wide gives 12. A
        // hairline has width 0, which would make its dashes vanish, so it takes a unit of its own.
        const double unit = a.pen.width != 0 ? a.pen.width : kHairlineDashUnit;
        s += " stroke-dasharray=\"";
        for (size_t i = 0; i < dashes.size(); ++i) s += (i ? " " : "") + Num(dashes[i] * unit);
        s += "\"";
    }
    return s;
}

void VectorWriter::AppendPoint(std::string &out, double x, double y) const {
    AppendNumber(out, X(x));
    out.push_back(',');
    AppendNumber(out, Y(y));
}

// A cubic takes its two control points and then its end point, the order SVG expects; the start is
// wherever the previous segment ended.
std::string VectorWriter::PathData(const Outline &outline) const {
    std::string d;
    for (const Segment &s : outline.segments) {
        switch (s.kind) {
        case SegmentKind::Move: d += 'M', AppendPoint(d, s.p[0].x, s.p[0].y); break;
        case SegmentKind::Line: d += 'L', AppendPoint(d, s.p[0].x, s.p[0].y); break;
        case SegmentKind::Cubic:
            d += 'C';
            AppendPoint(d, s.p[0].x, s.p[0].y);
            d += ' ';
            AppendPoint(d, s.p[1].x, s.p[1].y);
            d += ' ';
            AppendPoint(d, s.p[2].x, s.p[2].y);
            break;
        case SegmentKind::Close: d += 'Z'; break;
        }
    }
    return d;
}

std::string VectorWriter::Points(const vswpghost::Item &item) const {
    std::string s;
    // A guess of ten characters a point to save reallocations; longer numbers just make the string
    // grow.
    s.reserve(size_t{item.count} * 10);
    for (uint32_t i = 0; i < item.count; ++i) {
        // first counts within the points of the window set last, so an item has to be written
        // together with the window it came with.
        const VobjPoint &pt = p_->points[item.first + i];
        if (i) s += ' ';
        AppendPoint(s, pt.x, pt.y);
    }
    return s;
}

void VectorWriter::Item(const vswpghost::Item &item) {
    const Attributes &a = p_->states[item.state];
    if (item.kind == ItemKind::Text) return Text(item, a);
    const std::string rotate = Rotate(a.rotation);
    const std::string transform = rotate.empty() ? "" : " transform=\"" + rotate + "\"";
    // A hatch pattern goes out before the element that uses it.
    const bool closed = item.kind == ItemKind::Rectangle || item.kind == ItemKind::Ellipse ||
                        item.kind == ItemKind::Polygon || item.kind == ItemKind::Chord || item.kind == ItemKind::Pie;
    // Both strings are complete before any part of the element is written, since Fill may put a
    // pattern definition into the same stream. Open shapes get an explicit none, because SVG would
    // fill them black by default.
    const std::string fill = closed ? Fill(a) : " fill=\"none\"", stroke = Stroke(a);
    // The two corners can come in either order, and SVG accepts no negative width or height, so
    // they are sorted first.
    const double left = std::min(item.x1, item.x2), right = std::max(item.x1, item.x2);
    const double bottom = std::min(item.y1, item.y2), top = std::max(item.y1, item.y2);
    // SVG does not draw a rect or ellipse with a zero side. A box from x 10 to x 10 would vanish,
    // so it leaves the switch and goes out as a path, whose stroke can still show.
    const bool degenerate = left == right || bottom == top;
    switch (item.kind) {
    case ItemKind::Line:
        out_ << "<line x1=\"" << Num(X(item.x1)) << "\" y1=\"" << Num(Y(item.y1)) << "\" x2=\"" << Num(X(item.x2))
             << "\" y2=\"" << Num(Y(item.y2)) << "\"" << stroke << transform << "/>\n";
        return;
    case ItemKind::Rectangle:
        if (degenerate) break;
        // The top edge has the larger y in the picture and the smaller one in SVG: with a header
        // top of 1000, a box from 100 to 300 starts at y 700 and is 200 high.
        out_ << "<rect x=\"" << Num(X(left)) << "\" y=\"" << Num(Y(top)) << "\" width=\"" << Num(right - left)
             << "\" height=\"" << Num(top - bottom) << "\"" << fill << stroke << transform << "/>\n";
        return;
    case ItemKind::Ellipse:
        if (degenerate) break;
        out_ << "<ellipse cx=\"" << Num(X((left + right) / 2)) << "\" cy=\"" << Num(Y((bottom + top) / 2))
             << "\" rx=\"" << Num((right - left) / 2) << "\" ry=\"" << Num((top - bottom) / 2) << "\"" << fill
             << stroke << transform << "/>\n";
        return;
    case ItemKind::Polyline:
    case ItemKind::PointList:
        // A single point makes no line, so nothing is written for it.
        if (item.count < 2) return;
        out_ << "<polyline points=\"" << Points(item) << "\" fill=\"none\"" << stroke << transform << "/>\n";
        return;
    case ItemKind::Polygon:
        if (item.count < 2) return;
        out_ << "<polygon points=\"" << Points(item) << "\"" << fill << stroke << transform << "/>\n";
        return;
    default: break;
    }
    // Arcs, chords, pies, curves and boxes without area.
    const Outline outline = ItemOutline(*p_, item, false);
    if (outline.segments.empty()) return;
    out_ << "<path d=\"" << PathData(outline) << "\"" << fill << stroke
         << transform << "/>\n";
}

void VectorWriter::Text(const vswpghost::Item &item, const Attributes &a) {
    const std::string text = XmlEscape(TextUtf8(*p_, item));
    // Also reached when the string held nothing but control characters, which the escaping drops.
    if (text.empty()) return;
    const Font &f = a.font;
    const double x = X(item.x1), y = Y(item.y1);
    std::string transform = Rotate(a.rotation);
    // SVG applies the rightmost transform first: the text turns about its own origin by the font's
    // angle, and the result then turns with the item's rotation. Swapping the two would move the
    // text elsewhere.
    if (f.angle % 3600 != 0) {
        if (!transform.empty()) transform += ' ';
        transform += "rotate(" + Num(-f.angle / 10.0) + " " + Num(x) + " " + Num(y) + ")";
    }
    // Indexed by the numeric value of the alignment, as is the table of shifts below, so the
    // entries must stay in the order of those enumerations.
    static constexpr const char *kAnchor[] = {"start", "middle", "end"};
    // Top and bottom alignment move the baseline by a typical face's ascent and descent: the
    // dominant-baseline values that would say so are not understood by every renderer.
    static constexpr const char *kShift[] = {" dy=\"0.9em\"", " dy=\"-0.22em\"", ""};
    out_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" font-family=\"" << GenericFamily(f.family)
         << "\" font-size=\"" << Num(TextHeight(f)) << "\" font-weight=\"" << (f.weight >= 600 ? "bold" : "normal")
         << "\" fill=\"" << Hex(ResolveColor(a.textColor, p_->palette)) << "\" text-anchor=\""
         << kAnchor[static_cast<int>(HorizontalAlignment(item.alignment))] << "\""
         << kShift[static_cast<int>(VerticalAlignment(item.alignment))] << " xml:space=\"preserve\"";
    if (!transform.empty()) out_ << " transform=\"" << transform << "\"";
    out_ << ">" << text << "</text>\n";
}

// ---- the bitmap document ----

void BitmapDocument(const BitmapPicture &b, double scale, std::ostream &out) {
    const uint32_t width = b.header.width, height = b.header.height;
    // A picture cut short has fewer lines than its header says, and surplus lines are ignored, so
    // the image never reaches past the view box.
    const uint32_t rows = std::min(b.linesReceived, height);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
        << "width=\"" << Num(width * scale) << "\" height=\"" << Num(height * scale) << "\" viewBox=\"0 0 " << width
        << ' ' << height << "\">\n";
    if (rows != 0) {
        // Only the lines that arrived; they sit at the top when the first stored line is the top.
        const uint32_t firstRow = kFirstLineIsTop ? 0 : height - rows;
        out << "<image x=\"0\" y=\"" << firstRow << "\" width=\"" << width << "\" height=\"" << rows
            << "\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" style=\"image-rendering:pixelated\" "
            << "xlink:href=\"data:image/png;base64,";
        {
            Base64Buf buf(out);
            std::ostream png(&buf);
            // The PNG counts its rows from 0, while BitmapRow is asked for rows of the full
            // picture, hence the offset.
            WritePngRgb(png, width, rows, [&](uint32_t y, uint8_t *rgb) { BitmapRow(b, firstRow + y, rgb); });
            png.flush();
            // The last group and its padding must be out before the quotation mark that closes the
            // attribute.
            buf.Finish();
        }
        out << "\"/>\n";
    }
    out << "</svg>\n";
}

}  // namespace

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, the bytes of UTF-8 sequences are negative and would fail the test
        // against 0x20; the conversion keeps them.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (c >= 0x20 && c != 0x7F) out.push_back(ch);
            break;
        }
    }
    return out;
}

// Writes an RGB PNG without compressing it. Rows are fetched one at a time from rowRgb, from the
// top down and once each, and cut into blocks regardless of where a row ends, so memory stays at
// about one row and one block.
void WritePngRgb(std::ostream &out, uint32_t width, uint32_t height,
                 const std::function<void(uint32_t y, uint8_t *rgb)> &rowRgb) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.write(reinterpret_cast<const char *>(kSignature), sizeof kSignature);
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
    Chunk(out, "IHDR", ihdr);

    // The zlib stream of stored blocks, one IDAT chunk per block of at most 65535 bytes.
    constexpr size_t kBlock = 65535;
    // One filter byte precedes the pixels of a row. For 300 x 100 pixels that is 901 bytes a row
    // and 90100 in all, which makes a block of 65535 and one of 24565. The total is 64 bits wide
    // because large pictures exceed 32.
    const size_t rowBytes = 1 + size_t{width} * 3;
    const uint64_t total = uint64_t{rowBytes} * height;
    std::vector<uint8_t> row(rowBytes, 0);
    std::vector<uint8_t> block;
    block.reserve(kBlock + 16);
    uint32_t a = 1, b = 0;  // Adler-32
    uint64_t written = 0;
    uint32_t y = 0;
    size_t inRow = rowBytes;  // bytes of row already taken; rowBytes: the next row is due
    bool first = true;
    // The body runs at least once, so an image without rows still gets a valid stream with one
    // empty final block.
    do {
        block.clear();
        // The two-byte zlib header opens the stream once, in the first chunk; the chunks' data
        // joined together form a single stream.
        if (first) block.insert(block.end(), {0x78, 0x01});
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, total - written));
        const bool last = written + n == total;
        block.push_back(last ? 1 : 0);
        // The block length goes low byte first, followed by its complement, unlike the big-endian
        // numbers elsewhere in a PNG. 24565 is written as F5 5F 0A A0.
        block.push_back(static_cast<uint8_t>(n));
        block.push_back(static_cast<uint8_t>(n >> 8));
        block.push_back(static_cast<uint8_t>(~n));
        block.push_back(static_cast<uint8_t>(~n >> 8));
        for (size_t taken = 0; taken < n;) {
            if (inRow == rowBytes) {
                row[0] = 0;  // no filter
                // A pixel that rowRgb leaves unset comes out black instead of repeating the row
                // before.
                std::fill(row.begin() + 1, row.end(), 0);
                rowRgb(y++, row.data() + 1);
                inRow = 0;
            }
            // Takes what the block still needs or what the row still has, whichever is less. In
            // the example above the first block ends 663 bytes into the 73rd row, and the second
            // block carries on from there.
            const size_t m = std::min(n - taken, rowBytes - inRow);
            for (size_t i = 0; i < m; ++i) {
                const uint8_t v = row[inRow + i];
                // Reducing at each byte keeps both sums below 65521, so they fit the 16-bit halves
                // of the trailer. The checksum covers filter bytes and pixels, not the block
                // headers.
                a = (a + v) % 65521;
                b = (b + a) % 65521;
            }
            block.insert(block.end(), row.begin() + static_cast<std::ptrdiff_t>(inRow),
                         row.begin() + static_cast<std::ptrdiff_t>(inRow + m));
            inRow += m;
            taken += m;
        }
        written += n;
        if (last) PutBe32(block, (b << 16) | a);
        Chunk(out, "IDAT", block);
        first = false;
    } while (written < total);
    Chunk(out, "IEND", {});
}

// The page and bitmap depth are checked before the first write, so these failures leave the output
// untouched. A stream failure is found only at the end, when part of the document may already be
// out.
bool WriteSvg(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error) {
    switch (picture.kind) {
    case PictureKind::Vector: {
        const size_t page = options.page == 0 ? 1 : options.page;
        if (error = MissingPage(page, picture.vector.pages.size()); !error.empty()) return false;
        VectorWriter writer(picture.vector, out);
        writer.Begin(PixelSize(picture, options.scale));
        for (const Item &item : picture.vector.pages[page - 1].items) writer.Item(picture.vector, item);
        writer.End();
        break;
    }
    case PictureKind::Bitmap:
        if (error = MissingPage(options.page, 1, true); !error.empty()) return false;
        if (!BitmapDepthSupported(picture.bitmap.header.bitsPerPixel)) {
            error = "bitmaps of " + std::to_string(picture.bitmap.header.bitsPerPixel) + " bits per pixel are not converted";
            return false;
        }
        BitmapDocument(picture.bitmap, options.scale, out);
        break;
    case PictureKind::None: error = "there is no picture to write"; return false;
    }
    if (!out) {
        error = "cannot write the SVG output";
        return false;
    }
    return true;
}

namespace {

// The SVG of one page, written as the items arrive.
class SvgSink : public PictureSink {
public:
    SvgSink(const RenderOptions &options, std::ostream &out) : options_(options), out_(out) {}

    bool Begin(const Picture &picture) override {
        // The writer keeps a pointer to the vector part, so it is given the sink's own copy, which
        // lasts as long as the sink does. Bitmap lines are later added to the same copy.
        frame_ = picture;
        if (picture.kind == PictureKind::Vector) {
            writer_ = std::make_unique<VectorWriter>(frame_.vector, out_);
            writer_->Begin(PixelSize(frame_, options_.scale));
        }
        return Good();
    }
    bool Item(const VectorPicture &window, const vswpghost::Item &item, size_t page) override {
        // Items of other pages are passed over but still report the stream's state, so an output
        // failure stops the work there too.
        if (page == Target() && writer_) writer_->Item(window, item);
        return Good();
    }
    bool Line(uint32_t, const uint8_t *bytes) override {
        // A bitmap is written whole at its end.
        BitmapPicture &b = frame_.bitmap;
        // Appends bytesPerLine bytes, so the caller must supply a full line. Nothing has been
        // written yet, which is why the stream is not tested.
        b.lines.insert(b.lines.end(), bytes, bytes + b.bytesPerLine);
        ++b.linesReceived;
        return true;
    }
    bool End(size_t pages) override {
        if (frame_.kind == PictureKind::Bitmap) {
            if (const std::string missing = MissingPage(options_.page, 1, true); !missing.empty()) return Fail(missing);
            BitmapDocument(frame_.bitmap, options_.scale, out_);
            return Good();
        }
        // The number of pages is known only now. By this time the head is already in the output,
        // so a missing page leaves an unclosed document behind, along with the error.
        if (const std::string missing = MissingPage(options_.page, pages); !missing.empty()) return Fail(missing);
        writer_->End();
        return Good();
    }
    std::string error() const override { return error_; }

private:
    size_t Target() const { return options_.page == 0 ? 1 : options_.page; }
    bool Good() {
        if (out_) return true;
        return Fail("cannot write the SVG output");
    }
    bool Fail(std::string why) {
        // The first reason is kept, so a later failure that follows from it does not hide the
        // cause.
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    RenderOptions options_;
    std::ostream &out_;
    Picture frame_;
    std::unique_ptr<VectorWriter> writer_;
    std::string error_;
};

}  // namespace

// The options are copied, but the stream is held by reference and must outlive the sink.
std::unique_ptr<PictureSink> NewSvgSink(const RenderOptions &options, std::ostream &out) {
    return std::make_unique<SvgSink>(options, out);
}

}  // namespace vswpghost
