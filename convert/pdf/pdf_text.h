// The text of a PDF page as text, so that it can be selected, searched and copied: the drawing
// shows each glyph as its outline (a form of the faces' own glyphs, convert/pixels/glyph_outline.h),
// which no viewer reads as text; over it goes the same string in an invisible text object
// (rendering mode 3: neither filled nor stroked), each character placed at the origin it is drawn
// at and as wide as its advance.
//
// An invisible layer rather than the faces embedded: the drawing stays exactly as it was, pixel for
// pixel in every viewer (no font rasteriser of theirs is involved), and nothing of the font files
// needs to be read or cut into subsets. Its font is one of the standard fonts of every PDF reader,
// the one of the face's kind (Helvetica for the sans face, Times for the serif, Courier for the
// mono), not embedded, its widths those of the face drawn, its codes Latin-1 through WinAnsi and a
// ToUnicode map, so that what is copied is the picture's characters.
#pragma once

#include <string>

#include "convert/pixels/font_metrics.h"
#include "convert/pixels/pixel_space.h"

namespace vswpgconv {

// The standard font that stands for a face: "Helvetica-Bold".
const char *PdfStandardFont(Face face);

// The font dictionary of a face, its ToUnicode map the stream object toUnicode.
std::string PdfFontDictionary(Face face, uint32_t toUnicode);

// The ToUnicode stream object's dictionary and stream (every font's: a code is its Latin-1
// character).
std::string PdfToUnicodeStream();

// Appends the invisible text object of a placed text to out, in the text's own space (its anchor
// at 0, 0, y down, as the glyphs are drawn), with the font resource font ("/F0"). Nothing for a
// text without characters.
void AppendPdfTextLayer(std::string &out, const TextPlacement &text, const std::string &font);

}  // namespace vswpgconv
