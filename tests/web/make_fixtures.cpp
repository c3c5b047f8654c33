// Writes the pictures the browser page is tested and measured on into a folder (made when missing),
// one set at a time: "test" (the default) a vector picture of three pages, a 24-bit bitmap, a
// picture cut short and three files the converter refuses, and level-2 pictures (one of shapes and
// text, one with a turned bitmap, one cut short, one of a level neither reader reads); "bench"
// the two pictures of about 1 MB
// of the page's benchmark; "memory" a small file whose bitmap takes hundreds of MB to draw.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "wpg2_builder.h"
#include "wpg_builder.h"

namespace {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

Body Points(const std::vector<std::pair<int, int>> &points) {
    Body b;
    b.i16(static_cast<int32_t>(points.size()));
    for (const auto &[x, y] : points) b.i16(x).i16(y);
    return b;
}

Body FillAttributes(int style, int colour) { return Body().u8(style).u8(colour); }
Body LineAttributes(int style, int colour, int width) { return Body().u8(style).u8(colour).u16(width); }

// Text attributes: character width and height, the font, alignment, colour and angle.
Body TextAttributes(int width, int height, int font, int colour) {
    return Body().i16(width).i16(height).fill(10, 0).u16(font).u8(0).u8(0).u8(0).u8(colour).i16(0);
}

// Three pages in one frame of 4 x 3 inches: end records close the first two.
Bytes Pages() {
    WpgBuilder w;
    w.start(4800, 3600);
    w.record(1, FillAttributes(1, 12)).record(2, LineAttributes(1, 1, 24));
    w.record(7, Body().i16(600).i16(600).i16(2400).i16(1800));  // rectangle
    w.line(300, 300, 4500, 3300);
    w.end();
    w.record(1, FillAttributes(1, 14)).record(2, LineAttributes(1, 4, 36));
    w.record(9, Body().i16(2400).i16(1800).i16(1500).i16(900).i16(0).i16(0).i16(360).u16(0));  // ellipse
    w.record(8, Points({{600, 600}, {4200, 600}, {2400, 3000}}));                                 // polygon
    w.end();
    w.record(2, LineAttributes(2, 2, 12));
    w.record(6, Points({{300, 300}, {1200, 2700}, {2100, 900}, {3000, 2700}, {3900, 300}}));  // polyline
    w.record(13, TextAttributes(120, 360, 3408, 9));
    w.record(12, Body().i16(12).i16(600).i16(1800).text("Caf\xE9\xA0\xAB" "WPG\xBB"));  // Latin-1, a no-break space
    w.end();
    return w.bytes();
}

// A 24-bit bitmap, each line stored as literals: red across, green down, blue constant.
Bytes Gradient(uint16_t width, uint16_t height) {
    std::vector<Bytes> lines;
    for (uint16_t y = 0; y < height; ++y) {
        Bytes line;
        for (uint16_t x = 0; x < width; ++x) {
            line.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
            line.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
            line.push_back(static_cast<uint8_t>((x ^ y) & 0x40 ? 200 : 60));
        }
        lines.push_back(line);
    }
    WpgBuilder w;
    w.start(width, height);
    w.bitmap(width, height, 24, wpgtest::RleEncodeLiteral(lines));
    return w.bytes();
}

// Vector records of about `bytes` bytes in all: polylines and polygons of many points in turning
// colours, as a detailed drawing has.
Bytes BigVector(size_t bytes) {
    WpgBuilder w;
    w.start(30000, 20000);
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int shape = 0; w.bytes().size() < bytes; ++shape) {
        w.record(2, LineAttributes(1 + shape % 4, 1 + next(200), next(40)));
        std::vector<std::pair<int, int>> points;
        const int x0 = next(28000), y0 = next(18000);
        for (int i = 0; i < 200; ++i) points.emplace_back(x0 + next(2000), y0 + next(2000));
        if (shape % 3 == 0) {
            w.record(1, FillAttributes(1, 1 + next(200)));
            w.record(8, Points(points));
        } else {
            w.record(6, Points(points));
        }
    }
    w.end();
    return w.bytes();
}

// A 24-bit bitmap of width x height in a few hundred bytes: one line of runs, then repeats of it.
Bytes RepeatedBitmap(uint16_t width, uint16_t height) {
    Bytes encoded;
    for (uint32_t left = uint32_t{width} * 3; left > 0;) {
        const uint8_t n = static_cast<uint8_t>(left > 127 ? 127 : left);
        const Bytes run = wpgtest::RleRun(n, 0x55);
        encoded.insert(encoded.end(), run.begin(), run.end());
        left -= n;
    }
    for (uint32_t lines = 1; lines < height; lines += 255) {
        const Bytes repeat = wpgtest::RleRepeat(255);
        encoded.insert(encoded.end(), repeat.begin(), repeat.end());
    }
    WpgBuilder w;
    w.start(static_cast<int16_t>(width), static_cast<int16_t>(height));
    w.bitmap(width, height, 24, encoded);
    return w.bytes();
}

