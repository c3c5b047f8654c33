/*
 * Writes a PDF front to back in one pass while the picture is delivered, without ever seeking back
 * in the sink. Begin writes the header and reserves object numbers; then either Item formats
 * vector drawing into content_ or Line hands bitmap rows straight to the deflater; End writes what
 * is only known last. Reserve gives a number before its object exists, and Object notes the byte
 * offset when the body starts, so earlier objects can refer to later ones. Hatches and glyphs are
 * collected in maps during the drawing and shared by the pages through one resources object. End
 * finishes with the cross-reference table built from the offsets.
 */
#include "convert/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/cairo_writer.h"
#include "convert/number_text.h"

namespace vswpghost {

namespace {

using vswpgconv::OutputSink;

// Deflates what it is given into a sink, as one zlib stream.
class Deflater {
public:
    Deflater() = default;
    // zlib's internal state points back at the z_stream it was opened with, so a copied Deflater
    // could not continue the stream and both would free the same state.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
    // Frees the zlib state of a stream that was begun but never finished, as when writing stops in
    // the middle of a page.
    ~Deflater() {
        if (open_) deflateEnd(&z_);
    }

    // One Deflater serves page after page. Finish has to come between two calls, because z_ is
    // wiped here and the state of a stream still open would be lost.
    bool Begin(OutputSink *out, int level) {
        out_ = out;
        z_ = z_stream{};
        open_ = deflateInit(&z_, level) == Z_OK;
        if (!open_) out_->Fail("out of memory while starting a PDF stream");
        written_ = 0;
        return open_;
    }
    bool Write(const void *data, size_t n) { return Pump(data, n, Z_NO_FLUSH); }
    // Ends the stream; the bytes it took in the sink.
    uint64_t Finish() {
        // zlib holds back input until it is told to finish, so the last compressed bytes reach the
        // sink only here, and written_ is the stream's length only after this call.
        Pump(nullptr, 0, Z_FINISH);
        deflateEnd(&z_);
        open_ = false;
        return written_;
    }

private:
    bool Pump(const void *data, size_t n, int flush) {
        if (!open_) return false;
        z_.next_in = static_cast<Bytef *>(const_cast<void *>(data));
        z_.avail_in = static_cast<uInt>(n);
        unsigned char chunk[1 << 15];
        // A full chunk means zlib may have more to give, so the loop runs until a round leaves
        // room. With 80000 bytes pending the rounds give 32768, 32768 and 14464, and the last one
        // ends it.
        do {
            z_.next_out = chunk;
            z_.avail_out = sizeof chunk;
            const int r = deflate(&z_, flush);
            // Only Z_STREAM_ERROR counts as failure. Z_BUF_ERROR is normal here: it comes when the
            // previous round filled the chunk exactly and nothing was left to do.
            if (r == Z_STREAM_ERROR) {
                out_->Fail("cannot compress the PDF output");
                return false;
            }
            const size_t made = sizeof chunk - z_.avail_out;
            if (made != 0 && !out_->Write(chunk, made)) return false;
            written_ += made;
        } while (z_.avail_out == 0 || (flush == Z_FINISH && z_.avail_in != 0));
        return out_->ok();
    }

    OutputSink *out_ = nullptr;
    z_stream z_{};
    bool open_ = false;
    uint64_t written_ = 0;
};

// Content bytes gather here and go through the deflater in pieces.
constexpr size_t kContentPiece = 1 << 16;

// An instance writes one document: Begin does not clear the offsets, the page list or the maps of
// hatches and glyphs.
class PdfWriter : public PictureSink {
public:
    PdfWriter(const RenderOptions &options, OutputSink &out) : options_(options), out_(out) {}

