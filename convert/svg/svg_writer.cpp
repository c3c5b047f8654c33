#include "convert/svg/svg_writer.h"

#include "convert/pixels/glyph_outline.h"
#include "convert/pixels/number_text.h"
#include "convert/pixels/pixel_space.h"
#include "convert/pixels/resample.h"
#include "convert/sink/base64_sink.h"
#include "convert/sink/output_sink.h"
#include "convert/svg/stored_png.h"
#include "convert/svg/svg_path_data.h"
#include "convert/svg/svg_shape.h"
#include "convert/svg/svg_stroke_width.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <streambuf>
#include <vector>

namespace vswpgconv {

namespace {

// ---- numbers and colours ----

std::string Num(double v) { return NumberText(v); }

std::string Hex(Rgb c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s = "#";
    for (const uint8_t v : {c.r, c.g, c.b}) {
        s.push_back(kDigits[v >> 4]);
        s.push_back(kDigits[v & 15]);
    }
    return s;
}

// A PNG in base64 into out, as encode writes it into the stream it is given: why it failed, or
// nothing.
std::string Base64Png(std::ostream &out, const std::function<std::string(std::ostream &png)> &encode) {
    OstreamSink target(out, "cannot write the SVG output");
    Base64Sink base64(target);
    SinkStreamBuf buf(base64);
    std::ostream png(&buf);
    const std::string error = encode(png);
    if (!error.empty()) return error;
    png.flush();
    base64.Finish();
    return {};
}

// ---- the vector document ----

std::string StoredPng(std::ostream &out, uint32_t width, uint32_t height, const RowRgb &rowRgb) {
    WritePngRgb(out, width, height, rowRgb);
    return {};
}

// The user units are output pixels (convert/pixel_space.h): a browser caps font sizes at some
// thousands of user units, which text in WPG units would pass, and pixel units let every
// coordinate, pen and glyph origin fall where the PNG has it.
class VectorWriter {
public:
    VectorWriter(const VectorPicture &frame, std::ostream &out, const EncodePng &encode)
        : p_(&frame), out_(out), encode_(encode) {}

    // What Begin lays behind the drawing; nullopt: nothing.
    void SetBackdrop(std::optional<Rgb> colour) { backdrop_ = colour; }
    // The document's head and the frame's background; then items; then the end.
    void Begin(OutputSize size);
    // window: the frame, the palette and the item's own attributes, points and text.
    void Item(const VectorPicture &window, const vswpgconv::Item &item) {
        p_ = &window;
        Item(item);
    }
    void Bitmap(const PlacedBitmap &placed);
    void Shape(const vswpgconv::Shape &shape) {
        element_.clear();
        AppendSvgShape(element_, ShapePixels(shape, frame_), gradients_);
        out_.write(element_.data(), static_cast<std::streamsize>(element_.size()));
    }
    void End() { out_ << "</svg>\n"; }
    // Why a bitmap could not be encoded; empty while all could.
    const std::string &error() const { return error_; }

private:
    void Item(const vswpgconv::Item &item);
    void Text(const vswpgconv::Item &item);
    void TextOutlines(const TextPlacement &text);
    void AppendFill(std::string &out, const Attributes &a);
    void AppendStroke(std::string &out, const Attributes &a, int penPixels) const;
    std::string Pattern(const Brush &brush, bool opaque);

