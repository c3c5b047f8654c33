#include "convert/cairo_writer.h"

#include "convert/pixel_space.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <numbers>
#include <ostream>
#include <utility>
#include <vector>

#if VSWPG_HAVE_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>
#if VSWPG_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#endif

namespace vswpghost {

namespace {

// Segments stroked at once into a raster.
constexpr size_t kStrokePiece = 256;

// Costs measured on Cairo's image backend, in nanoseconds: compositing a pixel of a colour or of a
// hatch, a row that an edge crosses (a stroke has two sides), and a pair of edges of one fill that
// may cross (a stroke is drawn in pieces, so only pairs within a piece). Each item also costs a
// fixed amount. Random crossing edges cost what these say; axis-aligned shapes cost less.
constexpr double kPixel = 0.25, kHatchPixel = 1, kEdgeRow = 200, kFillPair = 4, kItem = 2000, kDash = 600;

}  // namespace

RasterSize PngSize(const Picture &picture, double scale) {
    const OutputSize size = PixelSize(picture, scale);
    auto side = [](double v) -> uint64_t {
        if (!std::isfinite(v) || v < 1) return 1;
        return v > 1e12 ? uint64_t{1000000000000} : static_cast<uint64_t>(std::llround(v));
    };
    return {side(size.width), side(size.height)};
}

namespace {

PathPoint EndOf(const Segment &s) { return s.kind == SegmentKind::Cubic ? s.p[2] : s.p[0]; }

double Distance(PathPoint a, PathPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// About the length of a segment from a: a cubic's lies between its chord and its control net.
double Length(PathPoint a, const Segment &s) {
    if (s.kind != SegmentKind::Cubic) return Distance(a, s.p[0]);
    return (Distance(a, s.p[2]) + Distance(a, s.p[0]) + Distance(s.p[0], s.p[1]) + Distance(s.p[1], s.p[2])) / 2;
}

}  // namespace

bool RasterFits(const RasterSize &size, const RenderOptions &options, std::string &error) {
    if (size.width > kMaxRasterSide || size.height > kMaxRasterSide || size.width * size.height > options.maxPixels) {
        error = "the PNG would be " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                " pixels, above the limit of " + std::to_string(kMaxRasterSide) + " pixels a side and " +
                std::to_string(options.maxPixels) +
                " pixels in all (choose a smaller --scale or --dpi, or raise --max-pixels)";
        return false;
    }
    return true;
}

double PngWorkBound(const RenderOptions &options, const RasterSize &size) {
    return kMaxPngWork + kPngWorkPerInputByte * static_cast<double>(options.inputBytes) +
           kPngWorkPerPixel * static_cast<double>(size.width) * static_cast<double>(size.height);
}

std::string TooComplex(double work, double bound) {
    char words[160];
    std::snprintf(words, sizeof words, "%.1f billion steps, above %.1f billion", work / 1e9, bound / 1e9);
    return std::string("the picture is too complex to draw as a PNG (an estimated ") + words +
           "): SVG and PDF keep it as vectors";
}

bool PngFits(const Picture &picture, const RenderOptions &options, std::string &error) {
    const RasterSize size = PngSize(picture, options.scale);
    if (!RasterFits(size, options, error)) return false;
    const double work = PngWork(picture, options);
    const double bound = PngWorkBound(options, size);
    if (work > bound) {
        error = TooComplex(work, bound);
        return false;
    }
    return true;
}

double ItemWork(const VectorPicture &v, const Item &item, const RasterSize &size) {
    const double width = static_cast<double>(size.width), height = static_cast<double>(size.height);
    const double sx = width / std::max(v.width(), 1), sy = height / std::max(v.height(), 1);
    const double scale = std::max(sx, sy);
    const WpgVectorHeader &h = v.header;
    // The area of a box in device pixels, clipped to the raster.
    auto area = [&](double x0, double y0, double x1, double y1) {
        const double left = std::clamp((std::min(x0, x1) - h.left) * sx, 0.0, width);
        const double right = std::clamp((std::max(x0, x1) - h.left) * sx, 0.0, width);
        const double top = std::clamp((h.top - std::max(y0, y1)) * sy, 0.0, height);
        const double bottom = std::clamp((h.top - std::min(y0, y1)) * sy, 0.0, height);
        return (right - left) * (bottom - top);
    };
    double work = kItem;
    const Attributes &a = v.states[item.state];
    if (item.kind == ItemKind::Text) {
        const double em = TextHeight(a.font) * scale;
        const double chars = static_cast<double>(item.count);
        const double reach = chars * TextHeight(a.font);
        return work + kPixel * std::min(chars * em * em, area(item.x1 - reach, item.y1 - reach, item.x1 + reach, item.y1 + reach));
    }
    const Outline outline = ItemOutline(v, item);
    if (outline.segments.empty()) return work;
    // The bounding box, the length and the rows the edges cross (what a scan converter walks).
    double x0 = outline.segments[0].p[0].x, x1 = x0, y0 = outline.segments[0].p[0].y, y1 = y0;
    double length = 0, rows = 0;
    bool rectilinear = true;  // horizontal and vertical lines alone take the rasteriser's fast path
    PathPoint at = outline.segments[0].p[0];
    for (const Segment &s : outline.segments) {
        const PathPoint end = s.kind == SegmentKind::Close ? outline.segments[0].p[0] : EndOf(s);
        if (s.kind != SegmentKind::Move) {
            length += s.kind == SegmentKind::Close ? Distance(at, end) : Length(at, s);
            double low = std::min(at.y, end.y), high = std::max(at.y, end.y);
            for (int i = 0; s.kind == SegmentKind::Cubic && i < 2; ++i) {
                low = std::min(low, s.p[i].y);
                high = std::max(high, s.p[i].y);
            }
            rows += (high - low) * sy;
            rectilinear = rectilinear && s.kind != SegmentKind::Cubic && (at.x == end.x || at.y == end.y);
        }
        at = end;
        for (int i = 0; s.kind != SegmentKind::Close && i < (s.kind == SegmentKind::Cubic ? 3 : 1); ++i) {
            x0 = std::min(x0, s.p[i].x);
            x1 = std::max(x1, s.p[i].x);
            y0 = std::min(y0, s.p[i].y);
            y1 = std::max(y1, s.p[i].y);
        }
    }
    if (rectilinear) rows = 0;
    const double segments = static_cast<double>(outline.segments.size());
    const bool fills = outline.fillable && a.brush.style != kBrushNone;
    if (fills) {
        // A hatch costs more a pixel than a colour, and an opaque one is laid on its background.
        const bool hatched = a.brush.style == kBrushHatched;
        const double perPixel = hatched ? kHatchPixel + (a.mode == kModeOpaque ? kPixel : 0) : kPixel;
        work += perPixel * area(x0, y0, x1, y1) + kEdgeRow * rows + kFillPair * segments * segments;
    }
    if (a.pen.style != kPenNone) {
        const double reach = a.pen.width / 2.0;
        const double covered = std::min(area(x0 - reach, y0 - reach, x1 + reach, y1 + reach),
                                        length * scale * std::max(1.0, a.pen.width * scale));
        work += kPixel * covered + 2 * kEdgeRow * (rows + (rectilinear ? 0 : a.pen.width * sy)) +
                kFillPair * segments * std::min<double>(segments, kStrokePiece);
        // Every dash and dot is a stroke of its own for the rasteriser.
        const std::vector<double> dashes = DashPattern(a.pen.style);
        double period = 0;
        for (const double d : dashes) period += d;
        if (period > 0) {
            // The pattern repeats every period pen pixels along the outline's length in pixels.
            const double pen = PenPixels(a.pen, {0, 0, sx, sy});
            work += kDash * (dashes.size() / 2.0) * length * scale / (period * pen);
        }
    }
    return work;
}

double PngWork(const Picture &picture, const RenderOptions &options) {
    const RasterSize size = PngSize(picture, options.scale);
    double work = kPixel * static_cast<double>(size.width) * static_cast<double>(size.height);  // the background
    if (picture.kind != PictureKind::Vector) return work;
    const VectorPicture &v = picture.vector;
    const size_t page = options.page == 0 ? 1 : options.page;
    if (page > v.pages.size()) return 0;
    for (const vswpghost::Item &item : v.pages[page - 1].items) work += ItemWork(v, item, size);
    return work;
}

#if VSWPG_HAVE_CAIRO

namespace {

// The page to draw for a one-page format, or an error.
bool CheckPage(const Picture &picture, size_t page, std::string &error) {
    error = MissingPage(page, PageCount(picture), picture.kind == PictureKind::Bitmap);
    return error.empty();
}

bool CheckPicture(const Picture &picture, const RenderOptions &options, std::string &error) {
    if (picture.kind == PictureKind::None) {
        error = "there is no picture to write";
        return false;
    }
    if (!(options.scale > 0) || !std::isfinite(options.scale)) {
        error = "the scale must be a positive number";
        return false;
    }
    if (picture.kind == PictureKind::Bitmap && !BitmapDepthSupported(picture.bitmap.header.bitsPerPixel)) {
        error = "bitmaps of " + std::to_string(picture.bitmap.header.bitsPerPixel) + " bits per pixel are not converted";
        return false;
    }
    return CheckPage(picture, options.page, error);
}

struct SurfaceFree {
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t *c) const { cairo_destroy(c); }
};
struct PatternFree {
    void operator()(cairo_pattern_t *p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using ContextPtr = std::unique_ptr<cairo_t, ContextFree>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternFree>;

constexpr double kPi = std::numbers::pi;


cairo_status_t WriteToStream(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<std::ostream *>(closure);
    out->write(reinterpret_cast<const char *>(data), length);
    return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void SetColor(cairo_t *cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Draws the pages of a vector picture in output pixels (convert/pixel_space.h).
class VectorPainter {
public:
    // The page is width x height output pixels; unit: device units per pixel (1 for a raster).
    VectorPainter(const VectorPicture &picture, cairo_t *cr, double width, double height, double unit, bool raster)
        : p_(&picture), cr_(cr), width_(width), height_(height), unit_(unit), raster_(raster),
          frame_(FrameOf(picture, width, height)) {}

    // The frame's background and clip; then items; then the end of the page.
    void BeginPage();
    void Item(const VectorPicture &window, const vswpghost::Item &item) {
        p_ = &window;
        Item(item);
    }
    void Bitmap(const PlacedBitmap &placed);
    void EndPage() { cairo_restore(cr_); }

private:
    void Item(const vswpghost::Item &item);
    void Text(const vswpghost::Item &item);
    cairo_pattern_t *Hatch(const Brush &brush);

    const VectorPicture *p_;
    cairo_t *cr_;
    double width_, height_, unit_;
    bool raster_;
    PixelFrame frame_;
    std::map<std::pair<uint16_t, uint32_t>, PatternPtr> hatches_;
    double hatchPixels_ = 0;  // of the tiles kept
};

void VectorPainter::BeginPage() {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, unit_, unit_);
    cairo_rectangle(cr_, 0, 0, width_, height_);
    SetColor(cr_, Background(*p_));
    cairo_fill_preserve(cr_);
    cairo_clip(cr_);
    // Glyphs are placed by the converter (PlaceText); the font engine must not move them.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

cairo_pattern_t *VectorPainter::Hatch(const Brush &brush) {
    const Rgb color = ResolveColor(brush.color, p_->palette);
    const vswpgconv::HatchKind kind = HatchKindOf(brush.hatch);
    const auto key = std::make_pair(static_cast<uint16_t>(kind), uint32_t{color.r} | uint32_t{color.g} << 8 | uint32_t{color.b} << 16);
    auto found = hatches_.find(key);
    if (found != hatches_.end()) return found->second.get();

    // One tile of whole pixels, repeated from the frame's top-left corner without smoothing. The
    // lines alone: an opaque hatch fills its background beneath them first.
    const vswpgconv::HatchTile tile = BrushTile(brush, frame_);
    // Tiles are kept for the picture, but not more of them than the page has pixels: a hatch of
    // lines far apart at a large scale has tiles of millions of pixels, and a picture may use
    // every colour. Cairo keeps its own reference to the one in use.
    const double tilePixels = static_cast<double>(tile.size) * tile.size;
    if (hatchPixels_ + tilePixels > std::max(width_ * height_, 1e6)) {
        hatches_.clear();
        hatchPixels_ = 0;
    }
    hatchPixels_ += tilePixels;
    SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tile.size, tile.size));
    ContextPtr t(cairo_create(image.get()));
    for (const vswpgconv::PixelRun &r : tile.runs) cairo_rectangle(t.get(), r.x, r.y, r.width, r.height);
    SetColor(t.get(), color);
    cairo_fill(t.get());
    t.reset();
    PatternPtr pattern(cairo_pattern_create_for_surface(image.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    cairo_pattern_t *raw = pattern.get();
    hatches_.emplace(key, std::move(pattern));
    return raw;
}

namespace {

void AddSegment(cairo_t *cr, const Segment &s) {
    switch (s.kind) {
    case SegmentKind::Move: cairo_move_to(cr, s.p[0].x, s.p[0].y); break;
    case SegmentKind::Line: cairo_line_to(cr, s.p[0].x, s.p[0].y); break;
    case SegmentKind::Cubic: cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y); break;
    case SegmentKind::Close: cairo_close_path(cr); break;
    }
}

}  // namespace

void VectorPainter::Item(const vswpghost::Item &item) {
    const Attributes &a = p_->states[item.state];
    if (item.kind == ItemKind::Text) return Text(item);
    const int pen = PenPixels(a.pen, frame_);
    const Outline outline = PixelOutline(*p_, item, frame_, pen);
    const std::vector<Segment> &segments = outline.segments;
    if (segments.empty()) return;
    cairo_new_path(cr_);
    if (outline.fillable && a.brush.style != kBrushNone) {
        for (const Segment &s : segments) AddSegment(cr_, s);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        if (a.brush.style == kBrushHatched) {
            if (a.mode == kModeOpaque) {
                SetColor(cr_, Background(*p_));
                cairo_fill_preserve(cr_);
            }
            cairo_set_source(cr_, Hatch(a.brush));
        } else {
            SetColor(cr_, ResolveColor(a.brush.color, p_->palette));
        }
        cairo_fill(cr_);
    }
    if (a.pen.style == kPenNone) return;

    cairo_set_line_width(cr_, pen);
    const std::vector<double> dashes = DashPixels(a.pen.style, pen);
    SetColor(cr_, ResolveColor(a.pen.color, p_->palette));
    if (!raster_ || segments.size() <= kStrokePiece + 2) {
        for (const Segment &s : segments) AddSegment(cr_, s);
        cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
        cairo_stroke(cr_);
        return;
    }
    // A long outline is stroked in pieces: the rasteriser's work grows with the square of the
    // crossings within one stroke. Each piece repeats the last segment of the one before, so that
    // the join between them is drawn, and carries the dash pattern on from where it stood.
    std::vector<Segment> draws(segments.begin() + 1, segments.end());
    const PathPoint origin = segments[0].p[0];
    for (Segment &s : draws)
        if (s.kind == SegmentKind::Close) s = {SegmentKind::Line, {origin, {}, {}}};
    std::vector<double> travelled(draws.size() + 1, 0);
    PathPoint at = origin;
    for (size_t i = 0; i < draws.size(); ++i) {
        travelled[i + 1] = travelled[i] + Length(at, draws[i]);
        at = EndOf(draws[i]);
    }
    for (size_t i = 0; i < draws.size(); i += kStrokePiece) {
        const size_t first = i == 0 ? 0 : i - 1;
        const PathPoint start = first == 0 ? origin : EndOf(draws[first - 1]);
        cairo_new_path(cr_);
        cairo_move_to(cr_, start.x, start.y);
        for (size_t j = first; j < std::min(draws.size(), i + kStrokePiece); ++j) AddSegment(cr_, draws[j]);
        cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), travelled[first]);
        cairo_stroke(cr_);
    }
}

void VectorPainter::Text(const vswpghost::Item &item) {
    TextPlacement text;
    if (!PlaceText(*p_, item, frame_, text)) return;
    std::vector<unsigned long> indices;
    if (!GlyphIndices(text.face, text.latin1, indices)) return;
    cairo_save(cr_);
    cairo_translate(cr_, text.x, text.y);
    cairo_rotate(cr_, -text.angle * kPi / 180);
    SetColor(cr_, text.color);
    cairo_new_path(cr_);
    const size_t n = std::min(indices.size(), text.origins.size());
    if (text.size <= kLargestGlyph) {
        cairo_select_font_face(cr_, vswpgconv::FamilyName(text.face), CAIRO_FONT_SLANT_NORMAL,
                               vswpgconv::IsBold(text.face) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, text.size);
        std::vector<cairo_glyph_t> glyphs(n);
        for (size_t i = 0; i < n; ++i) glyphs[i] = {indices[i], text.origins[i], text.baseline};
        cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(n));
    } else {
        // The font rasteriser refuses glyphs of some thousands of pixels: their outlines instead.
        const double grow = text.size / kGlyphLayoutSize;
        for (size_t i = 0; i < n; ++i) {
            cairo_save(cr_);
            cairo_translate(cr_, text.origins[i], text.baseline);
            cairo_scale(cr_, grow, grow);
            for (const Segment &s : GlyphOutline(text.face, indices[i])) AddSegment(cr_, s);
            cairo_restore(cr_);
        }
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
    }
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

// The bitmap resampled to the whole pixels of its box and painted 1:1: a pattern Cairo scales
// picks other source pixels than every other renderer does.
bool PaintResampled(cairo_t *cr, const BitmapPicture &b, const PixelBox &box, std::string &error) {
    if (box.empty() || b.linesReceived == 0) return true;
    const int64_t width = box.vx1 - box.vx0, height = box.vy1 - box.vy0;
    if (width > kMaxRasterSide || height > kMaxRasterSide) {
        error = "cannot hold the bitmap in memory";
        return false;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot hold the bitmap in memory";
        return false;
    }
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * 3), scratch;
    for (int64_t y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride);
        if (!ResampledRow(b, box, y, rgb.data(), scratch)) {
            std::fill(row, row + width, 0u);  // a line that never came: transparent
            continue;
        }
        for (int64_t x = 0; x < width; ++x)
            row[x] = 0xFF000000u | uint32_t{rgb[3 * x]} << 16 | uint32_t{rgb[3 * x + 1]} << 8 | rgb[3 * x + 2];
    }
    cairo_surface_mark_dirty(surface.get());
    cairo_save(cr);
    cairo_set_source_surface(cr, surface.get(), static_cast<double>(box.vx0), static_cast<double>(box.vy0));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, static_cast<double>(box.vx0), static_cast<double>(box.vy0), static_cast<double>(width),
                    static_cast<double>(height));
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

void VectorPainter::Bitmap(const PlacedBitmap &placed) {
    const PathPoint a = frame_.Map({placed.left, placed.top}), b = frame_.Map({placed.right, placed.bottom});
    std::string error;
    PaintResampled(cr_, placed.bitmap, SnapBox(a.x, a.y, b.x, b.y, width_, height_), error);
}

// The bitmap's pixels as an image surface of the lines that arrived; null when none did.
SurfacePtr BitmapSurface(const BitmapPicture &b, uint32_t &firstRow) {
    const uint32_t width = b.header.width, height = b.header.height;
    const uint32_t rows = std::min(b.linesReceived, height);
    firstRow = kFirstLineIsTop ? 0 : height - rows;
    if (rows == 0) return nullptr;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(rows)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<uint8_t> rgb(size_t{width} * 3);
    for (uint32_t y = 0; y < rows; ++y) {
        std::fill(rgb.begin(), rgb.end(), 0);
        BitmapRow(b, firstRow + y, rgb.data());
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride);
        for (uint32_t x = 0; x < width; ++x)
            row[x] = 0xFF000000u | uint32_t{rgb[3 * x]} << 16 | uint32_t{rgb[3 * x + 1]} << 8 | rgb[3 * x + 2];
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Paints the bitmap at sx, sy device units per pixel; each pixel a sharp square.
bool PaintBitmap(cairo_t *cr, const BitmapPicture &b, double sx, double sy, std::string &error) {
    uint32_t firstRow = 0;
    SurfacePtr image = BitmapSurface(b, firstRow);
    if (image == nullptr) {
        if (b.linesReceived == 0) return true;
        error = "cannot hold the bitmap in memory";
        return false;
    }
    cairo_save(cr);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, image.get(), 0, firstRow);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, firstRow, b.header.width, std::min(b.linesReceived, uint32_t{b.header.height}));
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

bool Drawn(cairo_t *cr, std::string &error) {
    const cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = std::string("drawing failed: ") + cairo_status_to_string(status);
    return false;
}

}  // namespace

