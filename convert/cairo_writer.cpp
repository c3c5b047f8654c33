#include "convert/cairo_writer.h"

#include "convert/pixel_space.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <ostream>
#include <utility>
#include <vector>

#if VSWPG_HAVE_CAIRO
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/mman.h>

#include "convert/png_bitmap.h"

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

double PlacedBitmapWork(const VectorPicture &frame, const PlacedBitmap &bitmap, const RasterSize &size) {
    // A pixel of the box, measured as the costs above: resampled from the bitmap's rows, then
    // composited. The box is cut to the raster; each band resamples its own rows of it.
    constexpr double kResampledPixel = 4;
    const double width = static_cast<double>(size.width), height = static_cast<double>(size.height);
    const PixelFrame pixels = FrameOf(frame, width, height);
    const PathPoint a = pixels.Map({bitmap.left, bitmap.top}), b = pixels.Map({bitmap.right, bitmap.bottom});
    return kItem + kResampledPixel * static_cast<double>(SnapBox(a.x, a.y, b.x, b.y, width, height).visiblePixels());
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

// Cairo shares each scaled font between all who ask for the same face at the same size (the bands
// of a PNG all do), and the release of its last reference is not safe against a thread that finds
// it again meanwhile: the font is revived and its glyph cache taken into use while the releasing
// thread goes on to destroy it (Cairo 1.16 aborts on "! scaled_font->cache_frozen"). Every making,
// use and release of a scaled font happens under this lock, so that no two threads meet there.
std::mutex &ScaledFontLock() {
    static std::mutex lock;
    return lock;
}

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
        // The scaled font is made by the first call below and let go by the restore.
        const std::lock_guard<std::mutex> lock(ScaledFontLock());
        cairo_save(cr_);
        cairo_select_font_face(cr_, vswpgconv::FamilyName(text.face), CAIRO_FONT_SLANT_NORMAL,
                               vswpgconv::IsBold(text.face) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, text.size);
        std::vector<cairo_glyph_t> glyphs(n);
        for (size_t i = 0; i < n; ++i) glyphs[i] = {indices[i], text.origins[i], text.baseline};
        cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(n));
        cairo_restore(cr_);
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
        error = "out of memory while holding the bitmap";
        return false;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "out of memory while holding the bitmap";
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
    PixelBox box = SnapBox(a.x, a.y, b.x, b.y, width_, height_);
    // Only the part within the clip, which for a band of a PNG is the band's own rows.
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    box.vx0 = std::max<int64_t>(box.vx0, static_cast<int64_t>(std::floor(std::max(cx0, 0.0))));
    box.vy0 = std::max<int64_t>(box.vy0, static_cast<int64_t>(std::floor(std::max(cy0, 0.0))));
    box.vx1 = std::min<int64_t>(box.vx1, static_cast<int64_t>(std::ceil(std::min(cx1, width_))));
    box.vy1 = std::min<int64_t>(box.vy1, static_cast<int64_t>(std::ceil(std::min(cy1, height_))));
    PaintResampled(cr_, *placed.bitmap, box, error);
}

// One line for a failure of Cairo: out of memory in the user's words, anything else in Cairo's.
std::string Failure(cairo_status_t status, const char *doing) {
    if (status == CAIRO_STATUS_NO_MEMORY) return std::string("out of memory while ") + doing;
    return std::string("failed while ") + doing + ": " + cairo_status_to_string(status);
}

// Whether bytes more of address space can be had now. Some of Cairo's paths do not survive a
// failed allocation (the PDF surface embedding a large image), so the room they need is asked
// for first, and given back at once.
bool Headroom(uint64_t bytes) {
    if (bytes == 0) return true;
    if (bytes > SIZE_MAX) return false;
    void *room = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, static_cast<size_t>(bytes));
    return true;
}

// The room Cairo's rasteriser may take while drawing: its scan converter gives up by a jump that
// does not survive a failed allocation, so that room is asked for before drawing. A fixed part for
// its pools and caches, and some bytes per edge.
constexpr uint64_t kDrawingRoom = uint64_t{32} << 20;
constexpr uint64_t kRoomPerEdge = 64;

