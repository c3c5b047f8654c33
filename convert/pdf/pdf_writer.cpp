#include "convert/pdf/pdf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/pdf/pdf_file.h"
#include "convert/pdf/strip_deflater.h"
#include "convert/png/zlib_stream.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/pixels/number_text.h"
#include "convert/pixels/pixel_space.h"
#include "convert/pixels/resample.h"
#include "convert/pdf/pdf_shape.h"
#include "convert/pdf/pdf_text.h"

namespace vswpgconv {

namespace {

using vswpgconv::OutputSink;

// Deflates what it is given into a sink, one zlib stream after another (a page's content each).
class Deflater {
public:
    bool Begin(OutputSink *out, int level) {
        out_ = out;
        open_ = stream_.Start(level, 15);
        if (!open_) out_->Fail("out of memory while starting a PDF stream", Status::OutOfMemory);
        written_ = 0;
        return open_;
    }
    bool Write(const void *data, size_t n) { return Pump(data, n, Z_NO_FLUSH); }
    // Ends the stream; the bytes it took in the sink.
    uint64_t Finish() {
        Pump(nullptr, 0, Z_FINISH);
        open_ = false;
        return written_;
    }

private:
    bool Pump(const void *data, size_t n, int flush) {
        if (!open_) return false;
        z_stream &z = stream_.z;
        z.next_in = static_cast<Bytef *>(const_cast<void *>(data));
        z.avail_in = static_cast<uInt>(n);
        unsigned char chunk[1 << 15];
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) {
                out_->Fail("cannot compress the PDF output");
                return false;
            }
            const size_t made = sizeof chunk - z.avail_out;
            if (made != 0 && !out_->Write(chunk, made)) return false;
            written_ += made;
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
        return out_->ok();
    }

    OutputSink *out_ = nullptr;
    DeflateStream stream_;
    bool open_ = false;
    uint64_t written_ = 0;
};

// The content of a large bitmap gathers here and goes through the deflater in pieces.
constexpr size_t kContentPiece = 1 << 16;

// The most bytes a bitmap's inline image may have to go into a strip: a larger one is streamed
// through a deflater of its own, since a strip is compressed whole, and an inline image cannot be
// split between two content streams.
constexpr size_t kLargestStripImage = StripDeflater::kStripBytes * 4;

// A bitmap drawn as an image of the output's own pixels (GridImage) has each repeated this often
// across and down, up to this many pixels of the image; a larger one is the bitmap, scaled.
constexpr uint32_t kGridRepeat = 2;
constexpr uint64_t kLargestGridImage = uint64_t{4} << 20;

class PdfWriter : public PictureSink {
public:
    PdfWriter(const RenderOptions &options, OutputSink &out)
        : options_(options), out_(out), strips_(kPdfContentLevel, options.threads) {}

    bool Begin(const Picture &picture) override;
    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override;
    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const VectorPicture &frame, const PlacedBitmap &bitmap, size_t page) override;
    bool Shape(const VectorPicture &frame, const vswpgconv::Shape &shape, size_t page) override;
    bool End(size_t pages) override;
    Status status() const override { return error_.empty() ? out_.status() : status_; }
    std::string error() const override { return error_.empty() ? out_.error() : error_; }

private:
    uint32_t Reserve() {
        offsets_.push_back(0);
        return static_cast<uint32_t>(offsets_.size() - 1);
    }
    void Object(uint32_t n) {
        offsets_[n] = out_.written();
        Put(std::to_string(n) + " 0 obj\n");
    }
    bool Put(const std::string &text) { return out_.Put(text); }
    bool Fail(std::string why, Status status = Status::OutputFailed) {
        if (!error_.empty()) return false;
        error_ = std::move(why);
        status_ = status;
        return false;
    }

