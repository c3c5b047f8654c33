// The invisible text over a PDF page's glyphs: read back as a viewer reads it (the string's
// escapes, the font's widths and the array's displacements), it must give the text's characters
// at the origins the glyphs are drawn at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/pdf/pdf_text.h"
#include "convert/pixels/number_text.h"

namespace {

using vswpgconv::Face;

struct Shown {
    std::string bytes;
    std::vector<double> x;  // each character's origin
    std::string font, prefix;
};

// Reads "BT /F Tf 3 Tr 1 0 0 -1 X Y Tm [...] TJ ET" with the widths the font dictionary gives.
Shown Read(const std::string &layer, Face face, double size) {
    Shown s;
    const size_t open = layer.find('[');
    s.prefix = layer.substr(0, open);
    const std::string dictionary = vswpgconv::PdfFontDictionary(face, 1);
    std::vector<double> widths;
    const char *w = dictionary.c_str() + dictionary.find("/Widths [") + 9;
    while (*w != ']') widths.push_back(std::strtod(w, const_cast<char **>(&w)));
    // The text matrix's x: the number before "Tm" but one.
    const size_t tm = layer.find(" Tm");
    const size_t y = layer.rfind(' ', tm - 1), x = layer.rfind(' ', y - 1);
    double pen = std::strtod(layer.c_str() + x + 1, nullptr);
    for (size_t i = open + 1; i < layer.size() && layer[i] != ']';) {
        if (layer[i] == ' ') {
            ++i;
        } else if (layer[i] == '(') {
            for (++i; layer[i] != ')'; ++i) {
                unsigned char c = static_cast<unsigned char>(layer[i]);
                if (c == '\\') {
                    if (layer[i + 1] >= '0' && layer[i + 1] <= '7') {
                        c = static_cast<unsigned char>(std::strtol(layer.substr(i + 1, 3).c_str(), nullptr, 8));
                        i += 3;
                    } else {
                        c = static_cast<unsigned char>(layer[++i]);
                    }
                }
                s.bytes += static_cast<char>(c);
                s.x.push_back(pen);
                pen += widths.at(c - 32u) * size / 1000;
            }
            ++i;
        } else {
            char *end = nullptr;
            pen -= std::strtod(layer.c_str() + i, &end) * size / 1000;
            i = static_cast<size_t>(end - layer.c_str());
        }
    }
    return s;
}

TEST(PdfTextLayer, CharactersLandOnTheirOriginsAndReadBack) {
    struct Case {
        Face face;
        double size;
        std::string latin1;
    };
    const Case cases[] = {
        {Face::Sans, 19.2, "Hxg"},
        {Face::SerifBold, 13, "(a) \\ b)("},  // the string's own delimiters and escape
        {Face::Mono, 31.7, "Caf\xe9 \xe0 Z\xfcrich \xa9 \xff"},
        {Face::SansBold, 2500, "Hi"},
    };
    for (const Case &c : cases) {
        vswpgconv::TextPlacement text;
        text.face = c.face;
        text.size = c.size;
        text.baseline = 7;
        text.latin1 = c.latin1;
        text.origins = vswpgconv::LayOut(c.face, c.latin1, c.size, 1).origins;
        text.origins[0] = 3;  // an origin away from the anchor: the matrix carries it
        std::string layer;
        vswpgconv::AppendPdfTextLayer(layer, text, "/F2");
        const Shown shown = Read(layer, c.face, c.size);
        EXPECT_EQ(shown.prefix, "BT /F2 " + vswpgconv::NumberText(c.size) + " Tf 3 Tr 1 0 0 -1 3 7 Tm ")
            << "invisible, y up again on the baseline";
        EXPECT_EQ(shown.bytes, c.latin1);
        ASSERT_EQ(shown.x.size(), text.origins.size()) << c.latin1;
        for (size_t i = 0; i < shown.x.size(); ++i)
            EXPECT_NEAR(shown.x[i], text.origins[i], 0.01) << c.latin1 << " character " << i;
    }
}

TEST(PdfTextLayer, NothingWithoutCharacters) {
    vswpgconv::TextPlacement text;
    text.size = 12;
    std::string layer;
    vswpgconv::AppendPdfTextLayer(layer, text, "/F0");
    EXPECT_EQ(layer, "");
}

}  // namespace