    bool Begin(const Picture &picture) override;
    bool Item(const VectorPicture &window, const vswpghost::Item &item, size_t page) override;
    bool Line(uint32_t row, const uint8_t *bytes) override;
    bool End(size_t pages) override;
    // The writer's own message, such as a bad scale, goes before whatever the sink has to report.
    std::string error() const override { return error_.empty() ? out_.error() : error_; }

private:
    // Hands out the next object number, with offset 0 until Object fills it in. A reserved number
    // must get its body before the table is written, or its entry would point at the start of the
    // file.
    uint32_t Reserve() {
        offsets_.push_back(0);
        return static_cast<uint32_t>(offsets_.size() - 1);
    }
    // Starts the body of a reserved object. The offset has to be taken before the "obj" line is
    // put, as the cross-reference entry must point at the object's number.
    void Object(uint32_t n) {
        offsets_[n] = out_.written();
        Put(std::to_string(n) + " 0 obj\n");
    }
    bool Put(const std::string &text) { return out_.Put(text); }
    // Keeps the first reason and drops later ones. It returns false so that a caller can return
    // the call itself.
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    // Page content.
    void OpenPage();
    bool ClosePage();
    bool Flush(bool all);
    void Op(const char *op) {
        content_ += op;
        content_ += '\n';
    }
    void Num(double v) {
        AppendNumber(content_, v);
        content_ += ' ';
    }
    void Path(const std::vector<Segment> &segments);
    void Fill(Rgb c);
    void Stroke(const Attributes &a);
    std::string Pattern(const Brush &brush);
    std::string Glyph(const char *family, bool bold, unsigned long index);

    RenderOptions options_;
    OutputSink &out_;
    Picture frame_;
    double width_ = 0, height_ = 0;  // of a page, in points
    double sx_ = 1, sy_ = 1;         // points per WPG unit
    // Index is object number. Element 0 stands for the free entry that heads a cross-reference
    // table, so real objects start at 1.
    std::vector<uint64_t> offsets_{0};
    uint32_t pagesObject_ = 0, resourcesObject_ = 0, catalogObject_ = 0;
    std::vector<uint32_t> pages_;
    std::string error_;

    size_t openPage_ = 0;  // the picture's page being written, 0 for none
    // Number of the object that holds the length of the stream now open. The length is known only
    // after deflating, so the stream's dictionary refers to this object instead of stating it.
    uint32_t lengthObject_ = 0;
    Deflater deflater_;
    std::string content_;
    // The colours, line width and dash last written to the page's stream, so that Fill and Stroke
    // put out an operator only on a change. They must match what a viewer has in force at that
    // point, or a needed operator is left out.
    bool haveFill_ = false, haveStroke_ = false;
    Rgb fill_, stroke_;
    double lineWidth_ = -1;
    std::string dash_ = "[] 0 d";

    struct PatternDef {
        std::string name;
        uint32_t object;
        uint16_t kind;
        Rgb color;
    };
    // Keyed by hatch kind and packed colour, so each pair used gets one pattern object however
    // many shapes share it.
    std::map<std::pair<uint16_t, uint32_t>, PatternDef> patterns_;

    struct GlyphDef {
        std::string name;
        uint32_t object;
        std::string content;  // the outline, filled
        double box[4];        // its bounding box in layout space
    };
    std::map<std::string, GlyphDef> glyphs_;

