/*
 * Renders a decoded picture as PNG or PDF through Cairo and sends the encoded bytes to a stream
 * chunk by chunk. Both writers take the same path: check the request, size the output, make a
 * surface, draw, test the context's status, then finish the output. Vector pages go through a
 * painter that maps WPG units to device units, while bitmaps become an image surface that is
 * scaled onto the page. Failures come back as false with a message in the error argument. A build
 * without Cairo keeps the size calculation and replaces the writers with functions that only
 * report an error.
 */
#include "host/cairo_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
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

// Rounds each side to whole pixels and keeps it between 1 and 10^12, so that llround gets a value
// it can represent: 2.5 becomes 3, 0.2 becomes 1. NaN and infinity also become 1. Nothing is
// allocated here, and WritePng applies the real limits.
RasterSize PngSize(const Picture &picture, double scale) {
    const OutputSize size = PixelSize(picture, scale);
    auto side = [](double v) -> uint64_t {
        if (!std::isfinite(v) || v < 1) return 1;
        return v > 1e12 ? uint64_t{1000000000000} : static_cast<uint64_t>(std::llround(v));
    };
    return {side(size.width), side(size.height)};
}

#if VSWPG_HAVE_CAIRO

namespace {

// The page to draw for a one-page format, or an error.
bool CheckPage(const Picture &picture, size_t page, std::string &error) {
    const size_t pages = PageCount(picture);
    // Page 0 passes too: WritePng takes it as page 1, WritePdf as all pages.
    if (page <= pages) return true;
    error = "page " + std::to_string(page) + " does not exist (the picture has " + std::to_string(pages) +
            (pages == 1 ? " page)" : " pages)");
    return false;
}

bool CheckPicture(const Picture &picture, const RenderOptions &options, std::string &error) {
    if (picture.kind == PictureKind::None) {
        error = "there is no picture to write";
        return false;
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative scales.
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

}  // namespace

namespace {

// Cairo objects are reference counted, so these deleters drop one reference. An object that Cairo
// still uses, such as a pattern set as a source, lives on until Cairo lets go of it.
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

// The closure is the output stream, which must outlive the surface since Cairo may call this until
// the surface is finished. A failed stream turns into a Cairo write error, which the writers see
// in the status they check at the end.
cairo_status_t WriteToStream(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<std::ostream *>(closure);
    out->write(reinterpret_cast<const char *>(data), length);
    return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

void SetColor(cairo_t *cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Draws the pages of a vector picture: WPG units in, device units out.
class VectorPainter {
public:
    // The picture and the context are borrowed and must outlive the painter; sx and sy are device
    // units per WPG unit.
    VectorPainter(const VectorPicture &picture, cairo_t *cr, double sx, double sy)
        : p_(picture), cr_(cr), sx_(sx), sy_(sy) {}

    void Page(const vswpghost::Page &page);

private:
    void Item(const vswpghost::Item &item);
    void Text(const vswpghost::Item &item, const Attributes &a);
    cairo_pattern_t *Hatch(const Brush &brush);

    const VectorPicture &p_;
    cairo_t *cr_;
    double sx_, sy_;
    // Hatch tiles by kind and packed colour, owned here and reused across the pages one painter
    // draws.
    std::map<std::pair<uint16_t, uint32_t>, PatternPtr> hatches_;
};

void VectorPainter::Page(const vswpghost::Page &page) {
    const WpgVectorHeader &h = p_.header;
    cairo_save(cr_);
    // Device x = (x - left) * sx, device y = (top - y) * sy: y grows upward in the picture.
    cairo_matrix_t m;
    cairo_matrix_init(&m, sx_, 0, 0, -sy_, -h.left * sx_, h.top * sy_);
    // Replaces the whole matrix instead of adding to it. With left 100 and sx 0.5, x = 300 lands
    // at 0.5 * 300 - 50 = 100.
    cairo_set_matrix(cr_, &m);
    cairo_rectangle(cr_, h.left, h.bottom, p_.width(), p_.height());
    SetColor(cr_, Background(p_));
    // The fill keeps the rectangle so that the same path becomes the clip: items cannot paint
    // outside the picture's frame. The restore at the end lifts the clip and the matrix before the
    // next page.
    cairo_fill_preserve(cr_);
    cairo_clip(cr_);
    for (const vswpghost::Item &item : page.items) Item(item);
    cairo_restore(cr_);
}

// Returns a pattern that the cache owns, so the caller must not destroy it and may use it only
// while the painter lives.
cairo_pattern_t *VectorPainter::Hatch(const Brush &brush) {
    const Rgb color = ResolveColor(brush.color, p_.palette);
    // An unknown hatch kind is drawn as horizontal lines. The key is built from the corrected
    // kind, so both share one tile.
    const uint16_t kind = brush.hatch <= kHatchDiagonalCross ? brush.hatch : kHatchHorizontal;
    const auto key = std::make_pair(kind, uint32_t{color.r} | uint32_t{color.g} << 8 | uint32_t{color.b} << 16);
    auto found = hatches_.find(key);
    if (found != hatches_.end()) return found->second.get();

    // One tile in user space (WPG units, y up), repeated: the pattern matrix stays the identity.
    // The lines alone: an opaque hatch fills its background beneath them first, so that no seam
    // of the tiles lets what lies beneath show through.
    const double s = kHatchSpacing, half = s / 2;
    // The extents bound the tile, so whatever is drawn beyond them is cut off.
    cairo_rectangle_t extents = {0, 0, s, s};
    SurfacePtr tile(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    ContextPtr t(cairo_create(tile.get()));
    auto line = [&](double x1, double y1, double x2, double y2) {
        cairo_move_to(t.get(), x1, y1);
        cairo_line_to(t.get(), x2, y2);
    };
    if (kind == kHatchHorizontal || kind == kHatchCross) line(0, half, s, half);
    if (kind == kHatchVertical || kind == kHatchCross) line(half, 0, half, s);
    // "/" rises to the right, with y up; the neighbouring tiles' pieces cover the corners.
    if (kind == kHatchForward || kind == kHatchDiagonalCross) {
        line(0, 0, s, s);
        // With a spacing of 10, this piece runs from (-5, 5) to (5, 15) through the corner (0,
        // 10), and the next one passes through (10, 0). Without them the line's thickness would be
        // notched where tiles meet.
        line(-half, half, half, s + half);
        line(half, -half, s + half, half);
    }
    if (kind == kHatchBackward || kind == kHatchDiagonalCross) {
        line(0, s, s, 0);
        line(-half, half, half, -half);
        line(half, s + half, s + half, half);
    }
    SetColor(t.get(), color);
    cairo_set_line_width(t.get(), kHatchLineWidth);
    cairo_stroke(t.get());
    t.reset();
    // The pattern takes its own reference to the tile surface, so the local pointer may go at the
    // end of the function.
    PatternPtr pattern(cairo_pattern_create_for_surface(tile.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    // Taken before the move, which leaves the local pointer empty.
    cairo_pattern_t *raw = pattern.get();
    hatches_.emplace(key, std::move(pattern));
    return raw;
}

// Builds one path, fills it and then strokes it, so that the pen lies over the edge of the fill.
// Text items have no outline and take their own route.
void VectorPainter::Item(const vswpghost::Item &item) {
    const Attributes &a = p_.states[item.state];
    if (item.kind == ItemKind::Text) return Text(item, a);
    const Outline outline = ItemOutline(p_, item);
    if (outline.segments.empty()) return;
    cairo_new_path(cr_);
    for (const Segment &s : outline.segments) {
        switch (s.kind) {
        case SegmentKind::Move: cairo_move_to(cr_, s.p[0].x, s.p[0].y); break;
        case SegmentKind::Line: cairo_line_to(cr_, s.p[0].x, s.p[0].y); break;
        case SegmentKind::Cubic:
            cairo_curve_to(cr_, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
            break;
        case SegmentKind::Close: cairo_close_path(cr_); break;
        }
    }
    if (outline.fillable && a.brush.style != kBrushNone) {
        // With the even-odd rule, areas that a self-crossing outline covers twice stay open.
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        if (a.brush.style == kBrushHatched) {
            // The mode matters only for hatches, because a solid brush covers the whole area
            // anyway. An opaque hatch first gets the picture's background colour between its
            // lines.
            if (a.mode == kModeOpaque) {
                SetColor(cr_, Background(p_));
                cairo_fill_preserve(cr_);
            }
            cairo_set_source(cr_, Hatch(a.brush));
        } else {
            SetColor(cr_, ResolveColor(a.brush.color, p_.palette));
        }
        // Keeps the path for the stroke below.
        cairo_fill_preserve(cr_);
    }
    if (a.pen.style != kPenNone) {
        // A width of 0 is a hairline: one device pixel (or point).
        const double width = a.pen.width != 0 ? a.pen.width : 1.0 / std::max(sx_, sy_);
        cairo_set_line_width(cr_, width);
        std::vector<double> dashes = DashPattern(a.pen.style);
        // Dash lengths are multiples of the pen width: a pattern of 3, 1 with width 20 gives 60,
        // 20 in WPG units. A hairline has no width to multiply by, so it uses a fixed unit.
        const double unit = a.pen.width != 0 ? a.pen.width : 12.5;
        for (double &d : dashes) d *= unit;
        // An empty pattern passes a count of 0, which turns dashing off. The call is needed for
        // solid pens too, since the context keeps the dashes of the item before.
        cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
        SetColor(cr_, ResolveColor(a.pen.color, p_.palette));
        cairo_stroke(cr_);
    }
    // Without a pen the path is still there after the fill. Saving and restoring the context does
    // not cover the path, so a leftover would join the next page's frame rectangle.
    cairo_new_path(cr_);
}

// Stacks transforms from the outside in: the rotation about a centre, the move to the anchor, the
// font's own angle, then the flip. Each works in the space set up by those before it, so their
// order cannot change.
void VectorPainter::Text(const vswpghost::Item &item, const Attributes &a) {
    const std::string text = TextUtf8(p_, item);
    if (text.empty()) return;
    const Font &f = a.font;
    cairo_save(cr_);
    const Rotation &r = a.rotation;
    // Angles are tenths of a degree, so 3600 is a full turn and needs no rotation. As y grows
    // upward here, positive angles turn counter-clockwise.
    if (r.active && r.angle % 3600 != 0) {
        cairo_translate(cr_, r.centerX, r.centerY);
        cairo_rotate(cr_, r.angle / 10.0 * kPi / 180);
        cairo_translate(cr_, -r.centerX, -r.centerY);
    }
    cairo_translate(cr_, item.x1, item.y1);
    cairo_rotate(cr_, f.angle / 10.0 * kPi / 180);
    cairo_scale(cr_, 1, -1);  // glyphs upright: text space has y down
    cairo_select_font_face(cr_, GenericFamily(f.family), CAIRO_FONT_SLANT_NORMAL,
                           f.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The size is in WPG units, since the page matrix still applies. Font and size must be set
    // before the extents are measured, as the alignment depends on them.
    cairo_set_font_size(cr_, TextHeight(f));
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, text.c_str(), &te);
    double dx = 0, dy = 0;
    switch (HorizontalAlignment(item.alignment)) {
    case HAlign::Left: break;
    // Uses the advance, not the inked width, so leading and trailing spaces count in the
    // alignment.
    case HAlign::Centre: dx = -te.x_advance / 2; break;
    case HAlign::Right: dx = -te.x_advance; break;
    }
    switch (VerticalAlignment(item.alignment)) {
    // y points down in text space: with an ascent of 80 the baseline goes 80 below the anchor,
    // putting the top of the font on it. Bottom alignment raises the baseline by the descent
    // instead.
    case VAlign::Top: dy = fe.ascent; break;
    case VAlign::Bottom: dy = -fe.descent; break;
    case VAlign::Baseline: break;
    }
    SetColor(cr_, ResolveColor(a.textColor, p_.palette));
    cairo_move_to(cr_, dx, dy);
    cairo_show_text(cr_, text.c_str());
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

// The bitmap's pixels as an image surface of the lines that arrived; null when none did.
SurfacePtr BitmapSurface(const BitmapPicture &b, uint32_t &firstRow) {
    const uint32_t width = b.header.width, height = b.header.height;
    // More lines than the header's height are ignored.
    const uint32_t rows = std::min(b.linesReceived, height);
    // When the first line is the bottom one, the lines that arrived fill the lowest rows: 30 of
    // 100 lines start at row 70.
    firstRow = kFirstLineIsTop ? 0 : height - rows;
    if (rows == 0) return nullptr;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(rows)));
    // Null here means that the surface could not be made; the caller tells this from an empty
    // bitmap by linesReceived.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Direct pixel access must be framed by this flush and the mark-dirty call after the loop, or
    // Cairo may work with stale contents.
    cairo_surface_flush(surface.get());
    unsigned char *data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<uint8_t> rgb(size_t{width} * 3);
    for (uint32_t y = 0; y < rows; ++y) {
        // Clears what the previous row left, so pixels that BitmapRow does not write come out
        // black.
        std::fill(rgb.begin(), rgb.end(), 0);
        BitmapRow(b, firstRow + y, rgb.data());
        // The stride is in bytes and may exceed four times the width, so rows are found by it.
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride);
        // Packs each pixel as one native 32-bit value: 0x11, 0x22, 0x33 becomes 0xFF112233.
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
        // A bitmap without lines is not an error; it leaves the page blank.
        if (b.linesReceived == 0) return true;
        error = "cannot hold the bitmap in memory";
        return false;
    }
    cairo_save(cr);
    cairo_scale(cr, sx, sy);
    // Placed after the scale, so offsets count bitmap pixels. The source and the rectangle share
    // firstRow; rows that never arrived stay unpainted.
    cairo_set_source_surface(cr, image.get(), 0, firstRow);
    // The filter belongs to the current source, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, firstRow, b.header.width, std::min(b.linesReceived, uint32_t{b.header.height}));
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

// A context keeps its first error and ignores later drawing, so one check after all drawing is
// enough.
bool Drawn(cairo_t *cr, std::string &error) {
    const cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = std::string("drawing failed: ") + cairo_status_to_string(status);
    return false;
}

}  // namespace

bool CairoAvailable() { return true; }

// Call only when no Cairo object is left alive. Cairo goes first because its font caches may hold
// fontconfig objects.
void ReleaseCairoCaches() {
    cairo_debug_reset_static_data();
#if VSWPG_HAVE_FONTCONFIG
    FcFini();
#endif
}

bool WritePng(const Picture &picture, const RenderOptions &options, std::ostream &out, std::string &error) {
    if (!CheckPicture(picture, options, error)) return false;
    const RasterSize size = PngSize(picture, options.scale);
    // The sides are tested before the product: two sides of 10^12 would overflow 64 bits.
    if (size.width > kMaxRasterSide || size.height > kMaxRasterSide || size.width * size.height > kMaxRasterPixels) {
        error = "the PNG would be " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                " pixels, above the limit of " + std::to_string(kMaxRasterSide) + " pixels a side and " +
                std::to_string(kMaxRasterPixels) + " pixels in all (choose a smaller --scale or --dpi)";
        return false;
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width),
                                                  static_cast<int>(size.height)));
    // Cairo reports failure through the status of the returned object, not by a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot allocate the PNG raster";
        return false;
    }
    ContextPtr cr(cairo_create(surface.get()));
    if (picture.kind == PictureKind::Vector) {
        const VectorPicture &v = picture.vector;
        // Page numbers start at 1, and 0 means the first page, as a PNG holds just one.
        const size_t page = options.page == 0 ? 1 : options.page;
        // sx, sy: device pixels per WPG unit, the rounding of the raster size included.
        VectorPainter(v, cr.get(), size.width / static_cast<double>(std::max(v.width(), 1)),
                      size.height / static_cast<double>(std::max(v.height(), 1)))
            .Page(v.pages[page - 1]);
    } else {
        const WpgBitmapHeader &h = picture.bitmap.header;
        if (!PaintBitmap(cr.get(), picture.bitmap, static_cast<double>(size.width) / h.width,
                         static_cast<double>(size.height) / h.height, error))
            return false;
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
    // 96 pixels become 72 points, and neither side goes below one point.
    const double width = std::max(px.width * 0.75, 1.0), height = std::max(px.height * 0.75, 1.0);
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(&WriteToStream, &out, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot start the PDF output";
        return false;
    }
    ContextPtr cr(cairo_create(surface.get()));
    if (picture.kind == PictureKind::Vector) {
        const VectorPicture &v = picture.vector;
        // One painter serves all pages, so hatch tiles are built once. The divisors are at least 1
        // to avoid dividing by zero.
        VectorPainter painter(v, cr.get(), width / std::max(v.width(), 1), height / std::max(v.height(), 1));
        const size_t first = options.page == 0 ? 1 : options.page;
        const size_t last = options.page == 0 ? v.pages.size() : options.page;
        for (size_t page = first; page <= last; ++page) {
            painter.Page(v.pages[page - 1]);
            // Emits the page and starts a blank one for the next round.
            cairo_show_page(cr.get());
        }
    } else {
        const WpgBitmapHeader &h = picture.bitmap.header;
        if (!PaintBitmap(cr.get(), picture.bitmap, width / h.width, height / h.height, error)) return false;
        cairo_show_page(cr.get());
    }
    if (!Drawn(cr.get(), error)) return false;
    cr.reset();
    // Finishing writes the rest of the document, so write errors can still appear here and the
    // status must be read afterwards. On failure the stream may already hold part of a PDF.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || !out) {
        error = "cannot write the PDF output";
        return false;
    }
    return true;
}

#else  // no Cairo in this build

bool CairoAvailable() { return false; }

void ReleaseCairoCaches() {}

// Writes nothing to the stream.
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
