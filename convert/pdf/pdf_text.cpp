#include "convert/pdf/pdf_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/pixels/number_text.h"

namespace vswpgconv {

namespace {

// The codes the fonts cover: space to the last Latin-1 letter. WinAnsi has the Latin-1 characters
// at their own codes from 0x20 to 0x7E and from 0xA0 on; the converter draws no other byte.
constexpr int kFirstCode = 0x20, kLastCode = 0xFF;

// A width in thousandths of the em, whole: the text's positions are computed from the same
// numbers the font dictionary gives, so that its rounding moves no character.
long Width(Face face, int code) { return std::lround(Advance(face, static_cast<uint8_t>(code)) * 1000); }

void AppendString(std::string &out, const std::string &bytes) {
    out += '(';
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b >= 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            out += octal;
        } else {
            out += ch;
        }
    }
    out += ')';
}

}  // namespace

const char *PdfStandardFont(Face face) {
    switch (face) {
    case Face::Sans: return "Helvetica";
    case Face::SansBold: return "Helvetica-Bold";
    case Face::Serif: return "Times-Roman";
    case Face::SerifBold: return "Times-Bold";
    case Face::Mono: return "Courier";
    case Face::MonoBold: return "Courier-Bold";
    }
    return "Helvetica";
}

std::string PdfFontDictionary(Face face, uint32_t toUnicode) {
    std::string d = "<< /Type /Font /Subtype /Type1 /BaseFont /";
    d += PdfStandardFont(face);
    d += " /Encoding /WinAnsiEncoding /FirstChar " + std::to_string(kFirstCode) + " /LastChar " +
         std::to_string(kLastCode) + " /Widths [";
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        d += std::to_string(Width(face, code));
        d += code == kLastCode ? "]" : ((code - kFirstCode) % 16 == 15 ? "\n" : " ");
    }
    d += " /ToUnicode " + std::to_string(toUnicode) + " 0 R >>";
    return d;
}

std::string PdfToUnicodeStream() {
    const std::string map =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Latin1-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
        "2 beginbfrange\n<20> <7E> <0020>\n<A0> <FF> <00A0>\nendbfrange\n"
        "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "endstream";
}

void AppendPdfTextLayer(std::string &out, const TextPlacement &text, const std::string &font) {
    const size_t n = std::min(text.latin1.size(), text.origins.size());
    if (n == 0 || !(text.size > 0)) return;
    // The text matrix turns y up again, as glyph space is; the characters follow along the
    // baseline by their widths, and where the drawing put one elsewhere (its origin is rounded to
    // a whole pixel) a displacement of the array moves it there.
    out += "BT ";
    out += font;
    out += ' ';
    AppendNumber(out, text.size);
    out += " Tf 3 Tr 1 0 0 -1 ";
    AppendNumber(out, text.origins[0]);
    out += ' ';
    AppendNumber(out, text.baseline);
    out += " Tm [";
    double pen = text.origins[0];
    std::string run;
    for (size_t i = 0; i < n; ++i) {
        // A displacement in thousandths of the em, to two decimals, the pen following the
        // rounded number that is written.
        const double move = std::round((pen - text.origins[i]) * 1000 / text.size * 100) / 100;
        if (move != 0) {
            AppendString(out, run);
            run.clear();
            out += ' ';
            AppendNumber(out, move);
            out += ' ';
            pen -= move * text.size / 1000;
        }
        run += text.latin1[i];
        pen += static_cast<double>(Width(text.face, static_cast<uint8_t>(text.latin1[i]))) * text.size / 1000;
    }
    AppendString(out, run);
    out += "] TJ ET\n";
}

}  // namespace vswpgconv
