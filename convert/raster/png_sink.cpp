#include "convert/raster/png_sink.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include <cairo.h>

#include "convert/pixels/glyph_outline.h"
#include "convert/pixels/pixel_space.h"
#include "convert/pixels/scaled_font_lock.h"
#include "convert/pixels/cairo_handles.h"
#include "convert/png/png_bitmap.h"
#include "convert/png/rgba_png.h"
#include "convert/raster/cairo_shape.h"
#include "convert/raster/glyph_faces.h"
#include "convert/raster/png_work.h"

namespace vswpgconv {

namespace {

void SetColor(cairo_t *cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Draws the pages of a vector picture in output pixels (convert/pixel_space.h).
class VectorPainter {
public:
    // The page is width x height output pixels; unit: device units per pixel (1 for a raster).
    VectorPainter(const VectorPicture &picture, cairo_t *cr, double width, double height, double unit, bool raster)
        : p_(&picture), cr_(cr), width_(width), height_(height), unit_(unit), raster_(raster),
          frame_(FrameOf(picture, width, height)) {}

    // What BeginPage lays behind the drawing; nullopt: nothing (the raster stays transparent).
    void SetBackdrop(std::optional<Rgb> colour) { backdrop_ = colour; }
    // The frame's background and clip; then items; then the end of the page.
    void BeginPage();
    // The item of window, which need not outlive the call.
    void Item(const VectorPicture &window, const vswpgconv::Item &item) {
        const VectorPicture *own = p_;
        p_ = &window;
        Item(item);
        p_ = own;
    }
    void Bitmap(const PlacedBitmap &placed);
    void Shape(const PixelShape &shape) { PaintShape(cr_, shape, raster_); }
    void EndPage() { cairo_restore(cr_); }

private:
    void Item(const vswpgconv::Item &item);
    void Text(const vswpgconv::Item &item);
    cairo_pattern_t *Hatch(const Brush &brush);

    const VectorPicture *p_;
    cairo_t *cr_;
    double width_, height_, unit_;
    bool raster_;
    PixelFrame frame_;
    std::map<std::pair<uint16_t, uint32_t>, PatternPtr> hatches_;
    double hatchPixels_ = 0;  // of the tiles kept
    std::optional<Rgb> backdrop_;
};

void VectorPainter::BeginPage() {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_scale(cr_, unit_, unit_);
    cairo_rectangle(cr_, 0, 0, width_, height_);
    if (backdrop_) {
        SetColor(cr_, *backdrop_);
        cairo_fill_preserve(cr_);
    }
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

void VectorPainter::Item(const vswpgconv::Item &item) {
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

    const std::vector<double> dashes = DashPixels(a.pen.style, pen);
    SetColor(cr_, ResolveColor(a.pen.color, p_->palette));
    if (const Outline filled = PenDashOutline(outline, pen, dashes); !filled.segments.empty()) {
        cairo_new_path(cr_);
        for (const Segment &s : filled.segments) AddSegment(cr_, s);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr_);
        return;
    }
    cairo_set_line_width(cr_, pen);
    if (!raster_ || segments.size() <= kStrokePiece + 2) {
        for (const Segment &s : segments) AddSegment(cr_, s);
        cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), DashOffset(dashes, pen));
        cairo_stroke(cr_);
        return;
    }
    StrokeInPieces(cr_, segments, 0, segments.size(), dashes, DashOffset(dashes, pen));
}

void VectorPainter::Text(const vswpgconv::Item &item) {
    TextPlacement text;
    if (!PlaceText(*p_, item, frame_, text)) return;
    std::vector<unsigned long> indices;
    if (!CairoGlyphIndices(text.face, text.latin1, indices)) return;
    cairo_save(cr_);
    cairo_translate(cr_, text.x, text.y);
    cairo_rotate(cr_, DegreesToRadians(-text.angle));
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
            for (const Segment &s : CairoGlyphOutline(text.face, indices[i])) AddSegment(cr_, s);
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
    SurfacePtr surface = BitmapSurface(width, height, error);
    if (!surface) return false;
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
    PaintBitmapSurface(cr, surface.get(), box.vx0, box.vy0, width, height);
    return true;
}

void VectorPainter::Bitmap(const PlacedBitmap &placed) {
    if (placed.skewed) {
        std::string error;
        PaintSkewed(cr_, *placed.bitmap, SkewPixels(placed, frame_, width_, height_), error);
        return;
    }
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

Status StatusOf(cairo_status_t status) {
    return status == CAIRO_STATUS_NO_MEMORY ? Status::OutOfMemory : Status::OutputFailed;
}

// Whether bytes more of address space can be had now. Some of Cairo's paths do not survive a
// failed allocation, so the room they need is asked for first, and given back at once.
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

}  // namespace

namespace {

// One item as the bands take it: one copy of its window (its points, characters and attributes,
// with the picture's palette) that every band reads, made once; or a bitmap or a shape of the
// picture. bytes: about what it holds, for the queues' bound.
struct Piece {
    VectorPicture window;
    vswpgconv::Item item;
    std::shared_ptr<const PlacedBitmap> bitmap;
    std::shared_ptr<const PixelShape> shape;
    size_t bytes = sizeof(Piece);
    RowSpan rows;  // those it may touch: a band of other rows passes over it
};

// The items for one band, in order, at most kQueued and kQueuedBytes ahead of the band's drawing:
// the reader waits for the slowest band, so that the pieces alive, which every band shares, stay
// within about kQueuedBytes however big the picture and however fast it is read.
class PieceQueue {
public:
    static constexpr size_t kQueued = 512;
    static constexpr size_t kQueuedBytes = size_t{32} << 20;