bool DrawingRoom(const Picture &picture, std::string &error) {
    const uint64_t edges = picture.kind == PictureKind::Vector
                               ? picture.vector.points.size() + 64 * uint64_t{picture.vector.pages.size()}
                               : 0;
    if (Headroom(kDrawingRoom + kRoomPerEdge * edges)) return true;
    error = "out of memory while drawing the picture";
    return false;
}

// The room the PNG encoder under Cairo needs, which does not survive a failed allocation either:
// the compressor's state and a few rows.
bool EncoderRoom(uint32_t width, std::string &error) {
    if (Headroom((uint64_t{16} << 20) + uint64_t{16} * width)) return true;
    error = "out of memory while compressing the PNG output";
    return false;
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
        error = "out of memory while holding the bitmap";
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
    error = Failure(status, "drawing the picture");
    return false;
}

}  // namespace

namespace {

// A face of text laid out as shapes, at kGlyphLayoutSize, unhinted.
struct ScaledFontFree {
    void operator()(cairo_scaled_font_t *font) const { cairo_scaled_font_destroy(font); }
};
using ScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, ScaledFontFree>;

ScaledFontPtr LayoutFace(vswpgconv::Face which) {
    cairo_font_face_t *face = cairo_toy_font_face_create(
        vswpgconv::FamilyName(which), CAIRO_FONT_SLANT_NORMAL,
        vswpgconv::IsBold(which) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, kGlyphLayoutSize, kGlyphLayoutSize);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    ScaledFontPtr font(cairo_scaled_font_create(face, &size, &identity, options));
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    return font;
}

// The layout faces, made once each and kept until ReleaseCairoCaches: made and let go of for
// every glyph, they cost the bands more time under the lock than the glyphs themselves. Called
// under ScaledFontLock.
ScaledFontPtr gLayoutFaces[vswpgconv::kFaceCount];

cairo_scaled_font_t *KeptLayoutFace(vswpgconv::Face which) {
    ScaledFontPtr &font = gLayoutFaces[static_cast<size_t>(which) % vswpgconv::kFaceCount];
    if (!font) font = LayoutFace(which);
    return font.get();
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
    const std::lock_guard<std::mutex> lock(ScaledFontLock());
    cairo_scaled_font_t *font = KeptLayoutFace(face);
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
    const std::lock_guard<std::mutex> lock(ScaledFontLock());
    cairo_scaled_font_t *font = KeptLayoutFace(face);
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
    {
        const std::lock_guard<std::mutex> lock(ScaledFontLock());
        for (ScaledFontPtr &font : gLayoutFaces) font.reset();
    }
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
        error = Failure(cairo_surface_status(surface.get()), "allocating the PNG raster");
        return false;
    }
    if (!DrawingRoom(picture, error)) return false;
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
    if (!EncoderRoom(size.width, error)) return false;
    const cairo_status_t written = cairo_surface_write_to_png_stream(surface.get(), &WriteToStream, &out);
    if (written != CAIRO_STATUS_SUCCESS) {
        // A failed write of the sink is reported by the sink, in the system's words.
        error = Failure(written, "compressing the PNG output");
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
        error = Failure(cairo_surface_status(surface.get()), "starting the PDF output");
        return false;
    }
    if (!DrawingRoom(picture, error)) return false;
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
        // Embedding the image takes a copy of its pixels and the compressed stream besides ours.
        if (!Headroom(uint64_t{8} * h.width * std::min<uint32_t>(picture.bitmap.linesReceived, h.height))) {
            error = "out of memory while embedding the bitmap in the PDF output";
            return false;
        }
        if (!PaintBitmap(cr.get(), picture.bitmap, width / h.width, height / h.height, error)) return false;
        cairo_show_page(cr.get());
    }
    if (!Drawn(cr.get(), error)) return false;
    cr.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || !out) {
        error = Failure(cairo_surface_status(surface.get()), "writing the PDF output");
        return false;
    }
    return true;
}

namespace {


}  // namespace

namespace {

// One item as the bands take it: a copy each band reads, shared between them; or a bitmap of the
// picture.
struct Piece {
    Attributes attributes;
    std::vector<VobjPoint> points;
    std::string text;
    vswpghost::Item item;
    std::shared_ptr<const PlacedBitmap> bitmap;
};

// The items for one band, in order, at most kQueued ahead of the band's drawing.
class PieceQueue {
public:
    static constexpr size_t kQueued = 512;

