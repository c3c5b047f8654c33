// The faces the converter writes text in, and their metrics, so that every writer places every
// glyph at the same point.
//
// A generic family ("sans-serif") is resolved by each renderer on its own: fontconfig gives Cairo
// and librsvg one face and headless Chromium another, 13 % narrower. The converter therefore names
// concrete faces, those of Debian's fonts-dejavu-core (DejaVu Sans, DejaVu Serif and DejaVu Sans
// Mono, each upright and bold), with the generic family only as the fallback of a machine that
// lacks them. And since renderers also differ in how they advance from glyph to glyph (kerning
// pairs in some, none in others, positions rounded to whole pixels in some), the writers do not
// leave that to them: they place each glyph at an origin computed here, from the faces' own
// advance widths, rounded to whole output pixels.
//
// The widths are those of fonts-dejavu-core 2.37 in font units (2048 to the em), for the
// characters the converter draws: 0x20 to 0x7E and 0xA0 to 0xFF (ASCII and Latin-1); every
// other byte has no glyph and no advance. `render_font_check` (tests/render) checks the table
// against the installed fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vswpgconv {

enum class Face : uint8_t { Sans, SansBold, Serif, SerifBold, Mono, MonoBold };

constexpr int kFaceCount = 6;
constexpr double kUnitsPerEm = 2048;

// The face of a generic family ("serif", "monospace"; anything else is sans-serif) and weight.
Face FaceOf(std::string_view generic, bool bold);

const char *FamilyName(Face face);     // "DejaVu Sans"
const char *GenericName(Face face);    // "sans-serif"
bool IsBold(Face face);
// The font-family value of an SVG: the concrete face first, the generic family after it.
std::string SvgFontFamily(Face face);  // 'DejaVu Sans', sans-serif

// In ems: the distance from the baseline up to the top of the face's line (the place of text
// aligned at its top) and down to its bottom (text aligned at its bottom).
double Ascent(Face face);
double Descent(Face face);

// The advance of one Latin-1 character, in ems; 0 for a byte that has no glyph.
double Advance(Face face, uint8_t character);

struct GlyphRun {
    std::vector<double> origins;  // the x of each character's origin from the run's start
    double advance = 0;           // from the start to the end of the last character
};

// The origins of the characters of a Latin-1 text at a size (both in the caller's units). With
// unitsPerPixel above 0 each origin is rounded to a whole number of output pixels from the
// start (the caller puts the start itself on a pixel): librsvg draws glyphs on whole pixels, and
// the others follow the positions they are given, so a run laid out this way looks the same in
// every renderer.
GlyphRun LayOut(Face face, std::string_view latin1, double size, double unitsPerPixel = 0);

}  // namespace vswpgconv
