/*
 * Turns Latin-1 text into glyph indices, and an index into outline segments, through Cairo's font
 * engine. Both calls share one unhinted font per face, made at first use and held in gLayoutFaces
 * under ScaledFontLock. An index belongs to the face it was looked up in, so the outline must be
 * asked of the same face. Outlines come at kGlyphLayoutSize for the caller to scale.
 */
#include "convert/raster/glyph_faces.h"

#include <memory>
#include <mutex>

#include <cairo.h>
#if VSWPG_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "convert/model/picture.h"
#include "convert/pixels/cairo_handles.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/pixels/scaled_font_lock.h"

namespace vswpgconv {

namespace {

// A face of text laid out as shapes, at kGlyphLayoutSize, unhinted.
struct ScaledFontFree {
    void operator()(cairo_scaled_font_t *font) const { cairo_scaled_font_destroy(font); }
};
using ScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, ScaledFontFree>;

// Cairo hands back an object in an error state rather than null when this fails, so failure shows
// in the font's status.
ScaledFontPtr LayoutFace(Face which) {
    cairo_font_face_t *face = cairo_toy_font_face_create(
        FamilyName(which), CAIRO_FONT_SLANT_NORMAL,
        IsBold(which) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, kGlyphLayoutSize, kGlyphLayoutSize);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t *options = cairo_font_options_create();
    // Without this, advances could be rounded to whole pixels of the layout size, and the error
    // would grow with scaling.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    ScaledFontPtr font(cairo_scaled_font_create(face, &size, &identity, options));
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    return font;
}

// The layout faces, made once each and kept until ReleaseCairoState: made and let go of for
// every glyph, they cost the bands more time under the lock than the glyphs themselves. Called
// under ScaledFontLock.
ScaledFontPtr gLayoutFaces[kFaceCount];

// The pointer is borrowed: it holds until ReleaseCairoState, and the caller must not destroy it.
cairo_scaled_font_t *KeptLayoutFace(Face which) {
    ScaledFontPtr &font = gLayoutFaces[static_cast<size_t>(which) % kFaceCount];
    if (!font) font = LayoutFace(which);
    return font.get();
}

void AppendPath(std::vector<Segment> &out, const cairo_path_t *path) {
    if (path->status != CAIRO_STATUS_SUCCESS) return;
    // The length counts the header and its points: 2 for a move or line, 4 for a curve, 1 for a
    // close. The points therefore start at d[1].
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

bool CairoGlyphIndices(Face face, std::string_view latin1, std::vector<unsigned long> &indices) {
    indices.clear();
    const std::lock_guard<std::mutex> lock(ScaledFontLock());
    cairo_scaled_font_t *font = KeptLayoutFace(face);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
    std::string utf8;
    // The cast matters where char is signed: 0xE9 would otherwise be negative.
    for (const char c : latin1) utf8 += Latin1Utf8(static_cast<uint8_t>(c));
    // Null asks Cairo to allocate the array, which cairo_glyph_free gives back.
    cairo_glyph_t *glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return false;
    indices.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) indices.push_back(glyphs[i].index);
    cairo_glyph_free(glyphs);
    // Empty text yields no glyphs and so counts as failure.
    return !indices.empty();
}

std::vector<Segment> CairoGlyphOutline(Face face, unsigned long index) {
    std::vector<Segment> out;
    // Declared before the surface and context, so it is released after them and their references
    // to the font go under the lock.
    const std::lock_guard<std::mutex> lock(ScaledFontLock());
    cairo_scaled_font_t *font = KeptLayoutFace(face);
    SurfacePtr scratch(cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));  // unbounded: nothing culled
    ContextPtr cr(cairo_create(scratch.get()));
    cairo_set_scaled_font(cr.get(), font);
    // Placed at 0, 0, so the outline is relative to the glyph's origin.
    const cairo_glyph_t glyph = {index, 0, 0};
    cairo_glyph_path(cr.get(), &glyph, 1);
    cairo_path_t *path = cairo_copy_path(cr.get());
    // A font in error puts the context, and then the copied path, in error too; AppendPath adds
    // nothing and the result is empty.
    AppendPath(out, path);
    cairo_path_destroy(path);
    return out;
}

void ReleaseCairoState() {
    {
        const std::lock_guard<std::mutex> lock(ScaledFontLock());
        // The fonts go first: Cairo's static data may be reset only when no Cairo object is alive,
        // so no other thread may be drawing either.
        for (ScaledFontPtr &font : gLayoutFaces) font.reset();
    }
    cairo_debug_reset_static_data();
#if VSWPG_HAVE_FONTCONFIG
    // After Cairo, whose font caches hold fontconfig objects.
    FcFini();
#endif
}

}  // namespace vswpgconv