namespace {

// The faces of text drawn as outlines, one scaled font per face at kGlyphLayoutSize, unhinted,
// kept for the process until ReleaseCairoCaches.
class LayoutFaces {
public:
    ~LayoutFaces() { Release(); }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (cairo_scaled_font_t *&font : fonts_) {
            if (font != nullptr) cairo_scaled_font_destroy(font);
            font = nullptr;
        }
    }
    cairo_scaled_font_t *Get(vswpgconv::Face face) {
        std::lock_guard<std::mutex> lock(mutex_);
        cairo_scaled_font_t *&font = fonts_[static_cast<int>(face)];
        if (font != nullptr) return font;
        cairo_font_face_t *toy = cairo_toy_font_face_create(vswpgconv::FamilyName(face), CAIRO_FONT_SLANT_NORMAL,
                                                            vswpgconv::IsBold(face) ? CAIRO_FONT_WEIGHT_BOLD
                                                                                    : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, kGlyphLayoutSize, kGlyphLayoutSize);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        font = cairo_scaled_font_create(toy, &size, &identity, options);
        cairo_font_options_destroy(options);
        cairo_font_face_destroy(toy);
        return font;
    }

private:
    std::mutex mutex_;
    cairo_scaled_font_t *fonts_[vswpgconv::kFaceCount] = {};
};

