// Writes the pictures the browser page is tested and measured on into a folder (made when missing),
// one set at a time: "test" (the default) a vector picture of three pages, a 24-bit bitmap, a
// picture cut short and three files the converter refuses; "bench" the two pictures of about 1 MB
// of the page's benchmark; "memory" a small file whose bitmap takes hundreds of MB to draw.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

struct Fixture {
    const char *name;
    Bytes bytes;
};

std::vector<Fixture> TestSet() {
    const Bytes pages = Pages();
    return {
        {"pages.wpg", pages},
        {"gradient.wpg", Gradient(64, 48)},
        {"cut_short.wpg", Bytes(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(pages.size() * 2 / 3))},
        {"no_frame.wpg", WpgBuilder().line(1, 2, 3, 4).end().bytes()},  // drawing before any start record
        {"not_a_picture.wpg", Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}},
        {"empty.wpg", Bytes{}},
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