    const VectorPicture *p_;
    std::ostream &out_;
    const EncodePng &encode_;
    OutputSize size_;
    PixelFrame frame_;
    std::set<std::string> patterns_;
    std::string element_;  // the element being written, kept from item to item for its capacity
    std::vector<PathPoint> points_;  // a polyline's, likewise
    uint64_t gradients_ = 0, clips_ = 0;  // named so far
    std::string error_;
    std::optional<Rgb> backdrop_;
};

void VectorWriter::Begin(OutputSize size) {
    size_ = size;
    frame_ = FrameOf(*p_, size.width, size.height);
    const std::string w = Num(size.width), h = Num(size.height);
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
         // Joins are mitred up to ten times the pen's width, as in the PNG and the PDF (SVG's own
         // default is four).
         << "width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << ' ' << h
         << "\" stroke-miterlimit=\"" << Num(kMiterLimit) << "\">\n";
    if (backdrop_)
        out_ << "<rect x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h << "\" fill=\"" << Hex(*backdrop_)
             << "\"/>\n";
}

std::string VectorWriter::Pattern(const Brush &brush, bool opaque) {
    const Rgb color = ResolveColor(brush.color, p_->palette);
    const Rgb background = Background(*p_);
    const vswpgconv::HatchKind kind = HatchKindOf(brush.hatch);
    std::string id = "hatch" + std::to_string(static_cast<int>(kind)) + "-" + Hex(color).substr(1);
    if (opaque) id += "-on-" + Hex(background).substr(1);
    if (patterns_.insert(id).second) {
        // Whole pixels from the user space's origin, the frame's top-left corner, as the PNG has
        // them: renderers differ in how they draw thin lines, but not in how they fill pixels.
        const vswpgconv::HatchTile tile = BrushTile(brush, frame_);
        const std::string n = std::to_string(tile.size);
        std::string d;
        for (const vswpgconv::PixelRun &r : tile.runs)
            d += "M" + std::to_string(r.x) + " " + std::to_string(r.y) + "h" + std::to_string(r.width) + "v" +
                 std::to_string(r.height) + "h-" + std::to_string(r.width) + "z";
        out_ << "<defs><pattern id=\"" << id << "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"" << n
             << "\" height=\"" << n << "\">";
        if (opaque) out_ << "<rect width=\"" << n << "\" height=\"" << n << "\" fill=\"" << Hex(background) << "\"/>";
        out_ << "<path fill=\"" << Hex(color) << "\" d=\"" << d << "\"/></pattern></defs>\n";
    }
    return id;
}

void VectorWriter::AppendFill(std::string &out, const Attributes &a) {
    switch (a.brush.style) {
    case kBrushNone: out += " fill=\"none\""; return;
    case kBrushHatched:
        out += " fill=\"url(#" + Pattern(a.brush, a.mode == kModeOpaque) + ")\" fill-rule=\"evenodd\"";
        return;
    default:
        out += " fill=\"";
        out += Hex(ResolveColor(a.brush.color, p_->palette));
        out += "\" fill-rule=\"evenodd\"";
        return;
    }
}

void VectorWriter::AppendStroke(std::string &out, const Attributes &a, int penPixels) const {
    if (a.pen.style == kPenNone) {
        out += " stroke=\"none\"";
        return;
    }
    out += " stroke=\"";
    out += Hex(ResolveColor(a.pen.color, p_->palette));
    out += "\" stroke-width=\"";
    AppendNumber(out, SvgStrokeWidth(penPixels));
    out += '"';
    const std::vector<double> dashes = DashPixels(a.pen.style, penPixels);
    if (!dashes.empty()) {
        out += " stroke-dasharray=\"";
        for (size_t i = 0; i < dashes.size(); ++i) {
            if (i) out += ' ';
            AppendNumber(out, dashes[i]);
        }
        out += '"';
        if (const double offset = DashOffset(dashes, penPixels); offset != 0) {
            out += " stroke-dashoffset=\"";
            AppendNumber(out, offset);
            out += '"';
        }
    }
}

void VectorWriter::Item(const vswpgconv::Item &item) {
    const Attributes &a = p_->states[item.state];
    if (item.kind == ItemKind::Text) return Text(item);
    const int pen = PenPixels(a.pen, frame_);
    bool snapped = false;
    // Polylines and polygons straight from their points: most of a big picture's points are
    // theirs, and they need no outline of a segment a point.
    const bool polyline = StraightPolylinePixels(*p_, item, frame_, pen, points_);
    Outline outline;
    if (polyline) {
        if (points_.empty()) return;
        outline.fillable = item.kind == ItemKind::Polygon;
        snapped = true;
    } else {
        outline = PixelOutline(*p_, item, frame_, pen, &snapped);
        if (outline.segments.empty()) return;
    }
    const std::vector<Segment> &s = outline.segments;
    const bool rotated = Turns(a.rotation);
    std::string &e = element_;
    e.clear();
    // The paint first: a hatch pattern goes out before the element that uses it.
    std::string paint;
    if (outline.fillable)
        AppendFill(paint, a);
    else
        paint = " fill=\"none\"";
    // A dashed pen wide enough to be drawn as its filled dashes: after the element, which keeps its fill.
    const Outline dashes = a.pen.style != kPenNone ? PenDashOutline(outline, pen, DashPixels(a.pen.style, pen)) : Outline{};
    if (dashes.segments.empty())
        AppendStroke(paint, a, pen);
    else
        paint += " stroke=\"none\"";
    auto number = [&e](const char *name, double v) {
        e += name;
        AppendNumber(e, v);
        e += '"';
    };
    // The element of the item's kind where its outline allows, a path otherwise: polylines and
    // polygons (whose relative path data is half as long as their points), arcs, chords, pies,
    // curves, rotated shapes and boxes without area.
    const double w = s.size() > 2 ? std::fabs(s[2].p[0].x - s[0].p[0].x) : 0;
    const double h = s.size() > 2 ? std::fabs(s[2].p[0].y - s[0].p[0].y) : 0;
    const bool degenerate = item.x1 == item.x2 || item.y1 == item.y2;
    if (item.kind == ItemKind::Line) {
        e += "<line";
        number(" x1=\"", s[0].p[0].x), number(" y1=\"", s[0].p[0].y);
        number(" x2=\"", s[1].p[0].x), number(" y2=\"", s[1].p[0].y);
    } else if (item.kind == ItemKind::Rectangle && snapped && w != 0 && h != 0) {
        e += "<rect";
        number(" x=\"", std::min(s[0].p[0].x, s[2].p[0].x)), number(" y=\"", std::min(s[0].p[0].y, s[2].p[0].y));
        number(" width=\"", w), number(" height=\"", h);
    } else if (item.kind == ItemKind::Ellipse && !rotated && !degenerate) {
        const PathPoint c = frame_.Map({(item.x1 + item.x2) / 2.0, (item.y1 + item.y2) / 2.0});
        e += "<ellipse";
        number(" cx=\"", c.x), number(" cy=\"", c.y);
        number(" rx=\"", std::abs(item.x2 - item.x1) / 2.0 * frame_.kx);
        number(" ry=\"", std::abs(item.y2 - item.y1) / 2.0 * frame_.ky);
    } else {
        e += "<path d=\"";
        if (polyline)
            AppendPolylineData(e, points_, item.kind == ItemKind::Polygon);
        else
            AppendPathData(e, outline.segments);
        e += '"';
    }
    // A line has no fill to speak of: only its stroke.
    if (item.kind == ItemKind::Line)
        e.append(paint, std::string_view(" fill=\"none\"").size(), std::string::npos);
    else
        e += paint;
    e += "/>\n";
    if (!dashes.segments.empty()) {
        if (item.kind == ItemKind::Line || !outline.fillable || a.brush.style == kBrushNone) e.clear();
        e += "<path d=\"";
        AppendPathData(e, dashes.segments);
        e += "\" fill=\"";
        e += Hex(ResolveColor(a.pen.color, p_->palette));
        e += "\"/>\n";
    }
    out_.write(e.data(), static_cast<std::streamsize>(e.size()));
}

void VectorWriter::Text(const vswpgconv::Item &item) {
    TextPlacement text;
    if (!PlaceText(*p_, item, frame_, text)) return;
    if (text.size > kLargestGlyph && CairoAvailable()) return TextOutlines(text);
    // Each character at its own origin: renderers kern and round their own advances otherwise.
    // librsvg takes only the first number of a list of x, so a character that draws starts a
    // chunk of its own, the text's first in the text element itself and every later one in a
    // tspan; a space draws nothing and goes with the character before it, as in the document of
    // a big picture every element counts (librsvg opens at most a million).
    std::string &e = element_;
    e.clear();
    e += "<text transform=\"translate(";
    AppendNumber(e, text.x);
    e += ' ';
    AppendNumber(e, text.y);
    e += ')';
    if (std::fmod(text.angle, 360) != 0) {
        e += " rotate(";
        AppendNumber(e, -text.angle);
        e += ')';
    }
    e += "\" x=\"";
    AppendNumber(e, text.origins.empty() ? 0 : text.origins[0]);
    e += "\" y=\"";
    AppendNumber(e, text.baseline);
    e += "\" font-family=\"" + vswpgconv::SvgFontFamily(text.face) + "\" font-size=\"";
    AppendNumber(e, text.size);
    e += std::string("\" font-weight=\"") + (vswpgconv::IsBold(text.face) ? "bold" : "normal") + "\" fill=\"" +
         Hex(text.color) + "\" text-rendering=\"geometricPrecision\" xml:space=\"preserve\">";
    bool inSpan = false;
    for (size_t i = 0; i < text.latin1.size() && i < text.origins.size(); ++i) {
        const auto ch = static_cast<uint8_t>(text.latin1[i]);
        if (i != 0 && ch != ' ') {
            if (inSpan) e += "</tspan>";
            e += "<tspan x=\"";
            AppendNumber(e, text.origins[i]);
            e += "\">";
            inSpan = true;
        }
        e += XmlEscape(Latin1Utf8(ch));
    }
    if (inSpan) e += "</tspan>";
    e += "</text>\n";
    out_.write(e.data(), static_cast<std::streamsize>(e.size()));
}

// Text too large for renderers to draw as glyphs: the glyphs' outlines, in one path.
void VectorWriter::TextOutlines(const TextPlacement &text) {
    std::vector<unsigned long> glyphs;
    if (!GlyphIndices(text.face, text.latin1, glyphs)) return;
    const double rad = DegreesToRadians(text.angle), c = std::cos(rad), sn = std::sin(rad);
    const double grow = text.size / kGlyphLayoutSize;
    std::string &d = element_;
    d.clear();
    for (size_t i = 0; i < glyphs.size() && i < text.origins.size(); ++i) {
        Outline glyph;
        glyph.segments = GlyphOutline(text.face, glyphs[i]);
        for (Segment &seg : glyph.segments)
            for (PathPoint &p : seg.p) {
                const double u = text.origins[i] + p.x * grow, v = text.baseline + p.y * grow;
                p = {text.x + u * c + v * sn, text.y - u * sn + v * c};
            }
        AppendPathData(d, glyph.segments);
    }
    if (d.empty()) return;
    out_ << "<path fill=\"" << Hex(text.color) << "\" d=\"" << d << "\"/>\n";
}

// The bitmap resampled to the whole pixels of its box, and embedded 1:1: renderers smooth an image
// they scale, some whatever image-rendering says.
std::string WriteImage(std::ostream &out, const EncodePng &encode, const BitmapPicture &b, const PixelBox &box) {
    if (box.empty() || b.linesReceived == 0) return {};
    const uint64_t width = static_cast<uint64_t>(box.vx1 - box.vx0);
    // The rows of the box whose source row arrived: those at the top, as the lines fill it from there.
    uint64_t rows = 0;
    for (int64_t y = box.vy0; y < box.vy1; ++y) {
        const uint64_t j = static_cast<uint64_t>(y - box.y0);
        const uint64_t src = NearestSource(j, b.header.height, static_cast<uint64_t>(box.y1 - box.y0));
        const uint64_t stored = kFirstLineIsTop ? src : b.header.height - 1 - src;
        if (stored >= b.linesReceived) break;
        ++rows;
    }
    if (rows == 0) return {};
    out << "<image x=\"" << box.vx0 << "\" y=\"" << box.vy0 << "\" width=\"" << width << "\" height=\"" << rows
        << "\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" style=\"image-rendering:pixelated\" "
        << "xlink:href=\"data:image/png;base64,";
    {
        std::vector<uint8_t> scratch;
        const std::string error = Base64Png(out, [&](std::ostream &png) {
            return encode(png, static_cast<uint32_t>(width), static_cast<uint32_t>(rows),
                          [&](uint32_t y, uint8_t *rgb) { ResampledRow(b, box, y, rgb, scratch); });
        });
        if (!error.empty()) return error;
    }
    out << "\"/>\n";
    return {};
}

// Beyond as many pixels as a PNG may have, a resampled image would outgrow what it shows: the bitmap
// is embedded as it is and scaled by the renderer instead.
constexpr uint64_t kMaxResampledPixels = kMaxPixels;

std::string WriteScaledImage(std::ostream &out, const EncodePng &encode, const BitmapPicture &b, double x, double y,
                             double width, double height) {
    const uint32_t rows = std::min<uint32_t>(b.linesReceived, b.header.height);
    if (rows == 0) return {};
    out << "<image x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(width) << "\" height=\""
        << Num(height * rows / b.header.height)
        << "\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" style=\"image-rendering:pixelated\" "
        << "xlink:href=\"data:image/png;base64,";
    {
        const std::string error = Base64Png(out, [&](std::ostream &png) {
            return encode(png, b.header.width, rows, [&](uint32_t row, uint8_t *rgb) { BitmapRow(b, row, rgb); });
        });
        if (!error.empty()) return error;
    }
    out << "\"/>\n";
    return {};
}

std::string DrawBitmap(std::ostream &out, const EncodePng &encode, const BitmapPicture &b, double x0, double y0,
                       double x1, double y1, OutputSize size) {
    const PixelBox box = SnapBox(x0, y0, x1, y1, size.width, size.height);
    if (box.visiblePixels() <= kMaxResampledPixels) return WriteImage(out, encode, b, box);
    return WriteScaledImage(out, encode, b, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0),
                            std::fabs(y1 - y0));
}

// A turned, mirrored or sheared bitmap: its box resampled as the PNG has it (pixel_space.h), clipped
// to the runs of pixels that show the grid, each run's edges on pixel edges. Beyond
// kLargestSkewedBox pixels the bitmap itself under the parallelogram's matrix, scaled by the renderer.
std::string DrawSkewed(std::ostream &out, const EncodePng &encode, const BitmapPicture &b, const SkewedPixels &skew,
                       uint64_t &clips) {
    if (skew.empty()) return {};
    const PixelSpan rows = SkewedRows(skew);
    if (rows.x0 >= rows.x1) return {};
    const uint64_t width = static_cast<uint64_t>(skew.box.vx1 - skew.box.vx0);
    const uint64_t height = static_cast<uint64_t>(rows.x1 - rows.x0);
    if (width * height > kLargestSkewedBox) {
        const double w = b.header.width, h = b.header.height;
        out << "<image x=\"0\" y=\"0\" width=\"" << b.header.width << "\" height=\"" << skew.rows
            << "\" transform=\"matrix(";
        std::string m;
        const double factors[] = {skew.across.x / w, skew.across.y / w, skew.down.x / h, skew.down.y / h, skew.corner.x, skew.corner.y};
        for (size_t i = 0; i < 6; ++i) {
            if (i != 0) m += ' ';
            AppendFactor(m, factors[i]);
        }
        out << m << ")\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" style=\"image-rendering:pixelated\" "
            << "xlink:href=\"data:image/png;base64,";
        const std::string error = Base64Png(out, [&](std::ostream &png) {
            return encode(png, b.header.width, skew.rows, [&](uint32_t row, uint8_t *rgb) { BitmapRow(b, row, rgb); });
        });
        if (!error.empty()) return error;
        out << "\"/>\n";
        return {};
    }
    const std::string id = "clip" + std::to_string(++clips);
    out << "<defs><clipPath id=\"" << id << "\"><path d=\"";
    ForEachSkewedRun(skew, rows.x0, rows.x1, [&out](const SkewedRun &r) {
        out << 'M' << r.x0 << ' ' << r.y0 << 'h' << r.x1 - r.x0 << 'v' << r.y1 - r.y0 << 'h' << r.x0 - r.x1 << 'z';
    });
    out << "\"/></clipPath></defs>\n";
    out << "<image x=\"" << skew.box.vx0 << "\" y=\"" << rows.x0 << "\" width=\"" << width << "\" height=\"" << height
        << "\" clip-path=\"url(#" << id << ")\" preserveAspectRatio=\"none\" image-rendering=\"pixelated\" "
        << "style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,";
    {
        const std::string error = Base64Png(out, [&](std::ostream &png) {
            return encode(png, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                          [&](uint32_t y, uint8_t *rgb) { SkewedRow(b, skew, rows.x0 + y, rgb); });
        });
        if (!error.empty()) return error;
    }
    out << "\"/>\n";
    return {};
}

void VectorWriter::Bitmap(const PlacedBitmap &placed) {
    if (placed.skewed) {
        std::string error = DrawSkewed(out_, encode_, *placed.bitmap, SkewPixels(placed, frame_, size_.width, size_.height), clips_);
        if (error_.empty()) error_ = std::move(error);
        return;
    }
    const PathPoint a = frame_.Map({placed.left, placed.top}), b = frame_.Map({placed.right, placed.bottom});
    std::string error = DrawBitmap(out_, encode_, *placed.bitmap, a.x, a.y, b.x, b.y, size_);
    if (error_.empty()) error_ = std::move(error);
}

// ---- the bitmap document ----

std::string BitmapDocument(const Picture &picture, double scale, std::ostream &out, const EncodePng &encode) {
    const BitmapPicture &b = picture.bitmap;
    const OutputSize size = WholePixelSize(picture, scale);
    const std::string w = Num(size.width), h = Num(size.height);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
        << "width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << ' ' << h << "\">\n";
    std::string error = DrawBitmap(out, encode, b, 0, 0, size.width, size.height, size);
    out << "</svg>\n";
    return error;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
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

namespace {

// The SVG of one page, written as the items arrive.
class SvgSink : public PictureSink {
public:
    SvgSink(const RenderOptions &options, std::ostream &out, EncodePng encode)
        : options_(options), out_(out), encode_(encode ? std::move(encode) : EncodePng(StoredPng)) {}

    bool Begin(const Picture &picture) override {
        frame_ = picture;
        if (picture.kind == PictureKind::Vector) {
            writer_ = std::make_unique<VectorWriter>(frame_.vector, out_, encode_);
            writer_->SetBackdrop(BackdropColour(frame_.vector, options_.background));
            writer_->Begin(WholePixelSize(frame_, options_.scale));
        }
        return Good();
    }
    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override {
        if (page == Target() && writer_) writer_->Item(window, item);
        return Good();
    }
    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const VectorPicture &, const PlacedBitmap &bitmap, size_t page) override {
        if (page == Target() && writer_) {
            writer_->Bitmap(bitmap);
            if (!writer_->error().empty()) return Fail(writer_->error());
        }
        return Good();
    }
    bool Shape(const VectorPicture &, const vswpgconv::Shape &shape, size_t page) override {
        if (page == Target() && writer_) writer_->Shape(shape);
        return Good();
    }
    bool Line(uint32_t, const uint8_t *bytes) override {
        // A bitmap is written whole at its end.
        BitmapPicture &b = frame_.bitmap;
        b.lines.insert(b.lines.end(), bytes, bytes + b.bytesPerLine);
        ++b.linesReceived;
        return true;
    }
    bool End(size_t pages) override {
        if (frame_.kind == PictureKind::Bitmap) {
            if (const std::string missing = MissingPage(options_.page, 1, true); !missing.empty())
                return Fail(missing, Status::NoSuchPage);
            if (std::string error = BitmapDocument(frame_, options_.scale, out_, encode_); !error.empty())
                return Fail(error);
            return Good();
        }
        if (const std::string missing = MissingPage(options_.page, pages); !missing.empty())
            return Fail(missing, Status::NoSuchPage);
        writer_->End();
        return Good();
    }
    Status status() const override { return status_; }
    std::string error() const override { return error_; }

private:
    size_t Target() const { return options_.page == 0 ? 1 : options_.page; }
    bool Good() {
        if (out_) return true;
        return Fail("cannot write the SVG output");
    }
    bool Fail(std::string why, Status status = Status::OutputFailed) {
        if (!error_.empty()) return false;
        error_ = std::move(why);
        status_ = status;
        return false;
    }

    RenderOptions options_;
    std::ostream &out_;
    Picture frame_;
    EncodePng encode_;
    std::unique_ptr<VectorWriter> writer_;
    std::string error_;
    Status status_ = Status::OutputFailed;
};

}  // namespace

std::unique_ptr<PictureSink> NewSvgSink(const RenderOptions &options, std::ostream &out, EncodePng encode) {
    return std::make_unique<SvgSink>(options, out, std::move(encode));
}

}  // namespace vswpgconv
