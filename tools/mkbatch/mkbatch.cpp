// Writes a folder tree of generated pictures for batch runs: the benchmark of `wpgconv convert -o`
// and the scale-out test. The pictures are of four kinds in turn: a vector drawing (polylines,
// polygons, rectangles, lines in several pens and fills), an 8-bit bitmap with its colour map, a
// 1-bit bitmap, and a vector drawing with a small bitmap in it. The same seed gives the same files.
// Usage: mkbatch FOLDER COUNT [SEED]   (pictures in FOLDER/gNN/pNNNNN.wpg, ten sub-folders)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "wpg_builder.h"

namespace {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

// A small generator of our own, so that the files do not depend on the standard library's.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 11);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint64_t state_;
};

void Drawing(WpgBuilder &b, Random &random, int items) {
    for (int i = 0; i < items; ++i) {
        b.record(2, Body().u8(random.Below(5)).u8(random.Below(16)).u16(random.Below(40)));  // pen
        b.record(1, Body().u8(random.Below(2)).u8(random.Below(16)));                        // brush
        switch (i % 4) {
        case 0: {
            Body poly;
            const int points = 20 + random.Below(60);
            poly.i16(points);
            for (int p = 0; p < points; ++p) poly.i16(random.Below(12000)).i16(random.Below(9000));
            b.record(6, poly);
            break;
        }
        case 1: {
            Body polygon;
            const int points = 3 + random.Below(12);
            polygon.i16(points);
            for (int p = 0; p < points; ++p) polygon.i16(random.Below(12000)).i16(random.Below(9000));
            b.record(8, polygon);
            break;
        }
        case 2:
            b.record(7, Body().i16(random.Below(10000)).i16(random.Below(8000)).i16(200 + random.Below(2000))
                            .i16(200 + random.Below(1000)));
            break;
        default:
            b.line(static_cast<int16_t>(random.Below(12000)), static_cast<int16_t>(random.Below(9000)),
                   static_cast<int16_t>(random.Below(12000)), static_cast<int16_t>(random.Below(9000)));
        }
    }
}

// Lines of a bitmap: bands and noise, so that the encoding has runs and literals.
std::vector<Bytes> Lines(Random &random, int bytesPerLine, int height) {
    std::vector<Bytes> lines;
    for (int y = 0; y < height; ++y) {
        Bytes line(static_cast<size_t>(bytesPerLine));
        for (int x = 0; x < bytesPerLine; ++x)
            line[static_cast<size_t>(x)] = static_cast<uint8_t>((x / 16 + y / 16) % 2 == 0 ? random.Below(256) : y);
        lines.push_back(std::move(line));
    }
    return lines;
}

Bytes Picture(int index, uint64_t seed) {
    Random random(seed * 1000003 + static_cast<uint64_t>(index));
    WpgBuilder b;
    std::vector<uint32_t> palette;
    for (int c = 0; c < 256; ++c) palette.push_back(static_cast<uint32_t>(c * 0x010203) & 0xFFFFFF);
    switch (index % 4) {
    case 0:
        b.start(12000, 9000).colorMap(0, std::vector<uint32_t>(palette.begin(), palette.begin() + 16));
        Drawing(b, random, 150 + random.Below(100));
        break;
    case 1:
        b.start(3200, 2400).colorMap(0, palette);
        b.bitmap(320, 240, 8, wpgtest::RleEncodeLiteral(Lines(random, 320, 240)));
        break;
    case 2:
        b.start(6400, 4800).bitmap(640, 480, 1, wpgtest::RleEncodeLiteral(Lines(random, 80, 480)));
        break;
    default:
        b.start(12000, 9000).colorMap(0, palette);
        Drawing(b, random, 60 + random.Below(40));
        b.bitmap(160, 120, 8, wpgtest::RleEncodeLiteral(Lines(random, 160, 120)));
    }
    return b.end().endOfData().bytes();
}

bool MakeFolder(const std::string &path) {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "mkbatch: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "Usage: mkbatch FOLDER COUNT [SEED]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    const uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (count < 0 || count > 10000000) {
        std::fprintf(stderr, "mkbatch: COUNT from 0 to 10000000, please\n");
        return 2;
    }
    if (!MakeFolder(folder)) return 1;
    for (long i = 0; i < count; ++i) {
        char sub[16], name[32];
        std::snprintf(sub, sizeof sub, "/g%02ld", i % 10);
        std::snprintf(name, sizeof name, "/p%05ld.wpg", i);
        if (i < 10 && !MakeFolder(folder + sub)) return 1;
        const std::string path = folder + sub + name;
        const Bytes bytes = Picture(static_cast<int>(i), seed);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "mkbatch: %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