    // A page's content: strips, each a stream of its own deflated by the strip deflater, and a
    // stream of its own for each large bitmap. The objects go out in order of their numbers' first
    // use, each as soon as every one before it is out.
    void OpenPage();
    bool ClosePage();
    bool EndStrip();
    bool Emit(size_t keep);
    void Queue(uint32_t object, std::string text);
    bool BeginStreamed();
    bool EndStreamed();
    bool SkewedBitmap(const PlacedBitmap &placed);
    bool Flush(bool all);
    bool ItemDone();
    void Op(const char *op) {
        content_ += op;
        content_ += '\n';
    }
    void Num(double v) {
        AppendNumber(content_, v);
        content_ += ' ';
    }
    void Factor(double v) {
        AppendFactor(content_, v);
        content_ += ' ';
    }
    void Path(const std::vector<Segment> &segments);
    void Path(const std::vector<vswpgconv::PathPoint> &points, bool closed);
    void MoveOrLine(vswpgconv::PathPoint p, char op);
    void Fill(Rgb c);
    void Stroke(const Attributes &a, int penPixels);
    void Hatch(const Outline &outline, const Attributes &a, const VectorPicture &window);
    std::string Pattern(const Brush &brush);
    std::string Glyph(vswpgconv::Face face, unsigned long index);
    void Text(const VectorPicture &window, const vswpgconv::Item &item);
    bool GridBitmap(const BitmapPicture &b, const PixelBox &box);
    bool GridImage(int64_t x, int64_t y, uint64_t width, uint64_t rows,
                   const std::function<void(uint64_t y, uint8_t *rgb)> &row);
    bool EnterPage(size_t page);

    RenderOptions options_;
    OutputSink &out_;
    Picture frame_;
    double width_ = 0, height_ = 0;  // of a page, in points
    OutputSize px_;                   // of a page, in whole output pixels
    // Points a pixel: 3/4 as at 96 pixels an inch, or what --dpi asks for.
    double Pt() const { return PointsPerPixel(options_.dpi); }
    PixelFrame pixels_;              // the drawing is in output pixels, 3/4 point each
    std::vector<uint64_t> offsets_{0};
    uint32_t pagesObject_ = 0, resourcesObject_ = 0, catalogObject_ = 0;
    std::vector<uint32_t> pages_;
    std::string error_;
    Status status_ = Status::OutputFailed;

    size_t openPage_ = 0;  // the picture's page being written, 0 for none
    std::vector<uint32_t> contents_;  // the open page's content streams
    StripDeflater strips_;
    // Objects waiting for the strips before them: a strip's (empty text) or another whole object.
    struct Pending {
        uint32_t object;
        bool strip;
        std::string text;
    };
    std::deque<Pending> pending_;
    size_t stripsQueued_ = 0;  // of pending_
    std::vector<uint8_t> compressed_;  // of the strip going out
    bool streaming_ = false;           // content_ goes into deflater_: a large bitmap
    uint32_t lengthObject_ = 0;
    Deflater deflater_;
    std::string content_;
    std::vector<vswpgconv::PathPoint> points_;  // a polyline's, kept from item to item
    bool haveFill_ = false, haveStroke_ = false;
    Rgb fill_, stroke_;
    double lineWidth_ = -1;
    std::string dash_ = "[] 0 d";

    struct PatternDef {
        std::string name;
        uint32_t object;
        vswpgconv::HatchKind kind;
        Rgb color;
    };
    std::map<std::pair<uint16_t, uint32_t>, PatternDef> patterns_;

    struct GlyphDef {
        std::string name;
        uint32_t object;
        std::string content;  // the outline, filled
        double box[4];        // its bounding box in layout space
    };
    std::map<std::string, GlyphDef> glyphs_;

    // The fonts of the invisible text over the glyphs (pdf_text.h), an object a face once used.
    std::array<uint32_t, kFaceCount> fonts_{};
    uint32_t toUnicode_ = 0;

    // The shadings of gradient fills go out among the strips; their names are in the resources.
    uint64_t shadingCount_ = 0;
    std::string shadingNames_;
};

bool PdfWriter::Begin(const Picture &picture) {
    frame_ = picture;
    if (!(options_.scale > 0) || !std::isfinite(options_.scale))
        return Fail("the scale must be a positive number", Status::Unsupported);
    // The page is the output's whole pixels at Pt() points each (72 an inch over the pixels an
    // inch): the same pixels as the PNG and the SVG, so that a viewer showing the page at its pixel
    // size draws it without rescaling.
    px_ = WholePixelSize(frame_, options_.scale);
    width_ = px_.width * Pt();
    height_ = px_.height * Pt();
    Put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    catalogObject_ = Reserve();
    pagesObject_ = Reserve();
    resourcesObject_ = Reserve();
    // A bitmap picture is the bitmap writers' (convert/pdf_bitmap.h): this writer draws vector pages.
    if (picture.kind != PictureKind::Vector)
        return Fail("the PDF writer draws vector pictures only", Status::Unsupported);
    pixels_ = FrameOf(frame_.vector, px_.width, px_.height);
    return out_.ok();
}

void PdfWriter::Queue(uint32_t object, std::string text) {
    pending_.push_back({object, false, std::move(text)});
    Emit(SIZE_MAX);
}

