// Checks the converter's face table (convert/font_metrics.h) against the fonts of this machine:
// each concrete family resolves through fontconfig (which Cairo and librsvg use, and Chromium on
// Linux) to the font file the table was made from, and Cairo measures the same ascent, descent and
// advance for every character the converter draws.
//
// Exit status: 0 when all agree, 1 when something differs (each difference printed), 77 when the
// faces are not installed (fonts-dejavu-core).
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "convert/pixels/font_metrics.h"

namespace {

using vswpgconv::Face;

const char *const kFiles[vswpgconv::kFaceCount] = {
    "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
    "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
};

// The file fontconfig gives for a family and weight, or "" when none.
std::string ResolvedFile(const char *family, bool bold) {
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8 *path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char *>(path);
        file = file.substr(file.find_last_of('/') + 1);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

std::string Utf8(int c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 63))};
}

}  // namespace

int main() {
    int differences = 0, missing = 0;
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t *cr = cairo_create(surface);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    for (int i = 0; i < vswpgconv::kFaceCount; ++i) {
        const auto face = static_cast<Face>(i);
        const char *family = vswpgconv::FamilyName(face);
        const bool bold = vswpgconv::IsBold(face);
        const std::string file = ResolvedFile(family, bold);
        if (file != kFiles[i]) {
            std::printf("%s%s resolves to \"%s\", not %s\n", family, bold ? " Bold" : "", file.c_str(), kFiles[i]);
            ++missing;
            continue;
        }
        cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, vswpgconv::kUnitsPerEm);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        if (std::fabs(fe.ascent - vswpgconv::Ascent(face) * vswpgconv::kUnitsPerEm) > 0.5 ||
            std::fabs(fe.descent - vswpgconv::Descent(face) * vswpgconv::kUnitsPerEm) > 0.5) {
            std::printf("%s%s: ascent %.1f, descent %.1f measured\n", family, bold ? " Bold" : "", fe.ascent, fe.descent);
            ++differences;
        }
        for (int c = 0x20; c <= 0xFF; ++c) {
            if (c > 0x7E && c < 0xA0) continue;
            cairo_text_extents_t te;
            cairo_text_extents(cr, Utf8(c).c_str(), &te);
            const double table = vswpgconv::Advance(face, static_cast<uint8_t>(c)) * vswpgconv::kUnitsPerEm;
            if (std::fabs(te.x_advance - table) > 0.5) {
                std::printf("%s%s: character 0x%02X advances %.1f, the table says %.0f\n", family, bold ? " Bold" : "", c,
                            te.x_advance, table);
                ++differences;
            }
        }
    }
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_debug_reset_static_data();
    FcFini();
    if (missing == vswpgconv::kFaceCount) {
        std::printf("skipped: the faces are not installed (Debian: fonts-dejavu-core)\n");
        return 77;
    }
    if (missing + differences == 0) std::printf("every face resolves to its file and measures as the table says\n");
    return missing + differences == 0 ? 0 : 1;
}