    void Push(std::shared_ptr<const Piece> piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A piece above the bytes alone still goes when the queue is empty.
        room_.wait(lock, [&] {
            return queue_.empty() || (queue_.size() < kQueued && bytes_ + piece->bytes <= kQueuedBytes);
        });
        bytes_ += piece->bytes;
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
        bytes_ -= piece->bytes;
        room_.notify_one();
        return piece;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::shared_ptr<const Piece>> queue_;
    size_t bytes_ = 0;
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
    bool outOfMemory = false;  // the band's own, read once its thread has ended

    void Draw(const Piece &piece) {
        if (!piece.rows.Meets(top, top + rows)) return;
        if (piece.bitmap) return painter->Bitmap(*piece.bitmap);
        if (piece.shape) return painter->Shape(*piece.shape);
        painter->Item(piece.window, piece.item);
    }
    // Draws what comes until the queue closes. A piece the band has no memory for ends its drawing
    // (said at the end as running out of memory) but not its taking: the reader must never wait on
    // a band that stopped.
    void Run() {
        while (std::shared_ptr<const Piece> piece = queue.Pop()) {
            if (outOfMemory) continue;
#if defined(__cpp_exceptions)
            try {
                Draw(*piece);
            } catch (const std::bad_alloc &) {
                outOfMemory = true;
            }
#else
            Draw(*piece);
#endif
        }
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
        if (picture.kind != PictureKind::Vector)
            return Fail("the PNG drawing takes vector pictures only", Status::Unsupported);
        if (!(options_.scale > 0) || !std::isfinite(options_.scale))
            return Fail("the scale must be a positive number", Status::Unsupported);
        std::string error;
        size_ = PngSize(frame_, options_.scale);
        if (!RasterFits(size_, options_, error)) return Fail(error, Status::Bound);
        work_ = BackgroundWork(size_);
        bound_ = PngWorkBound(options_, size_);
        const VectorPicture &v = frame_.vector;
        pixels_ = FrameOf(v, static_cast<double>(size_.width), static_cast<double>(size_.height));
        const unsigned count = BandCount(size_.height, options_.threads);
        const uint32_t height = static_cast<uint32_t>(size_.height);
        for (unsigned i = 0; i < count; ++i) {
            auto band = std::make_unique<Band>();
            band->top = static_cast<uint32_t>(uint64_t{height} * i / count);
            band->rows = static_cast<uint32_t>(uint64_t{height} * (i + 1) / count) - band->top;
            band->surface.reset(cairo_image_surface_create(Transparent() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                           static_cast<int>(size_.width),
                                                           static_cast<int>(band->rows)));
            if (cairo_surface_status(band->surface.get()) != CAIRO_STATUS_SUCCESS)
                return Fail("out of memory while allocating the PNG raster", Status::OutOfMemory);
            cairo_surface_set_device_offset(band->surface.get(), 0, -static_cast<double>(band->top));
            band->cr.reset(cairo_create(band->surface.get()));
            band->window = v;
            band->painter = std::make_unique<VectorPainter>(band->window, band->cr.get(), static_cast<double>(size_.width),
                                                            static_cast<double>(size_.height), 1, true);
            band->painter->SetBackdrop(BackdropColour(v, options_.background));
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

    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override {
        if (bands_.empty() || page != Target()) return true;
        RowSpan rows;
        work_ += ItemWork(window, item, size_, &rows);
        if (work_ > bound_) return Fail(TooComplex(work_, bound_), Status::Bound);
        const uint64_t edges = item.kind == ItemKind::Text ? 4096 : uint64_t{item.count} + 64;
        if (!Headroom(kDrawingRoom + kRoomPerEdge * edges))
            return Fail("out of memory while drawing the picture", Status::OutOfMemory);
        auto piece = std::make_shared<Piece>();
        VectorPicture &copy = piece->window;
        copy.header = frame_.vector.header;
        copy.paletteSent = frame_.vector.paletteSent;
        copy.palette = frame_.vector.palette;
        copy.states.assign(1, window.states[item.state]);
        copy.points = window.points;
        copy.text = window.text;
        piece->item = item;
        piece->item.state = 0;
        piece->rows = rows;
        piece->bytes += copy.palette.size() * sizeof(Rgb) + copy.points.size() * sizeof(VobjPoint) + copy.text.size();
        Share(std::move(piece));
        return true;
    }

    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const VectorPicture &, const PlacedBitmap &bitmap, size_t page) override {
        if (bands_.empty() || page != Target()) return true;
        work_ += BitmapWork(frame_.vector, bitmap, size_);
        if (work_ > bound_) return Fail(TooComplex(work_, bound_), Status::Bound);
        auto piece = std::make_shared<Piece>();
        piece->bitmap = std::make_shared<const PlacedBitmap>(bitmap);
        Share(std::move(piece));
        return true;
    }

    bool Shape(const VectorPicture &, const vswpgconv::Shape &shape, size_t page) override {
        if (bands_.empty() || page != Target()) return true;
        auto pixels = std::make_shared<const PixelShape>(ShapePixels(shape, pixels_));
        RowSpan rows;
        work_ += ShapeWork(*pixels, size_, &rows);
        if (work_ > bound_) return Fail(TooComplex(work_, bound_), Status::Bound);
        if (!Headroom(kDrawingRoom + kRoomPerEdge * (uint64_t{pixels->outline.segments.size()} + 64)))
            return Fail("out of memory while drawing the picture", Status::OutOfMemory);
        auto piece = std::make_shared<Piece>();
        piece->bytes += pixels->outline.segments.size() * sizeof(Segment) + pixels->stroke.dashes.size() * sizeof(double);
        piece->shape = std::move(pixels);
        piece->rows = rows;
        Share(std::move(piece));
        return true;
    }

    bool End(size_t pages) override {
        if (const std::string missing = MissingPage(options_.page, pages); !missing.empty())
            return Fail(missing, Status::NoSuchPage);
        Stop();
        for (auto &band : bands_) {
            if (band->outOfMemory) return Fail("out of memory while drawing the picture", Status::OutOfMemory);
            band->painter->EndPage();
            // Cairo stops drawing at its first failure and keeps it.
            const cairo_status_t drawn = cairo_status(band->cr.get());
            if (drawn != CAIRO_STATUS_SUCCESS) return Fail(Failure(drawn, "drawing the picture"), StatusOf(drawn));
            cairo_surface_flush(band->surface.get());
        }
        // The raster's rows, as the PNG encoder takes them: 8-bit RGB, opaque.
        vswpgconv::PngBitmapOptions png;
        png.maxPixels = options_.maxPixels;
        png.threads = options_.threads;
        png.dpi = options_.dpi;
        if (Transparent()) return WriteRgba(png);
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

    Status status() const override { return status_; }
    std::string error() const override { return error_; }

private:
    size_t Target() const { return options_.page == 0 ? 1 : options_.page; }
    bool Transparent() const { return options_.background.kind == Backdrop::Kind::None; }
    // The raster without a background: Cairo keeps premultiplied ARGB, a PNG straight RGBA.
    bool WriteRgba(const vswpgconv::PngBitmapOptions &png) {
        vswpgconv::RgbaPng encoder(out_, png);
        if (!encoder.Begin(static_cast<uint32_t>(size_.width), static_cast<uint32_t>(size_.height)))
            return Fail(encoder.error());
        std::vector<uint8_t> rgba(static_cast<size_t>(size_.width) * 4);
        for (auto &band : bands_) {
            const unsigned char *data = cairo_image_surface_get_data(band->surface.get());
            const int stride = cairo_image_surface_get_stride(band->surface.get());
            for (uint32_t y = 0; y < band->rows; ++y) {
                const auto *row = reinterpret_cast<const uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride);
                for (size_t x = 0; x < size_.width; ++x) {
                    const uint32_t p = row[x];
                    const uint32_t a = p >> 24;
                    uint8_t *q = rgba.data() + x * 4;
                    for (int c = 0; c < 3; ++c) {
                        const uint32_t v = (p >> (16 - 8 * c)) & 0xff;
                        q[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
                    }
                    q[3] = static_cast<uint8_t>(a);
                }
                if (!encoder.Row(rgba.data())) return Fail(encoder.error());
            }
            band->cr.reset();
            band->surface.reset();
        }
        if (!encoder.End()) return Fail(encoder.error());
        return true;
    }
    bool Fail(std::string why, Status status = Status::OutputFailed) {
        if (!error_.empty()) return false;
        error_ = std::move(why);
        status_ = status;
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
    PixelFrame pixels_;  // the bands' output pixels
    double work_ = 0, bound_ = 0;
    std::vector<std::unique_ptr<Band>> bands_;
    std::string error_;
    Status status_ = Status::OutputFailed;
};

// The estimate alone, over a first reading of the picture: a picture above the bound is refused
// before any of it is drawn, at the cost of reading it twice (a small part of the drawing). A
// bitmap picture ends the reading at once: its PNG is not drawn.
class PngWorkCheck : public PictureSink {
public:
    explicit PngWorkCheck(const RenderOptions &options) : options_(options) {}

    bool Begin(const Picture &picture) override {
        if (picture.kind != PictureKind::Vector || !(options_.scale > 0) || !std::isfinite(options_.scale))
            return false;  // the drawing's own sink says why, if it must
        frame_ = picture;
        size_ = PngSize(frame_, options_.scale);
        std::string error;
        if (!RasterFits(size_, options_, error)) return false;
        pixels_ = FrameOf(frame_.vector, static_cast<double>(size_.width), static_cast<double>(size_.height));
        work_ = BackgroundWork(size_);
        bound_ = PngWorkBound(options_, size_);
        return true;
    }
    bool Item(const VectorPicture &window, const vswpgconv::Item &item, size_t page) override {
        return page != Target() || Add(ItemWork(window, item, size_));
    }
    bool TakesBitmaps() const override { return true; }
    bool Bitmap(const VectorPicture &, const PlacedBitmap &bitmap, size_t page) override {
        return page != Target() || Add(BitmapWork(frame_.vector, bitmap, size_));
    }
    bool Shape(const VectorPicture &, const vswpgconv::Shape &shape, size_t page) override {
        return page != Target() || Add(ShapeWork(ShapePixels(shape, pixels_), size_));
    }
    bool End(size_t) override { return true; }
    Status status() const override { return Status::Bound; }
    std::string error() const override { return error_; }

private:
    size_t Target() const { return options_.page == 0 ? 1 : options_.page; }
    bool Add(double work) {
        work_ += work;
        if (work_ <= bound_) return true;
        error_ = TooComplex(work_, bound_);
        return false;
    }

    RenderOptions options_;
    Picture frame_;
    RasterSize size_;
    PixelFrame pixels_;
    double work_ = 0, bound_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<PictureSink> NewPngWorkCheck(const RenderOptions &options) {
    return std::make_unique<PngWorkCheck>(options);
}

std::unique_ptr<PictureSink> NewPngSink(const RenderOptions &options, vswpgconv::OutputSink &out) {
    return std::make_unique<BandedPngSink>(options, out);
}


}  // namespace vswpgconv