LayoutFaces &TheLayoutFaces() {
    static LayoutFaces *faces = new LayoutFaces;  // never destroyed: Cairo may be gone at exit
    return *faces;
}

void AppendPath(std::vector<Segment> &out, const cairo_path_t *path) {
    if (path->status != CAIRO_STATUS_SUCCESS) return;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t *d = &path->data[i];
        Segment seg;
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: seg = {SegmentKind::Move, {{d[1].point.x, d[1].point.y}, {}, {}}}; break;
        case CAIRO_PATH_LINE_TO: seg = {SegmentKind::Line, {{d[1].point.x, d[1].point.y}, {}, {}}}; break;
        case CAIRO_PATH_CURVE_TO:
            seg = {SegmentKind::Cubic, {{d[1].point.x, d[1].point.y}, {d[2].point.x, d[2].point.y}, {d[3].point.x, d[3].point.y}}};
            break;
        case CAIRO_PATH_CLOSE_PATH: seg = {SegmentKind::Close, {}}; break;
        }
        out.push_back(seg);
    }
}

}  // namespace

bool GlyphIndices(vswpgconv::Face face, std::string_view latin1, std::vector<unsigned long> &indices) {
    indices.clear();
    cairo_scaled_font_t *font = TheLayoutFaces().Get(face);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
    std::string utf8;
    for (const char c : latin1) utf8 += Latin1Utf8(static_cast<uint8_t>(c));
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return false;
    indices.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) indices.push_back(glyphs[i].index);
    cairo_glyph_free(glyphs);
    return !indices.empty();
}