// Writes out the objects at the front of the queue whose turn it is, waiting for strips while more
// than keep are in flight.
bool PdfWriter::Emit(size_t keep) {
    while (!pending_.empty()) {
        Pending &p = pending_.front();
        if (p.strip) {
            if (stripsQueued_ <= keep && !strips_.ready()) break;
            if (!strips_.Pop(compressed_)) return Fail(strips_.error(), Status::OutOfMemory);
            --stripsQueued_;
            Object(p.object);
            Put("<< /Length " + std::to_string(compressed_.size()) + " /Filter /FlateDecode >>\nstream\n");
            out_.Write(compressed_.data(), compressed_.size());
            Put("\nendstream\nendobj\n");
        } else {
            Object(p.object);
            Put(p.text + "\nendobj\n");
        }
        pending_.pop_front();
    }
    return out_.ok() && error_.empty();
}

// Ends the strip being formatted (at an operator's end, never inside an inline image) and hands it
// to the strip deflater.
bool PdfWriter::EndStrip() {
    if (content_.empty()) return out_.ok();
    if (strips_.full() && !Emit(stripsQueued_ - 1)) return false;
    const uint32_t object = Reserve();
    contents_.push_back(object);
    if (!strips_.Push(content_)) return Fail(strips_.error(), Status::OutOfMemory);
    pending_.push_back({object, true, {}});
    ++stripsQueued_;
    return Emit(SIZE_MAX);
}

// A large bitmap: a stream of its own, deflated as it is written, after every object before it.
bool PdfWriter::BeginStreamed() {
    if (!EndStrip() || !Emit(0)) return false;
    const uint32_t contents = Reserve();
    lengthObject_ = Reserve();
    contents_.push_back(contents);
    Object(contents);
    Put("<< /Length " + std::to_string(lengthObject_) + " 0 R /Filter /FlateDecode >>\nstream\n");
    streaming_ = true;
    return deflater_.Begin(&out_, kPdfDeflateLevel);
}

bool PdfWriter::EndStreamed() {
    Flush(true);
    streaming_ = false;
    const uint64_t length = deflater_.Finish();
    Put("\nendstream\nendobj\n");
    Object(lengthObject_);
    Put(std::to_string(length) + "\nendobj\n");
    return out_.ok();
}

void PdfWriter::OpenPage() {
    contents_.clear();
    pages_.push_back(0);  // the page object follows its content; see ClosePage
    haveFill_ = haveStroke_ = false;
    lineWidth_ = -1;
    dash_ = "[] 0 d";
    // Output pixels to points: 3/4 point a pixel, y down from the page's top.
    content_ += "q ";
    Num(Pt()), Num(0), Num(0), Num(-Pt()), Num(0), Num(height_);
    Op("cm");
    const double w = px_.width, h = px_.height;
    Num(0), Num(0), Num(w), Num(h);
    Op("re W n");
    if (const std::optional<Rgb> ground = BackdropColour(frame_.vector, options_.background)) {
        Fill(*ground);
        Num(0), Num(0), Num(w), Num(h);
        Op("re f");
    }
}

// Within a large bitmap: the content so far into its stream's deflater, in pieces.
bool PdfWriter::Flush(bool all) {
    if (!streaming_ || content_.empty() || (!all && content_.size() < kContentPiece)) return out_.ok();
    const bool ok = deflater_.Write(content_.data(), content_.size());
    content_.clear();
    return ok;
}

// After an item: a full strip goes to the deflater.
bool PdfWriter::ItemDone() {
    if (content_.size() < StripDeflater::kStripBytes) return out_.ok() && error_.empty();
    return EndStrip();
}

bool PdfWriter::ClosePage() {
    Op("Q");
    if (!EndStrip()) return false;
    std::string contents = std::to_string(contents_.front()) + " 0 R";
    if (contents_.size() > 1) {
        contents = "[";
        for (const uint32_t n : contents_) contents += std::to_string(n) + " 0 R" + (n == contents_.back() ? "]" : " ");
    }
    const uint32_t page = Reserve();
    pages_.back() = page;
    Queue(page, "<< /Type /Page /Parent " + std::to_string(pagesObject_) + " 0 R /MediaBox [0 0 " +
                    NumberText(width_) + " " + NumberText(height_) + "] /Resources " +
                    std::to_string(resourcesObject_) + " 0 R /Contents " + contents + " >>");
    openPage_ = 0;
    return out_.ok() && error_.empty();
}