    void Push(std::shared_ptr<const Piece> piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return queue_.size() < kQueued; });
        queue_.push_back(std::move(piece));
        ready_.notify_one();
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_one();
    }
    // Null once closed and empty.
    std::shared_ptr<const Piece> Pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return nullptr;
        std::shared_ptr<const Piece> piece = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        return piece;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::shared_ptr<const Piece>> queue_;
    bool closed_ = false;
};

// A horizontal band of the PNG's raster, drawn by a thread of its own: every band draws every
// item, and the rasteriser passes quickly over what falls outside it. The device offset puts the
// band's rows where the painter's whole-raster coordinates expect them.
struct Band {
    uint32_t top = 0, rows = 0;
    SurfacePtr surface;
    ContextPtr cr;
    VectorPicture window;
    std::unique_ptr<VectorPainter> painter;
    PieceQueue queue;
    std::thread thread;

    void Draw(const Piece &piece) {
        if (piece.bitmap) return painter->Bitmap(*piece.bitmap);
        window.states.assign(1, piece.attributes);
        window.points = piece.points;
        window.text = piece.text;
        painter->Item(window, piece.item);
    }
    void Run() {
        while (std::shared_ptr<const Piece> piece = queue.Pop()) Draw(*piece);
    }
};

// The bands a raster of this height is drawn in: one a thread (the machine's cores, at most 8),
// each at least 64 rows.
unsigned BandCount(uint64_t height, unsigned threads) {
    const unsigned cores = std::max(1u, std::min(8u, threads != 0 ? threads : std::thread::hardware_concurrency()));
    return static_cast<unsigned>(std::max<uint64_t>(1, std::min<uint64_t>(cores, height / 64)));
}

// The PNG of a vector picture (or, for a bitmap, the Cairo drawing of it), drawn in bands in
// parallel and encoded by the PNG encoder as RGB rows.
class BandedPngSink : public PictureSink {
public:
    BandedPngSink(const RenderOptions &options, vswpgconv::OutputSink &out) : options_(options), out_(out) {}
    ~BandedPngSink() override { Stop(); }