std::vector<Segment> GlyphOutline(vswpgconv::Face face, unsigned long index) {
    std::vector<Segment> out;
    cairo_scaled_font_t *font = TheLayoutFaces().Get(face);
    SurfacePtr scratch(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));  // unbounded: nothing culled
    ContextPtr cr(cairo_create(scratch.get()));
    cairo_set_scaled_font(cr.get(), font);
    const cairo_glyph_t glyph = {index, 0, 0};
    cairo_glyph_path(cr.get(), &glyph, 1);
    cairo_path_t *path = cairo_copy_path(cr.get());
    AppendPath(out, path);
    cairo_path_destroy(path);
    return out;
}

bool CairoAvailable() { return true; }

void ReleaseCairoCaches() {
    TheLayoutFaces().Release();
    cairo_debug_reset_static_data();
#if VSWPG_HAVE_FONTCONFIG
    FcFini();
#endif
}

bool WritePng(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error) {
    if (!CheckPicture(picture, options, error) || !PngFits(picture, options, error)) return false;
    const RasterSize size = PngSize(picture, options.scale);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width),
                                                  static_cast<int>(size.height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot allocate the PNG raster";
        return false;
    }
    ContextPtr cr(cairo_create(surface.get()));
    if (picture.kind == PictureKind::Vector) {
        const VectorPicture &v = picture.vector;
        const size_t page = options.page == 0 ? 1 : options.page;
        VectorPainter painter(v, cr.get(), static_cast<double>(size.width), static_cast<double>(size.height), 1, true);
        painter.BeginPage();
        for (const vswpghost::Item &item : v.pages[page - 1].items) painter.Item(v, item);
        painter.EndPage();
    } else {
        const double w = static_cast<double>(size.width), h = static_cast<double>(size.height);
        if (!PaintResampled(cr.get(), picture.bitmap, SnapBox(0, 0, w, h, w, h), error)) return false;
    }
    if (!Drawn(cr.get(), error)) return false;
    cr.reset();
    if (cairo_surface_write_to_png_stream(surface.get(), &WriteToStream, &out) != CAIRO_STATUS_SUCCESS) {
        error = "cannot write the PNG output";
        return false;
    }
    return true;
}