// A level-2 picture of 3 x 2 inches: a compound path with a hole under a linear gradient, a dashed
// polycurve, a rounded rectangle turned by its matrix and a line of accented text; with a bitmap
// as well, turned a quarter by its matrix.
Bytes Level2(bool withBitmap) {
    using namespace wpg2test;
    Wpg2Builder b;
    b.start(0, 0, 3600, 2400);
    b.penColour({0, 0, 0}).penSize(20);
    b.brushGradient(30, 0, 0).gradientColours(1, {{220, 40, 40}, {40, 70, 200}});
    b.compound(Head::Plain(kFramed | kClosed | kFilled), 2);
    b.polyline(Head::Plain(0), {{200, 1300}, {1400, 1300}, {1400, 2200}, {200, 2200}});
    b.ellipse(Head::Plain(0), {800, 1750}, {300, 250});
    b.penColour({30, 150, 60}).penSize(30).penStyle(8);
    b.polycurve(Head::Plain(kFramed), {{200, 300}, {300, 300}, {800, 1100}, {1300, 1100}, {1400, 1100}, {1500, 1100}});
    b.penStyle(0).brushColour({240, 210, 30});
    b.rectangle(Head::WithMatrix(kFramed | kClosed | kFilled, 0.866, 0.5, -0.5, 0.866, 2700, 1750), -600, -300, 600,
                300, 120, 120);
    b.brushColour({130, 40, 160});
    b.textLine(Head::Plain(0, 0), {1650, 400});
    b.textData(Concat({WpText("Caf"), {0x0F}, WpText(" Z"), WpCharacter(1, 71), WpText("rich")}));
    if (withBitmap) {
        std::vector<Bytes> rows;
        for (int y = 0; y < 6; ++y) {
            Bytes row;
            for (int x = 0; x < 8; ++x) row.push_back(static_cast<uint8_t>((x / 2 + y / 3) % 4));
            rows.push_back(row);
        }
        b.bitmap(Head::WithMatrix(0, 0, 1, -1, 0, 3200, 550), -400, -300, 400, 300, 2);
        b.palette(0, {{255, 255, 255}, {220, 40, 40}, {30, 150, 60}, {40, 70, 200}});
        b.bitmapData(8, 6, 4, 1, rle::Encode(rows));
    }
    return b.end().bytes();
}

// A level-2 header of a major version neither reader reads.
Bytes Level3() {
    wpg2test::FileHeader header;
    header.majorVersion = 3;
    wpg2test::Wpg2Builder b(0, header);
    b.start(0, 0, 1200, 1200);
    return b.end().bytes();
}

struct Fixture {
    const char *name;
    Bytes bytes;
};

std::vector<Fixture> TestSet() {
    const Bytes pages = Pages();
    const Bytes level2 = Level2(true);
    return {
        {"pages.wpg", pages},
        {"gradient.wpg", Gradient(64, 48)},
        {"cut_short.wpg", Bytes(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(pages.size() * 2 / 3))},
        {"no_frame.wpg", WpgBuilder().line(1, 2, 3, 4).end().bytes()},  // drawing before any start record
        {"not_a_picture.wpg", Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}},
        {"empty.wpg", Bytes{}},
        {"level2.wpg", Level2(false)},
        {"level2_bitmap.wpg", Level2(true)},
        {"level2_cut_short.wpg",
         Bytes(level2.begin(), level2.begin() + static_cast<std::ptrdiff_t>(level2.size() * 3 / 4))},
        {"level3.wpg", Level3()},
    };
}

bool Write(const std::string &path, const Bytes &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string set = argc == 3 ? argv[2] : "test";
    if (argc < 2 || argc > 3 || (set != "test" && set != "bench" && set != "memory")) {
        std::fprintf(stderr, "usage: %s FOLDER [test|bench|memory]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", argv[0], folder.c_str(), error.message().c_str());
        return 1;
    }
    std::vector<Fixture> fixtures;
    if (set == "test") fixtures = TestSet();
    if (set == "bench") fixtures = {{"big_vector.wpg", BigVector(1 << 20)}, {"big_bitmap.wpg", Gradient(600, 580)}};
    if (set == "memory") fixtures = {{"huge_bitmap.wpg", RepeatedBitmap(10000, 10000)}};
    for (const Fixture &f : fixtures)
        if (!Write(folder + "/" + f.name, f.bytes)) {
            std::fprintf(stderr, "%s: cannot write %s/%s\n", argv[0], folder.c_str(), f.name);
            return 1;
        }
    return 0;
}