// A move or a line: its numbers into a buffer and appended at once, where they are short.
void PdfWriter::MoveOrLine(vswpgconv::PathPoint p, char op) {
    if (!(std::fabs(p.x) < kShortNumber && std::fabs(p.y) < kShortNumber)) {
        Num(p.x), Num(p.y);
        content_ += op;
        content_ += '\n';
        return;
    }
    char buf[2 * kShortNumberChars + 4];
    char *at = PutShortNumber(buf, p.x);
    *at++ = ' ';
    at = PutShortNumber(at, p.y);
    *at++ = ' ';
    *at++ = op;
    *at++ = '\n';
    content_.append(buf, at);
}

void PdfWriter::Path(const std::vector<vswpgconv::PathPoint> &points, bool closed) {
    for (size_t i = 0; i < points.size(); ++i) MoveOrLine(points[i], i == 0 ? 'm' : 'l');
    if (closed) Op("h");
}

void PdfWriter::Path(const std::vector<Segment> &segments) {
    for (const Segment &s : segments) {
        switch (s.kind) {
        case SegmentKind::Move: MoveOrLine(s.p[0], 'm'); break;
        case SegmentKind::Line: MoveOrLine(s.p[0], 'l'); break;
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
    Num(c.r / 255.0), Num(c.g / 255.0), Num(c.b / 255.0), Op("rg");
}

void PdfWriter::Stroke(const Attributes &a, int penPixels) {
    const Rgb c = ResolveColor(a.pen.color, frame_.vector.palette);
    if (!haveStroke_ || !(stroke_ == c)) {
        haveStroke_ = true;
        stroke_ = c;
        Num(c.r / 255.0), Num(c.g / 255.0), Num(c.b / 255.0), Op("RG");
    }
    // Whole pixels, a hairline one: a width of 0 would be each viewer's own thinnest line.
    if (penPixels != lineWidth_) {
        lineWidth_ = penPixels;
        Num(penPixels), Op("w");
    }
    const std::vector<double> dashes = DashPixels(a.pen.style, penPixels);
    std::string dash = "[";
    for (const double d : dashes) {
        AppendNumber(dash, d);
        dash += ' ';
    }
    if (dash.back() == ' ') dash.pop_back();
    dash += "] ";
    AppendNumber(dash, DashOffset(dashes, penPixels));
    dash += " d";
    if (dash != dash_) {
        dash_ = dash;
        Op(dash.c_str());
    }
}

std::string PdfWriter::Pattern(const Brush &brush) {
    const Rgb color = ResolveColor(brush.color, frame_.vector.palette);
    const vswpgconv::HatchKind kind = HatchKindOf(brush.hatch);
    const auto key = std::make_pair(static_cast<uint16_t>(kind), uint32_t{color.r} | uint32_t{color.g} << 8 | uint32_t{color.b} << 16);
    auto found = patterns_.find(key);
    if (found == patterns_.end()) {
        PatternDef def{"/H" + std::to_string(patterns_.size()), Reserve(), kind, color};
        found = patterns_.emplace(key, def).first;
    }
    return found->second.name;
}

std::string PdfWriter::Glyph(vswpgconv::Face face, unsigned long index) {
    const std::string key = std::to_string(static_cast<int>(face)) + "/" + std::to_string(index);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second.name;
    GlyphDef def{"/G" + std::to_string(glyphs_.size()), Reserve(), {}, {0, 0, 0, 0}};
    const std::vector<Segment> outline = GlyphOutline(face, index);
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

bool PdfWriter::EnterPage(size_t page) {
    if (options_.page != 0 && page != options_.page) return false;
    if (page != openPage_) {
        if (openPage_ != 0 && !ClosePage()) return false;
        OpenPage();
        openPage_ = page;
    }
    return true;
}

namespace {

// A fill that ends exactly on a pixel edge bleeds into the next pixel in some rasterisers: the
// edges of hatch runs beyond which the pixel is off are pulled in by this much.
constexpr double kPullIn = 0.02;

void AppendRun(std::string &out, const vswpgconv::PixelRun &r) {
    for (const double v : {static_cast<double>(r.x), static_cast<double>(r.y), r.width - (r.openRight ? kPullIn : 0),
                           r.height - (r.openBottom ? kPullIn : 0)}) {
        AppendNumber(out, v);
        out += ' ';
    }
    out += "re\n";
}

}  // namespace

// Horizontal and vertical hatch lines as long bands clipped by the shape: a tiled pattern seams at
// some zooms. Diagonal ones as a tiling pattern of whole pixels.
void PdfWriter::Hatch(const Outline &outline, const Attributes &a, const VectorPicture &window) {
    if (a.mode == kModeOpaque) {
        Fill(Background(window));
        Path(outline.segments);
        Op("f*");
    }
    const vswpgconv::HatchKind kind = HatchKindOf(a.brush.hatch);
    if (kind == vswpgconv::HatchKind::Forward || kind == vswpgconv::HatchKind::Backward ||
        kind == vswpgconv::HatchKind::DiagonalCross) {
        content_ += "/Pattern cs " + Pattern(a.brush) + " scn\n";
        haveFill_ = false;
        Path(outline.segments);
        Op("f*");
        return;
    }
    // The shape's bounding box within the page, in whole pixels.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const Segment &seg : outline.segments)
        for (int i = 0; i < (seg.kind == SegmentKind::Cubic ? 3 : seg.kind == SegmentKind::Close ? 0 : 1); ++i) {
            const PathPoint &p = seg.p[i];
            if (first) x0 = x1 = p.x, y0 = y1 = p.y, first = false;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    const double w = px_.width, h = px_.height;
    auto clampTo = [](double v, double high) { return static_cast<int>(std::clamp(v, 0.0, high)); };
    const int bx0 = clampTo(std::floor(x0), std::ceil(w)), bx1 = clampTo(std::ceil(x1), std::ceil(w));
    const int by0 = clampTo(std::floor(y0), std::ceil(h)), by1 = clampTo(std::ceil(y1), std::ceil(h));
    const std::vector<vswpgconv::PixelRun> bands =
        vswpgconv::HatchBands(BrushTile(a.brush, pixels_), kind, bx0, by0, bx1, by1);
    if (bands.empty()) return;
    Op("q");
    Path(outline.segments);
    Op("W* n");
    Fill(ResolveColor(a.brush.color, window.palette));
    for (const vswpgconv::PixelRun &r : bands) AppendRun(content_, r);
    Op("f");
    Op("Q");
    haveFill_ = false;  // Q brought back the colour before q
}

void PdfWriter::Text(const VectorPicture &window, const vswpgconv::Item &item) {
    TextPlacement text;
    std::vector<unsigned long> glyphs;
    if (!PlaceText(window, item, pixels_, text) || !GlyphIndices(text.face, text.latin1, glyphs)) return;
    // Each glyph's outline is a form of its own, drawn at the origin the PNG draws it at.
    Fill(text.color);
    const double rad = DegreesToRadians(text.angle), c = std::cos(rad), sn = std::sin(rad);
    content_ += "q ";
    Factor(c), Factor(-sn), Factor(sn), Factor(c), Num(text.x), Num(text.y);
    Op("cm");
    const double grow = text.size / kGlyphLayoutSize;
    for (size_t i = 0; i < glyphs.size() && i < text.origins.size(); ++i) {
        content_ += "q ";
        Factor(grow), Num(0), Num(0), Factor(grow), Num(text.origins[i]), Factor(text.baseline);
        content_ += "cm " + Glyph(text.face, glyphs[i]) + " Do Q\n";
    }
    uint32_t &font = fonts_[static_cast<size_t>(text.face)];
    if (font == 0) font = Reserve();
    AppendPdfTextLayer(content_, text, "/F" + std::to_string(static_cast<int>(text.face)));
    Op("Q");
}

bool PdfWriter::Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) {
    if (!EnterPage(page)) return out_.ok();
    const Attributes &a = window.states[item.state];
    if (item.kind == ItemKind::Text) {
        Text(window, item);
        return ItemDone();
    }
    const int pen = PenPixels(a.pen, pixels_);
    const bool hatched = a.brush.style == kBrushHatched;
    // Polylines and polygons straight from their points (a hatch takes the outline): most of a big
    // picture's points are theirs, and they need no outline of a segment a point.
    const bool polyline = !hatched && StraightPolylinePixels(window, item, pixels_, pen, points_);
    Outline outline;
    if (polyline) {
        if (points_.empty()) return true;
        outline.fillable = item.kind == ItemKind::Polygon;
    } else {
        outline = PixelOutline(window, item, pixels_, pen);
        if (outline.segments.empty()) return true;
    }
    auto path = [&] {
        if (polyline)
            Path(points_, item.kind == ItemKind::Polygon);
        else
            Path(outline.segments);
    };
    const bool fills = outline.fillable && a.brush.style != kBrushNone;
    const Outline dashes = a.pen.style != kPenNone ? PenDashOutline(outline, pen, DashPixels(a.pen.style, pen)) : Outline{};
    const bool strokes = a.pen.style != kPenNone && dashes.segments.empty();
    if (fills && hatched) {
        Hatch(outline, a, window);
    } else if (fills) {
        Fill(ResolveColor(a.brush.color, window.palette));
        if (strokes) {
            Stroke(a, pen);
            path();
            Op("B*");
            return ItemDone();
        }
        path();
        Op("f*");
    }
    if (strokes) {
        Stroke(a, pen);
        path();
        Op("S");
    }
    if (!dashes.segments.empty()) {
        Fill(ResolveColor(a.pen.color, window.palette));
        Path(dashes.segments);
        Op("f");
    }
    return ItemDone();
}

// A bitmap of the picture as an inline image of the rows that arrived, in the box snapped to whole
// pixels, unsmoothed: its bytes go into the page's content stream, deflated with it, so that the
// page is still written as it is read. Up to kLargestGridImage, the image is the box's visible
// pixels as the PNG has them (GridImage); beyond, the bitmap itself, scaled by the viewer.
bool PdfWriter::Bitmap(const VectorPicture &, const PlacedBitmap &placed, size_t page) {
    if (!EnterPage(page)) return out_.ok();
    if (placed.skewed) return SkewedBitmap(placed);
    const BitmapPicture &b = *placed.bitmap;
    const uint32_t rows = std::min<uint32_t>(b.linesReceived, b.header.height);
    if (rows == 0 || b.header.width == 0) return true;
    const PathPoint p0 = pixels_.Map({placed.left, placed.top}), p1 = pixels_.Map({placed.right, placed.bottom});
    const PixelBox box = SnapBox(p0.x, p0.y, p1.x, p1.y, px_.width, px_.height);
    if (box.empty()) return true;
    if (box.visiblePixels() * kGridRepeat * kGridRepeat <= kLargestGridImage) return GridBitmap(b, box);
    const double w = static_cast<double>(box.x1 - box.x0);
    const double h = static_cast<double>(box.y1 - box.y0) * rows / b.header.height;
    const bool streamed = size_t{b.header.width} * 3 * rows > kLargestStripImage;
    if (streamed && !BeginStreamed()) return false;
    content_ += "q ";
    Num(w), Num(0), Num(0), Num(-h), Num(static_cast<double>(box.x0)), Num(static_cast<double>(box.y0) + h);
    Op("cm");
    content_ += "BI /W " + std::to_string(b.header.width) + " /H " + std::to_string(rows) +
                " /CS /RGB /BPC 8 /I false ID ";
    std::vector<uint8_t> rgb(size_t{b.header.width} * 3);
    for (uint32_t y = 0; y < rows; ++y) {
        std::fill(rgb.begin(), rgb.end(), 0);
        BitmapRow(b, y, rgb.data());
        content_.append(reinterpret_cast<const char *>(rgb.data()), rgb.size());
        if (!Flush(false)) return false;
    }
    Op("\nEI Q");
    return streamed ? EndStreamed() : ItemDone();
}

// The visible part of an upright bitmap's box, resampled as the PNG has it, down to the last row
// whose line arrived.
bool PdfWriter::GridBitmap(const BitmapPicture &b, const PixelBox &box) {
    uint64_t rows = 0;
    for (int64_t y = box.vy0; y < box.vy1; ++y) {
        const uint64_t j = static_cast<uint64_t>(y - box.y0);
        const uint64_t src = NearestSource(j, b.header.height, static_cast<uint64_t>(box.y1 - box.y0));
        if ((kFirstLineIsTop ? src : b.header.height - 1 - src) >= b.linesReceived) break;
        ++rows;
    }
    if (rows == 0) return true;
    const uint64_t width = static_cast<uint64_t>(box.vx1 - box.vx0);
    const bool streamed = width * rows * kGridRepeat * kGridRepeat * 3 > kLargestStripImage;
    if (streamed && !BeginStreamed()) return false;
    content_ += "q ";
    std::vector<uint8_t> scratch;
    if (!GridImage(box.vx0, box.vy0, width, rows, [&](uint64_t y, uint8_t *rgb) {
            ResampledRow(b, box, static_cast<int64_t>(y), rgb, scratch);
        }))
        return false;
    Op("Q");
    return streamed ? EndStreamed() : ItemDone();
}

// An image of width x rows output pixels at (x, y), row(y, rgb) giving row y, each pixel repeated
// kGridRepeat times across and down: the image is drawn at 1/kGridRepeat of its size, which
// poppler reduces by averaging the equal pixels of each output pixel's square, where it would smooth
// an image of the pixels themselves drawn 1:1. Any viewer draws its pixels as whole squares.
bool PdfWriter::GridImage(int64_t x, int64_t y, uint64_t width, uint64_t rows,
                          const std::function<void(uint64_t y, uint8_t *rgb)> &row) {
    // Pulled in at the right and the bottom as a hatch's runs are: poppler covers the pixel an
    // image's far edge falls on, which on a pixel edge would be one more than the box.
    const double w = static_cast<double>(width) - kPullIn, h = static_cast<double>(rows) - kPullIn;
    Num(w), Num(0), Num(0), Num(-h), Num(static_cast<double>(x)), Num(static_cast<double>(y) + h);
    Op("cm");
    content_ += "BI /W " + std::to_string(width * kGridRepeat) + " /H " + std::to_string(rows * kGridRepeat) +
                " /CS /RGB /BPC 8 /I false ID ";
    std::vector<uint8_t> rgb(width * 3), repeated(width * 3 * kGridRepeat);
    for (uint64_t j = 0; j < rows; ++j) {
        std::fill(rgb.begin(), rgb.end(), 0);
        row(j, rgb.data());
        uint8_t *to = repeated.data();
        for (uint64_t i = 0; i < width; ++i)
            for (uint32_t k = 0; k < kGridRepeat; ++k, to += 3) std::copy_n(rgb.data() + 3 * i, 3, to);
        for (uint32_t k = 0; k < kGridRepeat; ++k) {
            content_.append(reinterpret_cast<const char *>(repeated.data()), repeated.size());
            if (!Flush(false)) return false;
        }
    }
    Op("\nEI");
    return true;
}

bool PdfWriter::Shape(const VectorPicture &, const vswpgconv::Shape &shape, size_t page) {
    if (!EnterPage(page)) return out_.ok();
    const PixelShape pixels = ShapePixels(shape, pixels_);
    if (pixels.outline.segments.empty()) return out_.ok();
    std::string name;
    if (pixels.fill.kind == PaintKind::Linear || pixels.fill.kind == PaintKind::Radial) {
        name = "/Sh" + std::to_string(shadingCount_++);
        const uint32_t object = Reserve();
        shadingNames_ += " " + name + " " + std::to_string(object) + " 0 R";
        Queue(object, PdfShading(pixels.fill));
    }
    AppendPdfShape(content_, pixels, name);
    return ItemDone();
}

// A turned, mirrored or sheared bitmap, clipped to the runs of whole pixels that show the grid in
// the PNG (pixel_space.h), their right and bottom edges pulled in as a hatch's are. Up to
// kLargestGridImage, the visible box resampled as the PNG has it (GridImage); beyond, the bitmap
// itself under the parallelogram's matrix, scaled by the viewer. A box of more than
// kLargestSkewedBox pixels goes unclipped.
bool PdfWriter::SkewedBitmap(const PlacedBitmap &placed) {
    const BitmapPicture &b = *placed.bitmap;
    const SkewedPixels skew = SkewPixels(placed, pixels_, px_.width, px_.height);
    if (skew.empty()) return out_.ok();
    const PixelSpan rows = SkewedRows(skew);
    if (rows.x0 >= rows.x1) return out_.ok();
    const uint64_t width = static_cast<uint64_t>(skew.box.vx1 - skew.box.vx0);
    const uint64_t height = static_cast<uint64_t>(rows.x1 - rows.x0);
    const bool clipped = width * height <= kLargestSkewedBox;
    const bool grid = width * height * kGridRepeat * kGridRepeat <= kLargestGridImage;
    // The clip's runs count too: at most one a row of pixels, some 30 bytes each.
    const uint64_t bytes = (grid ? width * height * kGridRepeat * kGridRepeat * 3 : uint64_t{b.header.width} * 3 * skew.rows) +
                           (clipped ? height * 32 : 0);
    const bool streamed = bytes > kLargestStripImage;
    if (streamed && !BeginStreamed()) return false;
    content_ += "q\n";
    if (clipped) {
        ForEachSkewedRun(skew, rows.x0, rows.x1, [this](const SkewedRun &r) {
            Num(static_cast<double>(r.x0)), Num(static_cast<double>(r.y0));
            Num(static_cast<double>(r.x1 - r.x0) - kPullIn), Num(static_cast<double>(r.y1 - r.y0) - kPullIn);
            Op("re");
            Flush(false);
        });
        Op("W n");
    }
    if (grid) {
        if (!GridImage(skew.box.vx0, rows.x0, width, height,
                       [&](uint64_t y, uint8_t *rgb) { SkewedRow(b, skew, rows.x0 + static_cast<int64_t>(y), rgb); }))
            return false;
        Op("Q");
        return streamed ? EndStreamed() : ItemDone();
    }
    // The image's unit square: its first row at the top, from the grid's first corner along the
    // first row, and down over the rows that arrived.
    const double part = static_cast<double>(skew.rows) / b.header.height;
    const PathPoint down = {skew.down.x * part, skew.down.y * part};
    for (const double v : {skew.across.x, skew.across.y, -down.x, -down.y, skew.corner.x + down.x, skew.corner.y + down.y})
        Factor(v);
    Op("cm");
    content_ += "BI /W " + std::to_string(b.header.width) + " /H " + std::to_string(skew.rows) +
                " /CS /RGB /BPC 8 /I false ID ";
    std::vector<uint8_t> rgb(size_t{b.header.width} * 3);
    for (uint32_t y = 0; y < skew.rows; ++y) {
        std::fill(rgb.begin(), rgb.end(), 0);
        BitmapRow(b, y, rgb.data());
        content_.append(reinterpret_cast<const char *>(rgb.data()), rgb.size());
        if (!Flush(false)) return false;
    }
    Op("\nEI Q");
    return streamed ? EndStreamed() : ItemDone();
}

bool PdfWriter::End(size_t pages) {
    if (!out_.ok()) return false;
    std::string xobjects;
    if (const std::string missing = MissingPage(options_.page, pages); !missing.empty())
        return Fail(missing, Status::NoSuchPage);
    if (openPage_ == 0 && pages_.empty()) OpenPage();  // a picture without items: one empty page
    if (!ClosePage() || !Emit(0)) return false;


    // The diagonal hatches, as tiling patterns of whole pixels over the whole document, their
    // origin at the frame's top-left corner.
    std::string patterns;
    for (const auto &[key, def] : patterns_) {
        Brush brush;
        brush.hatch = static_cast<uint16_t>(def.kind);
        const vswpgconv::HatchTile tile = BrushTile(brush, pixels_);
        std::string body;
        for (const double v : {def.color.r / 255.0, def.color.g / 255.0, def.color.b / 255.0}) AppendNumber(body, v), body += ' ';
        body += "rg\n";
        for (const vswpgconv::PixelRun &r : tile.runs) AppendRun(body, r);
        body += "f\n";
        const std::string n = std::to_string(tile.size);
        Object(def.object);
        Put("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + n + " " + n + "] /XStep " + n +
            " /YStep " + n + " /Resources << >> /Matrix [" + NumberText(Pt()) + " 0 0 " + NumberText(-Pt()) + " 0 " + NumberText(height_) + "] /Length " +
            std::to_string(body.size()) + " >>\nstream\n" + body + "endstream\nendobj\n");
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
    std::string fonts;
    for (size_t face = 0; face < fonts_.size(); ++face) {
        if (fonts_[face] == 0) continue;
        if (toUnicode_ == 0) {
            toUnicode_ = Reserve();
            Object(toUnicode_);
            Put(PdfToUnicodeStream() + "\nendobj\n");
        }
        Object(fonts_[face]);
        Put(PdfFontDictionary(static_cast<Face>(face), toUnicode_) + "\nendobj\n");
        fonts += " /F" + std::to_string(face) + " " + std::to_string(fonts_[face]) + " 0 R";
    }
    if (!fonts.empty()) xobjects += " /Font <<" + fonts + " >>";
    Object(resourcesObject_);
    const std::string shadings = shadingNames_.empty() ? std::string() : " /Shading <<" + shadingNames_ + " >>";
    Put("<<" + (patterns.empty() ? std::string() : " /Pattern <<" + patterns + " >>") + xobjects + shadings +
        " >>\nendobj\n");
    std::string kids;
    for (const uint32_t page : pages_) kids += std::to_string(page) + " 0 R ";
    Object(pagesObject_);
    Put("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
    Object(catalogObject_);
    Put("<< /Type /Catalog /Pages " + std::to_string(pagesObject_) + " 0 R >>\nendobj\n");
    Put(PdfFileEnd(offsets_, catalogObject_, out_.written()));
    return out_.ok();
}

}  // namespace

std::unique_ptr<PictureSink> NewPdfWriter(const RenderOptions &options, OutputSink &out) {
    return std::make_unique<PdfWriter>(options, out);
}

}  // namespace vswpgconv