bool WritePdf(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error) {
    if (!CheckPicture(picture, options, error)) return false;
    // Points are 72 an inch, pixels 96.
    const OutputSize px = PixelSize(picture, options.scale);
    const double width = std::max(px.width * 0.75, 1.0), height = std::max(px.height * 0.75, 1.0);
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(&WriteToStream, &out, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot start the PDF output";
        return false;
    }
    ContextPtr cr(cairo_create(surface.get()));
    if (picture.kind == PictureKind::Vector) {
        const VectorPicture &v = picture.vector;
        VectorPainter painter(v, cr.get(), px.width, px.height, 0.75, false);
        const size_t first = options.page == 0 ? 1 : options.page;
        const size_t last = options.page == 0 ? v.pages.size() : options.page;
        for (size_t page = first; page <= last; ++page) {
            painter.BeginPage();
            for (const vswpghost::Item &item : v.pages[page - 1].items) painter.Item(v, item);
            painter.EndPage();
            cairo_show_page(cr.get());
        }
    } else {
        const WpgBitmapHeader &h = picture.bitmap.header;
        if (!PaintBitmap(cr.get(), picture.bitmap, width / h.width, height / h.height, error)) return false;
        cairo_show_page(cr.get());
    }
    if (!Drawn(cr.get(), error)) return false;
    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || !out) {
        error = "cannot write the PDF output";
        return false;
    }
    return true;
}

