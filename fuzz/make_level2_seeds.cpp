// Writes the seed corpus of fuzz_level2: level-2 pictures built here (every record kind, both
// precisions and prefixes, every framing form, every bitmap depth and run-length code) and copies of
// the given files.
//
//   make_level2_seeds DIR [FILE.wpg ...]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wpg2_builder.h"

using namespace wpg2test;

namespace {

// Binary mode keeps bytes that equal a newline unchanged on platforms that translate line ends. A
// file already at the path is replaced.
void Write(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every record kind, in the given precision and forms.
Bytes Everything(uint8_t precision, const RecordForm &form, bool extendedPrefix) {
    FileHeader header;
    header.extendedPrefix = extendedPrefix;
    Wpg2Builder b(precision, header);
    b.start(0, 0, 3000, 2000);
    // Set only after start, so the given form applies to the records added from here on.
    b.form(form);
    b.lineJoin(3).penColour({0, 0, 128}).penSize(8.5).penStyle(8).brushColour({250, 200, 0}).brushBack({0, 0, 0});
    b.polyline(Head::Plain(kFramed | kClosed | kFilled), {{0, 0}, {900, 0}, {450, 700.25}});
    b.polycurve(Head::Plain(kFramed | kClosed), {{0, 0}, {100, 100}, {200, 200}, {300, 300}, {400, 100}, {500, 0}});
    b.brushGradient(30, 1000, -2000).gradientColours(1, {{255, 0, 0}, {0, 0, 255}});
    b.rectangle(Head::Plain(kFramed | kFilled), 100, 100, 900, 600, 50, 40);
    b.brushGradient(0, 16000, 16000).gradientColours(4, {{255, 255, 0}, {128, 0, 128}, {0, 0, 0}});
    b.ellipse(Head::WithMatrix(kFilled | kClosed, 0.5, 0.86, -0.86, 0.5, 2000, 1000), {0, 0}, {300, 200});
    b.brushPattern(2);
    b.arc(Head::Plain(kFramed | kClosed | kFilled), {500, 500}, {200, 100}, {200, 0}, {0, 100});
    b.brushPattern(0).brushColour({0, 128, 0});
    // The 2 counts the outlines that follow as parts of this one shape: the polyline and the
    // polycurve.
    b.compound(Head::Plain(kFramed | kClosed | kFilled), 2);
    b.polyline(Head::Plain(kClosed | kFilled, 2), {{0, 0}, {900, 0}, {900, 900}, {0, 900}});
    b.polycurve(Head::Plain(0, 3), {{300, 300}, {300, 300}, {300, 300}, {600, 600}, {600, 600}, {600, 600}});
    // The 4 counts direct children only: the palette, the two bitmaps and the inner group. Each
    // bitmap and group counts its own in turn, so the first bitmap's 2 are a palette and its data.
    // Adding or removing a record here means changing its parent's count.
    b.group(Head::WithMatrix(0, 1, 0, 0, -1, 0, 2000), 0, 0, 3000, 2000, 4);
    b.palette(0, {{1, 2, 3}, {200, 100, 50}, {9, 9, 9}});
    b.bitmap(Head::Plain(0), 0, 0, 600, 400, 2);
    b.palette(0, {{255, 0, 0}, {0, 0, 255}});
    // The run lengths must fill 4 rows of 12 one-byte pixels, 48 bytes: 12 copies, then 6 zeros
    // and 6 literals, then 2 copies and 10 more, then one repeated row.
    b.bitmapData(12, 4, 4, 1,
                 Concat({rle::Copies(12, 1), rle::Difference(), rle::Zeros(6), rle::Literal({1, 2, 3, 4, 5, 6}),
                         rle::Copies(2, 9), rle::More(10), rle::RepeatRows(1)}));
    b.bitmap(Head::WithMatrix(0, 0, 1, -1, 0, 2500, 0), 0, 0, 400, 300, 1);
    // Uncompressed rows of whole bytes: 9 one-bit pixels take 2 bytes, so two rows take 4.
    b.bitmapData(9, 2, 1, 0, {0xAA, 0x80, 0x55, 0x00});
    b.group(Head::Plain(0), 0, 0, 1, 1, 1);
    b.bitmap(Head::Plain(0), 0, 0, 100, 100, 1);
    // Three bytes a pixel: 2 by 2 pixels make 12 bytes, one row of 6 literals and one of 6 ones.
    b.bitmapData(2, 2, 8, 1, Concat({rle::Literal({1, 2, 3, 4, 5, 6}), rle::Ones(6)}));
    b.textLine(Head::Plain(0, 0), {100, 1800});
    b.textData(Concat({WpText("Caf"), Bytes{0x0F}, WpCharacter(1, 57), WpCharacter(4, 28)}));
    b.record(99, Fields().text("%!PS-Adobe-3.0"), 1);
    b.polyline(Head::Plain(kFramed), {{0, 0}, {1, 1}});
    // Only the class changes; the number forms stay those of the caller.
    b.form({kShadowClass, form.extension, form.length});
    b.polyline(Head::Plain(kFramed), {{0, 0}, {10, 10}});
    b.form({});
    return b.end().bytes();
}

// Stream buffer iterators take every byte, whitespace included. A file that cannot be opened gives
// an empty result.
Bytes ReadFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "a/b.wpg" gives "b.wpg"; a path without a slash comes back whole.
std::string BaseName(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [FILE ...]\n", argv[0]);
        return 2;
    }
    // The directory must exist already, since opening a file in it does not create it.
    const std::string dir = argv[1];
    size_t count = 0;
    const RecordForm forms[] = {
        {},
        {kClientClass, NumberForm::Word, NumberForm::Word},
        {kClientClass, NumberForm::Long, NumberForm::Long},
    };
    // 2 precisions, 3 forms and 2 prefixes give 12 pictures.
    for (uint8_t precision = 0; precision < 2; ++precision)
        for (size_t f = 0; f < std::size(forms); ++f)
            for (bool extended : {true, false}) {
                // The name carries the form's index, as in built_p0_f1_26, so reordering the forms
                // changes which picture a name holds.
                Write(dir + "/built_p" + std::to_string(precision) + "_f" + std::to_string(f) + (extended ? "_26" : "_16"),
                      Everything(precision, forms[f], extended));
                ++count;
            }
    // Copies keep only their base name, so a later file replaces an earlier one of the same name.
    for (int i = 2; i < argc; ++i) {
        Write(dir + "/" + BaseName(argv[i]), ReadFile(argv[i]));
        ++count;
    }
    std::printf("make_level2_seeds: %zu pictures for fuzz_level2\n", count);
    return 0;
}
