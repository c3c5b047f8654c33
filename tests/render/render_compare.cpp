// Compares two PNG pictures of one drawing pixel by pixel: the share of pixels whose colour differs
// by more than a tenth (in any of red, green and blue, after laying each picture on white) is
// printed and compared with a limit.
//
// Usage: render_compare REFERENCE.png OTHER.png LIMIT_PERCENT [DIFF.png]
//        render_compare --size PICTURE.png     (prints "WIDTH HEIGHT")
//        render_compare --probe PICTURE.png X Y RRGGBB [X Y RRGGBB ...]
//            (whether each pixel has that colour, within a tenth; exit 1 when one has not)
//        render_compare --crop PICTURE.png WIDTH HEIGHT OUT.png
//            (the top-left WIDTH x HEIGHT pixels, for a screenshot taken in a larger window)
//        render_compare --crisp PICTURE.png LIMIT_PERCENT
//            (of a drawing in black on white, the share of its inked pixels that are grey: neither
//            within a quarter of black nor within a tenth of white; exit 1 above the limit)
// Exit status: 0 within the limit, 1 above it or when the sizes differ, 2 when a file cannot be
// read. DIFF.png, when given, shows the differing pixels in red over a pale copy of the reference.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct SurfaceFree {
    void operator()(cairo_surface_t *s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// A tenth of the range of a channel.
constexpr int kTolerance = 255 / 10;

// The picture laid on white, as 24-bit RGB in Cairo's own pixel format.
Surface Load(const char *path) {
    Surface png(cairo_image_surface_create_from_png(path));
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    const int w = cairo_image_surface_get_width(png.get()), h = cairo_image_surface_get_height(png.get());
    Surface flat(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    cairo_t *cr = cairo_create(flat.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, png.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(flat.get());
    return flat;
}

uint32_t Pixel(cairo_surface_t *s, int x, int y) {
    const unsigned char *row = cairo_image_surface_get_data(s) + static_cast<size_t>(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t *>(row)[x];
}

bool Differs(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (std::abs(d) > kTolerance) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--size") {
        const Surface s = Load(argv[2]);
        if (s == nullptr) {
            std::fprintf(stderr, "render_compare: cannot read %s\n", argv[2]);
            return 2;
        }
        std::printf("%d %d\n", cairo_image_surface_get_width(s.get()), cairo_image_surface_get_height(s.get()));
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--probe") {
        const Surface s = Load(argv[2]);
        if (s == nullptr || (argc - 3) % 3 != 0) {
            std::fprintf(stderr, "render_compare: cannot read %s, or probes are not X Y RRGGBB\n", argv[2]);
            return 2;
        }
        const int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
        int wrong = 0;
        for (int i = 3; i + 2 < argc; i += 3) {
            const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
            const auto want = static_cast<uint32_t>(std::strtoul(argv[i + 2], nullptr, 16));
            const bool inside = x >= 0 && y >= 0 && x < w && y < h;
            const uint32_t got = inside ? Pixel(s.get(), x, y) & 0xFFFFFF : 0;
            if (!inside || Differs(got, want)) {
                std::printf("pixel %d, %d is %06x, not %06x\n", x, y, got, want);
                ++wrong;
            }
        }
        if (wrong == 0) std::printf("every probed pixel has its colour\n");
        return wrong == 0 ? 0 : 1;
    }
    if (argc == 6 && std::string(argv[1]) == "--crop") {
        const Surface s = Load(argv[2]);
        const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
        if (s == nullptr || w <= 0 || h <= 0 || w > cairo_image_surface_get_width(s.get()) ||
            h > cairo_image_surface_get_height(s.get())) {
            std::fprintf(stderr, "render_compare: cannot read %s, or it is smaller than %s x %s\n", argv[2], argv[3], argv[4]);
            return 2;
        }
        Surface cut(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        cairo_t *cr = cairo_create(cut.get());
        cairo_set_source_surface(cr, s.get(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return cairo_surface_write_to_png(cut.get(), argv[5]) == CAIRO_STATUS_SUCCESS ? 0 : 2;
    }
    if (argc == 4 && std::string(argv[1]) == "--crisp") {
        const Surface s = Load(argv[2]);
        if (s == nullptr) {
            std::fprintf(stderr, "render_compare: cannot read %s\n", argv[2]);
            return 2;
        }
        const int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
        uint64_t inked = 0, grey = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = Pixel(s.get(), x, y);
                const int darkest = static_cast<int>(std::min({p & 255, (p >> 8) & 255, (p >> 16) & 255}));
                if (darkest >= 255 - kTolerance) continue;
                ++inked;
                grey += darkest >= 64;
            }
        const double limit = std::strtod(argv[3], nullptr);
        const double share = inked == 0 ? 0 : 100.0 * static_cast<double>(grey) / static_cast<double>(inked);
        std::printf("%.2f %% of %llu inked pixels are grey (limit %.2f %%)\n", share,
                    static_cast<unsigned long long>(inked), limit);
        return inked != 0 && share <= limit ? 0 : 1;
    }
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: render_compare REFERENCE.png OTHER.png LIMIT_PERCENT [DIFF.png]\n");
        return 2;
    }
    const double limit = std::strtod(argv[3], nullptr);
    const Surface a = Load(argv[1]), b = Load(argv[2]);
    if (a == nullptr || b == nullptr) {
        std::fprintf(stderr, "render_compare: cannot read %s\n", a == nullptr ? argv[1] : argv[2]);
        return 2;
    }
    const int w = cairo_image_surface_get_width(a.get()), h = cairo_image_surface_get_height(a.get());
    const int bw = cairo_image_surface_get_width(b.get()), bh = cairo_image_surface_get_height(b.get());
    if (w != bw || h != bh) {
        std::printf("size differs: %d x %d against %d x %d\n", w, h, bw, bh);
        return 1;
    }
    Surface diff;
    if (argc == 5) diff.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    uint64_t differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = Pixel(a.get(), x, y), q = Pixel(b.get(), x, y);
            const bool d = Differs(p, q);
            differing += d;
            if (diff != nullptr) {
                // The reference at a quarter of its contrast, the differing pixels red.
                uint32_t pale = 0;
                for (int shift = 0; shift < 24; shift += 8) pale |= (192 + ((p >> shift) & 255) / 4) << shift;
                auto *row = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(diff.get()) +
                                                         static_cast<size_t>(y) * cairo_image_surface_get_stride(diff.get()));
                row[x] = d ? 0xFF0000 : pale;
            }
        }
    }
    if (diff != nullptr) {
        cairo_surface_mark_dirty(diff.get());
        cairo_surface_write_to_png(diff.get(), argv[4]);
    }
    const double share = w * h == 0 ? 0 : 100.0 * static_cast<double>(differing) / (static_cast<double>(w) * h);
    std::printf("%.2f %% of %d x %d pixels differ by more than 10 %% (limit %.2f %%)\n", share, w, h, limit);
    return share > limit ? 1 : 0;
}