namespace {

// PNG (one page) or PDF (every page, or the one asked for) drawn item by item as the interpreter
// passes them on. A PDF page is finished when the next one starts.
class CairoSink : public PictureSink {
public:
    CairoSink(bool pdf, const RenderOptions &options, std::ostream &out) : pdf_(pdf), options_(options), out_(out) {}

    bool Begin(const Picture &picture) override {
        frame_ = picture;
        if (picture.kind != PictureKind::Vector) return true;
        std::string error;
        if (!(options_.scale > 0) || !std::isfinite(options_.scale)) return Fail("the scale must be a positive number");
        const VectorPicture &v = frame_.vector;
        if (!pdf_) {
            size_ = PngSize(frame_, options_.scale);
            if (!RasterFits(size_, options_, error)) return Fail(error);
            work_ = kPixel * static_cast<double>(size_.width) * static_cast<double>(size_.height);
            bound_ = PngWorkBound(options_, size_);
            surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size_.width),
                                                      static_cast<int>(size_.height)));
            if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return Fail("out of memory while allocating the PNG raster");
            cr_.reset(cairo_create(surface_.get()));
            painter_ = std::make_unique<VectorPainter>(v, cr_.get(), static_cast<double>(size_.width),
                                                       static_cast<double>(size_.height), 1, true);
            painter_->BeginPage();
            open_ = 1;
        } else {
            const OutputSize px = PixelSize(frame_, options_.scale);
            const double width = std::max(px.width * 0.75, 1.0), height = std::max(px.height * 0.75, 1.0);
            surface_.reset(cairo_pdf_surface_create_for_stream(&WriteToStream, &out_, width, height));
            if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return Fail("cannot start the PDF output");
            cr_.reset(cairo_create(surface_.get()));
            painter_ = std::make_unique<VectorPainter>(v, cr_.get(), width / 0.75, height / 0.75, 0.75, false);
        }
        return Good();
    }

    bool Item(const VectorPicture &window, const vswpghost::Item &item, size_t page) override {
        if (!painter_) return true;
        if (!pdf_) {
            if (page != Target()) return true;
            work_ += ItemWork(window, item, size_);
            if (work_ > bound_) return Fail(TooComplex(work_, bound_));
        } else {
            if (options_.page != 0 && page != options_.page) return true;
            if (page != open_) {
                if (open_ != 0) {
                    painter_->EndPage();
                    cairo_show_page(cr_.get());
                }
                painter_->BeginPage();
                open_ = page;
            }
        }
        painter_->Item(window, item);
        return Good();
    }

    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const VectorPicture &, const PlacedBitmap &bitmap, size_t page) override {
        if (!painter_) return true;
        if (!pdf_) {
            if (page != Target()) return true;
            const BitmapPicture &b = bitmap.bitmap;
            work_ += kItem + kPixel * static_cast<double>(std::min<uint64_t>(
                                         uint64_t{b.header.width} * b.header.height * 4, size_.width * size_.height));
            if (work_ > bound_) return Fail(TooComplex(work_, bound_));
        } else {
            if (options_.page != 0 && page != options_.page) return true;
            if (page != open_) {
                if (open_ != 0) {
                    painter_->EndPage();
                    cairo_show_page(cr_.get());
                }
                painter_->BeginPage();
                open_ = page;
            }
        }
        painter_->Bitmap(bitmap);
        return Good();
    }

    bool Line(uint32_t, const uint8_t *bytes) override {
        BitmapPicture &b = frame_.bitmap;
        b.lines.insert(b.lines.end(), bytes, bytes + b.bytesPerLine);
        ++b.linesReceived;
        return true;
    }

    bool End(size_t pages) override {
        std::string error;
        if (frame_.kind == PictureKind::Bitmap) {
            RenderOptions options = options_;
            if (!(pdf_ ? WritePdf(frame_, options, out_, error) : WritePng(frame_, options, out_, error))) return Fail(error);
            return true;
        }
        if (const std::string missing = MissingPage(options_.page, pages); !missing.empty()) return Fail(missing);
        if (open_ == 0) painter_->BeginPage();  // a picture without items: one empty page
        painter_->EndPage();
        if (pdf_) cairo_show_page(cr_.get());
        if (!Good()) return false;
        cr_.reset();
        if (!pdf_) {
            if (cairo_surface_write_to_png_stream(surface_.get(), &WriteToStream, &out_) != CAIRO_STATUS_SUCCESS)
                return Fail("cannot write the PNG output");
        } else {
            cairo_surface_finish(surface_.get());
            if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS || !out_)
                return Fail("cannot write the PDF output");
        }
        return true;
    }

    std::string error() const override { return error_; }