    bool Begin(const Picture &picture) override {
        frame_ = picture;
        // A bitmap picture's PNG is the bitmap writers' (convert/png_bitmap.h).
        if (picture.kind != PictureKind::Vector) return Fail("the PNG drawing takes vector pictures only");
        if (!(options_.scale > 0) || !std::isfinite(options_.scale)) return Fail("the scale must be a positive number");
        std::string error;
        size_ = PngSize(frame_, options_.scale);
        if (!RasterFits(size_, options_, error)) return Fail(error);
        work_ = kPixel * static_cast<double>(size_.width) * static_cast<double>(size_.height);
        bound_ = PngWorkBound(options_, size_);
        const VectorPicture &v = frame_.vector;
        const unsigned count = BandCount(size_.height, options_.threads);
        const uint32_t height = static_cast<uint32_t>(size_.height);
        for (unsigned i = 0; i < count; ++i) {
            auto band = std::make_unique<Band>();
            band->top = static_cast<uint32_t>(uint64_t{height} * i / count);
            band->rows = static_cast<uint32_t>(uint64_t{height} * (i + 1) / count) - band->top;
            band->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(size_.width),
                                                           static_cast<int>(band->rows)));
            if (cairo_surface_status(band->surface.get()) != CAIRO_STATUS_SUCCESS)
                return Fail("out of memory while allocating the PNG raster");
            cairo_surface_set_device_offset(band->surface.get(), 0, -static_cast<double>(band->top));
            band->cr.reset(cairo_create(band->surface.get()));
            band->window = v;
            band->painter = std::make_unique<VectorPainter>(band->window, band->cr.get(), static_cast<double>(size_.width),
                                                            static_cast<double>(size_.height), 1, true);
            band->painter->BeginPage();
            bands_.push_back(std::move(band));
        }
        if (bands_.size() > 1) {
            for (auto &band : bands_) {
#if defined(__cpp_exceptions)
                try {
                    band->thread = std::thread([b = band.get()] { b->Run(); });
                } catch (const std::exception &) {
                    break;  // the bands without a thread are drawn here
                }
#else
                break;
#endif
            }
        }
        return true;
    }

    bool Item(const VectorPicture &window, const vswpghost::Item &item, size_t page) override {
        if (bands_.empty() || page != Target()) return true;
        work_ += ItemWork(window, item, size_);
        if (work_ > bound_) return Fail(TooComplex(work_, bound_));
        const uint64_t edges = item.kind == ItemKind::Text ? 4096 : uint64_t{item.count} + 64;
        if (!Headroom(kDrawingRoom + kRoomPerEdge * edges)) return Fail("out of memory while drawing the picture");
        auto piece = std::make_shared<Piece>();
        piece->attributes = window.states[item.state];
        piece->points = window.points;
        piece->text = window.text;
        piece->item = item;
        Share(std::move(piece));
        return true;
    }

    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const VectorPicture &, const PlacedBitmap &bitmap, size_t page) override {
        if (bands_.empty() || page != Target()) return true;
        work_ += PlacedBitmapWork(frame_.vector, bitmap, size_);
        if (work_ > bound_) return Fail(TooComplex(work_, bound_));
        auto piece = std::make_shared<Piece>();
        piece->bitmap = std::make_shared<const PlacedBitmap>(bitmap);
        Share(std::move(piece));
        return true;
    }

    bool End(size_t pages) override {
        std::string error;
        if (const std::string missing = MissingPage(options_.page, pages); !missing.empty()) return Fail(missing);
        Stop();
        for (auto &band : bands_) {
            band->painter->EndPage();
            if (!Drawn(band->cr.get(), error)) return Fail(error);
            cairo_surface_flush(band->surface.get());
        }
        // The raster's rows, as the PNG encoder takes them: 8-bit RGB, opaque.
        vswpgconv::PngBitmapOptions png;
        png.maxPixels = options_.maxPixels;
        png.threads = options_.threads;
        vswpgconv::PngBitmap encoder(out_, png);
        vswpgconv::BitmapInfo info;
        info.width = static_cast<uint32_t>(size_.width);
        info.height = static_cast<uint32_t>(size_.height);
        info.bitsPerPixel = 24;
        info.bytesPerLine = info.width * 3;
        if (!encoder.Begin(info)) return false;
        std::vector<uint8_t> rgb(info.bytesPerLine);
        for (auto &band : bands_) {
            const unsigned char *data = cairo_image_surface_get_data(band->surface.get());
            const int stride = cairo_image_surface_get_stride(band->surface.get());
            for (uint32_t y = 0; y < band->rows; ++y) {
                const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride);
                for (uint32_t x = 0; x < info.width; ++x) {
                    rgb[3 * x] = static_cast<uint8_t>(row[x] >> 16);
                    rgb[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
                    rgb[3 * x + 2] = static_cast<uint8_t>(row[x]);
                }
                if (!encoder.Line(band->top + y, rgb.data())) return false;
            }
            band->cr.reset();
            band->surface.reset();
        }
        return encoder.End();
    }

    std::string error() const override { return error_; }

private:
    size_t Target() const { return options_.page == 0 ? 1 : options_.page; }
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    void Share(std::shared_ptr<const Piece> piece) {
        for (auto &band : bands_) {
            if (band->thread.joinable())
                band->queue.Push(piece);
            else
                band->Draw(*piece);
        }
    }
    // Every band's thread has drawn what it was given and ended.
    void Stop() {
        for (auto &band : bands_)
            if (band->thread.joinable()) band->queue.Close();
        for (auto &band : bands_)
            if (band->thread.joinable()) band->thread.join();
    }

    RenderOptions options_;
    vswpgconv::OutputSink &out_;
    Picture frame_;
    RasterSize size_;
    double work_ = 0, bound_ = 0;
    std::vector<std::unique_ptr<Band>> bands_;
    std::string error_;
};

}  // namespace

std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &options, vswpgconv::OutputSink &out) {
    return std::make_unique<BandedPngSink>(options, out);
}

#else  // no Cairo in this build

std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &, vswpgconv::OutputSink &) { return nullptr; }
bool GlyphIndices(vswpgconv::Face, std::string_view, std::vector<unsigned long> &indices) {
    indices.clear();
    return false;
}
std::vector<Segment> GlyphOutline(vswpgconv::Face, unsigned long) { return {}; }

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