    // Bitmaps.
    uint32_t imageObject_ = 0, maskObject_ = 0;
    // Lines received so far. End fills the image up from here and masks the rest.
    uint32_t rows_ = 0;
};

bool PdfWriter::Begin(const Picture &picture) {
    frame_ = picture;
    // Written as !(scale > 0) so that NaN, which fails every comparison, is refused along with
    // zero and negative values.
    if (!(options_.scale > 0) || !std::isfinite(options_.scale)) return Fail("the scale must be a positive number");
    const OutputSize px = PixelSize(frame_, options_.scale);
    // Points are 72 an inch, pixels 96.
    width_ = std::max(px.width * 0.75, 1.0);
    height_ = std::max(px.height * 0.75, 1.0);
    Put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    catalogObject_ = Reserve();
    pagesObject_ = Reserve();
    resourcesObject_ = Reserve();
    if (picture.kind == PictureKind::Vector) {
        const VectorPicture &v = frame_.vector;
        // Points per unit: 600 points over a picture 1200 units wide make 0.5. The bound of 1
        // avoids dividing by zero for a picture without extent.
        sx_ = width_ / std::max(v.width(), 1);
        sy_ = height_ / std::max(v.height(), 1);
        return out_.ok();
    }
    // A bitmap is one image, its lines deflated as they come; lines that never come are masked.
    const BitmapPicture &b = frame_.bitmap;
    const WpgBitmapHeader &h = b.header;
    // The image's dictionary comes before its data, yet names its length and its mask. Both are
    // reserved now and written in End, once the number of lines that came is known.
    imageObject_ = Reserve();
    lengthObject_ = Reserve();
    maskObject_ = Reserve();
    std::string space;
    int bits = 8;
    if (h.bitsPerPixel == 24) {
        space = "/DeviceRGB";
    } else if (h.bitsPerPixel == 1 && !b.paletteSent) {
        space = "/DeviceGray";  // 0 black, 1 white
        bits = 1;
    } else {
        bits = h.bitsPerPixel;
        // The table gets an entry for each value a sample can take, 16 for 4 bits with 15 as the
        // highest index. Where the palette is shorter, a default Rgb fills the gap, so no sample
        // points past the table.
        const size_t entries = size_t{1} << bits;
        std::string table;
        char hex[8];
        for (size_t i = 0; i < entries; ++i) {
            const Rgb c = i < b.palette.size() ? b.palette[i] : Rgb{};
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", c.r, c.g, c.b);
            table += hex;
        }
        space = "[/Indexed /DeviceRGB " + std::to_string(entries - 1) + " <" + table + ">]";
    }
    Object(imageObject_);
    Put("<< /Type /XObject /Subtype /Image /Width " + std::to_string(h.width) + " /Height " +
        std::to_string(h.height) + " /ColorSpace " + space + " /BitsPerComponent " + std::to_string(bits) +
        " /Interpolate false /Mask " + std::to_string(maskObject_) + " 0 R /Filter /FlateDecode /Length " +
        std::to_string(lengthObject_) + " 0 R >>\nstream\n");
    return deflater_.Begin(&out_, kPdfDeflateLevel);
}

bool PdfWriter::Line(uint32_t row, const uint8_t *bytes) {
    (void)row;
    // Lines are stored in the order they come and row is not looked at. They must therefore come
    // from the top without gaps: a skipped line would move the later ones up.
    ++rows_;
    return deflater_.Write(bytes, frame_.bitmap.bytesPerLine);
}

void PdfWriter::OpenPage() {
    const uint32_t contents = Reserve();
    lengthObject_ = Reserve();
    // Until ClosePage runs, the last element of pages_ is the number of the content stream, not of
    // a page.
    pages_.push_back(contents);  // the page object follows its content; see ClosePage
    Object(contents);
    Put("<< /Length " + std::to_string(lengthObject_) + " 0 R /Filter /FlateDecode >>\nstream\n");
    deflater_.Begin(&out_, kPdfDeflateLevel);
    // A new page starts with PDF's default graphics state, so what was remembered from the page
    // before no longer holds. A width of -1 matches no pen and forces the first one out, while "[]
    // 0 d" is already PDF's default.
    haveFill_ = haveStroke_ = false;
    lineWidth_ = -1;
    dash_ = "[] 0 d";
    const WpgVectorHeader &h = frame_.vector.header;
    // WPG units to points: y grows upward in both.
    content_ += "q ";
    // Scales units to points and moves the picture's lower left corner to the origin. With left
    // 100 and sx_ 0.5 the shift is -50, so unit 100 lands at 0.
    Num(sx_), Num(0), Num(0), Num(sy_), Num(-h.left * sx_), Num(-h.bottom * sy_);
    Op("cm");
    Num(h.left), Num(h.bottom), Num(frame_.vector.width()), Num(frame_.vector.height());
    // Clips the drawing to the picture's frame. The operators use the rectangle up, which is why
    // it is written again below for the background.
    Op("re W n");
    Fill(Background(frame_.vector));
    Num(h.left), Num(h.bottom), Num(frame_.vector.width()), Num(frame_.vector.height());
    Op("re f");
}

bool PdfWriter::Flush(bool all) {
    // Gathers small operators until 64 KiB are there, so that the deflater isn't called for each
    // item. With all set, whatever is left goes out.
    if (content_.empty() || (!all && content_.size() < kContentPiece)) return out_.ok();
    const bool ok = deflater_.Write(content_.data(), content_.size());
    content_.clear();
    return ok;
}

bool PdfWriter::ClosePage() {
    // Matches the "q " that OpenPage put at the start of the page.
    Op("Q");
    Flush(true);
    // Finish has to run before "endstream" is put, as it still writes compressed bytes to the
    // sink.
    const uint64_t length = deflater_.Finish();
    Put("\nendstream\nendobj\n");
    Object(lengthObject_);
    Put(std::to_string(length) + "\nendobj\n");
    const uint32_t contents = pages_.back();
    const uint32_t page = Reserve();
    // Replaces the content stream's number with that of the page itself, which is what End lists
    // in /Kids.
    pages_.back() = page;
    Object(page);
    Put("<< /Type /Page /Parent " + std::to_string(pagesObject_) + " 0 R /MediaBox [0 0 " + NumberText(width_) + " " +
        NumberText(height_) + "] /Resources " + std::to_string(resourcesObject_) + " 0 R /Contents " +
        std::to_string(contents) + " 0 R >>\nendobj\n");
    openPage_ = 0;
    return out_.ok();
}

// Writes only the construction of the path. The caller must follow with a painting operator, and
// has to set colours and widths beforehand, since PDF allows no such operators between a path and
// its painting.
void PdfWriter::Path(const std::vector<Segment> &segments) {
    for (const Segment &s : segments) {
        switch (s.kind) {
        case SegmentKind::Move: Num(s.p[0].x), Num(s.p[0].y), Op("m"); break;
        case SegmentKind::Line: Num(s.p[0].x), Num(s.p[0].y), Op("l"); break;
        case SegmentKind::Cubic:
            Num(s.p[0].x), Num(s.p[0].y), Num(s.p[1].x), Num(s.p[1].y), Num(s.p[2].x), Num(s.p[2].y), Op("c");
            break;
        case SegmentKind::Close: Op("h"); break;
        }
    }
}

void PdfWriter::Fill(Rgb c) {
    if (haveFill_ && fill_ == c) return;
    haveFill_ = true;
    fill_ = c;
    // PDF colours run from 0 to 1, so a component of 51 becomes 0.2.
    Num(c.r / 255.0), Num(c.g / 255.0), Num(c.b / 255.0), Op("rg");
}

void PdfWriter::Stroke(const Attributes &a) {
    const Rgb c = ResolveColor(a.pen.color, frame_.vector.palette);
    if (!haveStroke_ || !(stroke_ == c)) {
        haveStroke_ = true;
        stroke_ = c;
        Num(c.r / 255.0), Num(c.g / 255.0), Num(c.b / 255.0), Op("RG");
    }
    // A width of 0 is a hairline: PDF's thinnest line, one device pixel.
    const double width = a.pen.width;
    if (width != lineWidth_) {
        lineWidth_ = width;
        Num(width), Op("w");
    }
    std::string dash = "[";
    // Dash lengths are multiples of the pen's width: 3 and 1 with a width of 10 give 30 and 10. A
    // hairline has width 0, which would make every dash vanish, so a fixed unit takes its place.
    const double unit = a.pen.width != 0 ? a.pen.width : kHairlineDashUnit;
    for (const double d : DashPattern(a.pen.style)) {
        AppendNumber(dash, d * unit);
        dash += ' ';
    }
    if (dash.back() == ' ') dash.pop_back();
    dash += "] 0 d";
    if (dash != dash_) {
        dash_ = dash;
        Op(dash.c_str());
    }
}

std::string PdfWriter::Pattern(const Brush &brush) {
    const Rgb color = ResolveColor(brush.color, frame_.vector.palette);
    // A hatch value above the known range is drawn as the horizontal hatch.
    const uint16_t kind = brush.hatch <= kHatchDiagonalCross ? brush.hatch : kHatchHorizontal;
    // The colour packed into one number, red lowest: r 1, g 2, b 3 give 0x030201.
    const auto key = std::make_pair(kind, uint32_t{color.r} | uint32_t{color.g} << 8 | uint32_t{color.b} << 16);
    auto found = patterns_.find(key);
    if (found == patterns_.end()) {
        // Only the name and number are settled here; End writes the tile. Nothing is removed from
        // the map, so its size gives a name not used before.
        PatternDef def{"/H" + std::to_string(patterns_.size()), Reserve(), kind, color};
        found = patterns_.emplace(key, def).first;
    }
    return found->second.name;
}

std::string PdfWriter::Glyph(const char *family, bool bold, unsigned long index) {
    const std::string key = std::string(family) + (bold ? "/b/" : "/r/") + std::to_string(index);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second.name;
    GlyphDef def{"/G" + std::to_string(glyphs_.size()), Reserve(), {}, {0, 0, 0, 0}};
    const std::vector<Segment> outline = GlyphOutline(family, bold, index);
    // Path and Op write to content_, so the glyph's own string is swapped in for them and the
    // page's content put back after. The swap back must come before returning, as Item appends the
    // returned name to the page.
    std::swap(content_, def.content);
    Path(outline);
    Op("f");
    std::swap(content_, def.content);
    bool first = true;
    for (const Segment &seg : outline)
        for (int i = 0; i < (seg.kind == SegmentKind::Cubic ? 3 : seg.kind == SegmentKind::Close ? 0 : 1); ++i) {
            const PathPoint &p = seg.p[i];
            if (first) {
                def.box[0] = def.box[2] = p.x;
                def.box[1] = def.box[3] = p.y;
                first = false;
            }
            def.box[0] = std::min(def.box[0], p.x), def.box[1] = std::min(def.box[1], p.y);
            def.box[2] = std::max(def.box[2], p.x), def.box[3] = std::max(def.box[3], p.y);
        }
    return glyphs_.emplace(key, std::move(def)).first->second.name;
}

bool PdfWriter::Item(const VectorPicture &window, const vswpghost::Item &item, size_t page) {
    // Page 0 asks for all pages. Items of other pages are passed over as a success, not as an
    // error.
    if (options_.page != 0 && page != options_.page) return true;
    // A change of page number ends the open page and starts the next. The items of a page must
    // come together: a number that returns later would open a second PDF page.
    if (page != openPage_) {
        if (openPage_ != 0 && !ClosePage()) return false;
        OpenPage();
        openPage_ = page;
    }
    const Attributes &a = window.states[item.state];
    if (item.kind == ItemKind::Text) {
        GlyphRun run;
        if (TextGlyphs(window, item, run)) {
            // Each glyph's outline is a form of its own, drawn where the layout puts it.
            Fill(ResolveColor(a.textColor, window.palette));
            content_ += "q ";
            for (const double v : run.matrix) Num(v);
            Op("cm");
            for (const auto &[index, at] : run.glyphs) {
                // Each cm multiplies onto the one before, so every glyph gets its own q and Q;
                // otherwise its position would be added to that of the glyphs before it.
                content_ += "q 1 0 0 1 ";
                Num(at.x), Num(at.y);
                content_ += "cm " + Glyph(run.family, run.bold, index) + " Do Q\n";
            }
            Op("Q");
        }
        return Flush(false);
    }
    const Outline outline = ItemOutline(window, item);
    if (outline.segments.empty()) return true;
    const bool fills = outline.fillable && a.brush.style != kBrushNone;
    const bool strokes = a.pen.style != kPenNone;
    if (fills && a.brush.style == kBrushHatched) {
        // A hatch paints only its lines. In opaque mode the shape is first filled with the
        // background colour, and painting uses up the path, so it is written again for the hatch.
        if (a.mode == kModeOpaque) {
            Fill(Background(window));
            Path(outline.segments);
            Op("f*");
        }
        const std::string name = Pattern(a.brush);
        content_ += "/Pattern cs " + name + " scn\n";
        // The fill colour space is now Pattern, so the next Fill has to write its colour even if
        // it equals the one remembered.
        haveFill_ = false;
        Path(outline.segments);
        Op("f*");
    } else if (fills) {
        Fill(ResolveColor(a.brush.color, window.palette));
        // B* fills and strokes with one copy of the path. A hatched shape doesn't come this way
        // and is stroked separately below.
        if (strokes) {
            Stroke(a);
            Path(outline.segments);
            Op("B*");
            return Flush(false);
        }
        Path(outline.segments);
        Op("f*");
    }
    if (strokes) {
        Stroke(a);
        Path(outline.segments);
        Op("S");
    }
    return Flush(false);
}

bool PdfWriter::End(size_t pages) {
    if (!out_.ok()) return false;
    std::string xobjects;
    if (frame_.kind == PictureKind::Bitmap) {
        if (const std::string missing = MissingPage(options_.page, 1, true); !missing.empty()) return Fail(missing);
        const BitmapPicture &b = frame_.bitmap;
        const uint32_t height = b.header.height;
        const std::vector<uint8_t> blank(b.bytesPerLine, 0);
        // The dictionary has already promised the full height, so missing lines are made up with
        // zeros. With 97 of 100 lines received, three are added, and the mask hides them.
        for (uint32_t row = rows_; row < height; ++row) deflater_.Write(blank.data(), blank.size());
        const uint64_t length = deflater_.Finish();
        Put("\nendstream\nendobj\n");
        Object(lengthObject_);
        Put(std::to_string(length) + "\nendobj\n");
        // The mask: one sample a line, 1 where no line came (masked out).
        std::string mask;
        // Each row of an image starts on a new byte, so a mask one sample wide takes a byte a line
        // and only the top bit counts. The single column is stretched over the image's whole
        // width.
        for (uint32_t row = 0; row < height; ++row) mask.push_back(row < rows_ ? '\0' : '\x80');
        Deflater small;
        const uint32_t maskLength = Reserve();
        Object(maskObject_);
        Put("<< /Type /XObject /Subtype /Image /ImageMask true /Width 1 /Height " + std::to_string(height) +
            " /BitsPerComponent 1 /Filter /FlateDecode /Length " + std::to_string(maskLength) + " 0 R >>\nstream\n");
        small.Begin(&out_, kPdfDeflateLevel);
        small.Write(mask.data(), mask.size());
        const uint64_t maskBytes = small.Finish();
        Put("\nendstream\nendobj\n");
        Object(maskLength);
        Put(std::to_string(maskBytes) + "\nendobj\n");
        // PDF draws an image into a square of side 1, so the matrix is simply the page's width and
        // height.
        const std::string draw = "q " + NumberText(width_) + " 0 0 " + NumberText(height_) + " 0 0 cm /I0 Do Q\n";
        const uint32_t contents = Reserve();
        Object(contents);
        Put("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream\nendobj\n");
        const uint32_t page = Reserve();
        Object(page);
        Put("<< /Type /Page /Parent " + std::to_string(pagesObject_) + " 0 R /MediaBox [0 0 " + NumberText(width_) +
            " " + NumberText(height_) + "] /Resources " + std::to_string(resourcesObject_) + " 0 R /Contents " +
            std::to_string(contents) + " 0 R >>\nendobj\n");
        pages_.push_back(page);
        xobjects = " /I0 " + std::to_string(imageObject_) + " 0 R";
    } else {
        if (const std::string missing = MissingPage(options_.page, pages); !missing.empty()) return Fail(missing);
        if (openPage_ == 0 && pages_.empty()) OpenPage();  // a picture without items: one empty page
        // The last page is still open at this point, as Item closes a page only when the next one
        // begins.
        if (!ClosePage()) return false;
    }

    // The hatches, as tiling patterns over the whole document.
    std::string patterns;
    for (const auto &[key, def] : patterns_) {
        std::string tile;
        char rgb[64];
        // The tile carries its own colour (PaintType 1), which is why Item names the pattern in
        // scn without any colour values.
        std::snprintf(rgb, sizeof rgb, "%.3f %.3f %.3f RG\n", def.color.r / 255.0, def.color.g / 255.0, def.color.b / 255.0);
        tile += rgb;
        AppendNumber(tile, kHatchLineWidth);
        tile += " w\n";
        for (const HatchLine &l : HatchCellLines(def.kind)) {
            for (const double v : {l.from.x, l.from.y}) AppendNumber(tile, v), tile += ' ';
            tile += "m ";
            for (const double v : {l.to.x, l.to.y}) AppendNumber(tile, v), tile += ' ';
            tile += "l\n";
        }
        tile += "S\n";
        const double s = kHatchSpacing;
        // A pattern's matrix starts from the page's own coordinates, not from the cm in force
        // where it is used, so the scale from units to points is repeated here. The offset of
        // height_ ties the tiles to the page's top edge.
        Object(def.object);
        Put("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + NumberText(s) + " " +
            NumberText(s) + "] /XStep " + NumberText(s) + " /YStep " + NumberText(s) + " /Resources << >> /Matrix [" +
            NumberText(sx_) + " 0 0 " + NumberText(sy_) + " 0 " + NumberText(height_) + "] /Length " +
            std::to_string(tile.size()) + " >>\nstream\n" + tile + "endstream\nendobj\n");
        patterns += " " + def.name + " " + std::to_string(def.object) + " 0 R";
    }
    // The glyphs, as forms that take the fill colour in force where they are drawn.
    for (const auto &[key, def] : glyphs_) {
        Object(def.object);
        std::string box;
        for (const double v : def.box) AppendNumber(box, v), box += ' ';
        Put("<< /Type /XObject /Subtype /Form /BBox [" + box + "] /Length " + std::to_string(def.content.size()) +
            " >>\nstream\n" + def.content + "endstream\nendobj\n");
        xobjects += " " + def.name + " " + std::to_string(def.object) + " 0 R";
    }
    if (!xobjects.empty()) xobjects = " /XObject <<" + xobjects + " >>";
    // Written after all pages, when every hatch and glyph in use is known; the pages already refer
    // to it by the number reserved in Begin.
    Object(resourcesObject_);
    Put("<<" + (patterns.empty() ? std::string() : " /Pattern <<" + patterns + " >>") + xobjects + " >>\nendobj\n");
    std::string kids;
    for (const uint32_t page : pages_) kids += std::to_string(page) + " 0 R ";
    Object(pagesObject_);
    Put("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
    Object(catalogObject_);
    Put("<< /Type /Catalog /Pages " + std::to_string(pagesObject_) + " 0 R >>\nendobj\n");
    const uint64_t xref = out_.written();
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t n = 1; n < offsets_.size(); ++n) {
        // An entry must be exactly 20 bytes, as readers find it by multiplying; the blank before
        // the line end makes up the count. The first body follows 15 bytes of header, so in a sink
        // starting at 0 object 4 gets 0000000015.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets_[n]));
        table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " + std::to_string(catalogObject_) +
             " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Put(table);
    return out_.ok();
}

}  // namespace

// The writer keeps a reference to out, so the sink must outlive it.
std::unique_ptr<PictureSink> NewPdfWriter(const RenderOptions &options, OutputSink &out) {
    return std::make_unique<PdfWriter>(options, out);
}

}  // namespace vswpghost