private:
    size_t Target() const { return options_.page == 0 ? 1 : options_.page; }
    bool Good() {
        std::string error;
        if (cr_ && !Drawn(cr_.get(), error)) return Fail(error);
        return true;
    }
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    bool pdf_;
    RenderOptions options_;
    std::ostream &out_;
    Picture frame_;
    RasterSize size_;
    double work_ = 0, bound_ = 0;
    SurfacePtr surface_;
    ContextPtr cr_;
    std::unique_ptr<VectorPainter> painter_;
    size_t open_ = 0;  // the page being drawn
    std::string error_;
};

}  // namespace

std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &options, std::ostream &out) {
    return std::make_unique<CairoSink>(false, options, out);
}

std::unique_ptr<PictureSink> NewPdfSink(const RenderOptions &options, std::ostream &out) {
    return std::make_unique<CairoSink>(true, options, out);
}

#else  // no Cairo in this build

std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &, std::ostream &) { return nullptr; }
bool GlyphIndices(vswpgconv::Face, std::string_view, std::vector<unsigned long> &indices) {
    indices.clear();
    return false;
}
std::vector<Segment> GlyphOutline(vswpgconv::Face, unsigned long) { return {}; }
std::unique_ptr<PictureSink> NewPdfSink(const RenderOptions &, std::ostream &) { return nullptr; }

bool CairoAvailable() { return false; }

void ReleaseCairoCaches() {}

bool WritePng(const Picture &, const RenderOptions &, std::ostream &, std::string &error) {
    error = "PNG output is not available: this build has no Cairo";
    return false;
}

bool WritePdf(const Picture &, const RenderOptions &, std::ostream &, std::string &error) {
    error = "PDF output is not available: this build has no Cairo";
    return false;
}

#endif

}  // namespace vswpghost
