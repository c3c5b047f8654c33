// Writes big pictures for the converter's benchmarks, the same bytes for the same seed:
//   vector.wpg    a vector picture of every record kind: pens and brushes of every style,
//                 lines, rectangles, ellipses and arcs, polylines, polygons and curves of many
//                 points, texts; 200,000 records and 10,000,000 points by default
//   bitmap8.wpg   an 8-bit 4000 x 4000 bitmap with a colour map, in the run-length encoding
//   bitmap24.wpg  a 24-bit 3000 x 2000 bitmap
// With --across it writes only
//   across.wpg    a vector picture as heavy as vector.wpg on a frame of 20000 x 15000 units
//                 (16.67 x 12.5 inches: 1600 x 1200 pixels at 96 an inch), whose shapes lie
//                 across the frame and partly beyond it on every side: 200,000 records,
//                 10,000,000 points and about 33,000 texts by default, every record kind the
//                 vector reader handles (pens, brushes, extended colours, lines, rectangles,
//                 ellipses and arcs, polylines, polygons, curves, point lists, texts and
//                 word-processor texts), for measuring what drawing costs at the output's size
// Usage: mkbig FOLDER [--across] [--seed N] [--records N] [--points N]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "wpg_builder.h"

namespace {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

constexpr int16_t kWidth = 12000, kHeight = 9000;  // 10 x 7.5 inches

bool Save(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "mkbig: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

Bytes Vector(std::mt19937 &random, uint64_t records, uint64_t points) {
    WpgBuilder b;
    b.start(kWidth, kHeight);
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 256; ++i) colours.push_back((i * 0x9E3779u) & 0xFFFFFF);
    b.colorMap(0, colours);
    auto coord = [&](int limit) { return static_cast<int16_t>(random() % static_cast<uint32_t>(limit)); };
    // Most records carry points; every tenth is an attribute, text or shape of another kind.
    const uint64_t polys = records * 3 / 10;  // what the cycle below makes of them
    const uint32_t perPoly = static_cast<uint32_t>(std::max<uint64_t>(2, points / std::max<uint64_t>(polys, 1)));
    for (uint64_t r = 0; r < records;) {
        switch (r % 10) {
        case 0: b.record(2, Body().u8(1 + random() % 6).u8(random() % 256).u16(random() % 3 == 0 ? 0 : 1 + random() % 40)); break;
        case 1: {
            static constexpr uint8_t kFills[] = {0, 1, 1, 21, 22, 23, 24, 25, 26};
            b.record(1, Body().u8(kFills[random() % std::size(kFills)]).u8(random() % 256));
            break;
        }
        case 2: b.line(coord(kWidth), coord(kHeight), coord(kWidth), coord(kHeight)); break;
        case 3: b.record(7, Body().i16(coord(kWidth)).i16(coord(kHeight)).i16(coord(2000)).i16(coord(2000))); break;
        case 4: {
            const int start = static_cast<int>(random() % 360), end = static_cast<int>(random() % 360);
            b.record(9, Body().i16(coord(kWidth)).i16(coord(kHeight)).i16(1 + coord(1500)).i16(1 + coord(1500))
                            .i16(random() % 4 == 0 ? coord(360) : 0).i16(start).i16(end).u16(random() % 3));
            break;
        }
        case 5: {
            Body attributes;
            attributes.i16(0).i16(static_cast<int16_t>(100 + random() % 400));
            for (int i = 0; i < 5; ++i) attributes.u16(0);
            attributes.u16(static_cast<uint16_t>(0x1000 * (random() % 4) + 600)).u8(0);
            attributes.u8(static_cast<uint8_t>(random() % 4 * 2)).u8(0).u8(random() % 256).i16(coord(3600));
            b.record(13, attributes);
            ++r;
            if (r >= records) continue;
            const std::string text = "Record " + std::to_string(r) + " of the big picture";
            b.record(12, Body().i16(static_cast<int16_t>(text.size())).i16(coord(kWidth)).i16(coord(kHeight)).text(text));
            break;
        }
        default: {
            static constexpr uint32_t kTypes[] = {6, 8, 19, 6};
            const uint32_t type = kTypes[r % 4];
            // A random walk, so that strokes stay near each other as in a drawing.
            const uint32_t n = std::min<uint32_t>(32000, perPoly / 2 + random() % perPoly);
            Body body;
            if (type == 19) body.u32(0);
            body.i16(static_cast<int16_t>(n));
            int x = coord(kWidth), y = coord(kHeight);
            for (uint32_t i = 0; i < n; ++i) {
                x = std::clamp(x + static_cast<int>(random() % 121) - 60, 0, kWidth - 1);
                y = std::clamp(y + static_cast<int>(random() % 121) - 60, 0, kHeight - 1);
                body.i16(x).i16(y);
            }
            b.record(type, body);
            break;
        }
        }
        ++r;
    }
    b.end().endOfData();
    return b.bytes();
}

// The picture of --across. Its records come in cycles of twelve: a pen, a brush, a line, a
// rectangle, an ellipse, text attributes, a text, three records with points, a second text
// (plain or word-processor) and a last record that is an extended colour, a point list with the
// records it passes over, or another shape with points.
Bytes Across(std::mt19937 &random, uint64_t records, uint64_t points) {
    constexpr int kW = 20000, kH = 15000;       // the frame
    constexpr int kMarginX = 4000, kMarginY = 3000;  // how far shapes reach beyond it
    WpgBuilder b;
    b.start(kW, kH);
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 256; ++i) colours.push_back((i * 0x6F1D35u) & 0xFFFFFF);
    b.colorMap(0, colours);
    auto pick = [&](uint32_t n) { return static_cast<int>(random() % n); };
    auto x = [&] { return static_cast<int16_t>(pick(kW + 2 * kMarginX) - kMarginX); };
    auto y = [&] { return static_cast<int16_t>(pick(kH + 2 * kMarginY) - kMarginY); };
    // A cycle of four times twelve slots writes 50 records, 15 of them with points.
    const uint64_t withPoints = std::max<uint64_t>(1, records * 15 / 50);
    const uint32_t perShape = static_cast<uint32_t>(std::max<uint64_t>(2, points / withPoints));
    auto walk = [&](Body &body) {
        const uint32_t n = std::min<uint32_t>(32000, perShape / 2 + random() % perShape);
        body.i16(static_cast<int16_t>(n));
        int px = x(), py = y();
        for (uint32_t i = 0; i < n; ++i) {
            px = std::clamp(px + pick(181) - 90, -kMarginX, kW + kMarginX);
            py = std::clamp(py + pick(181) - 90, -kMarginY, kH + kMarginY);
            body.i16(px).i16(py);
        }
    };
    auto shape = [&](uint64_t r) {
        static constexpr uint32_t kTypes[] = {6, 8, 19, 6, 8};
        const uint32_t type = kTypes[r % std::size(kTypes)];
        Body body;
        if (type == 19) body.u32(0);
        walk(body);
        b.record(type, body);
    };
    auto text = [&](uint64_t r) {
        const std::string words = "Text " + std::to_string(r) + " across the frame";
        if (r % 3 != 0) {
            b.record(12, Body().i16(static_cast<int16_t>(words.size())).i16(x()).i16(y()).text(words));
            return;
        }
        // A colour change, then the characters.
        const Body stream = Body().u8(0xD1).u8(2).u16(2).u8(0).u8(static_cast<uint8_t>(pick(256))).text(words).u8(0x0A);
        b.record(24, Body().u32(0).i16(static_cast<int16_t>(pick(8) == 0 ? pick(360) : 0))
                         .u16(static_cast<uint16_t>(stream.size())).i16(x()).u16(0).u16(0).i16(y())
                         .i16(static_cast<int16_t>(100 + pick(500))).i16(static_cast<int16_t>(100 + pick(600))).u8(0)
                         .raw(stream.bytes()));
    };
    // r counts the records written, i the slots of the cycles.
    for (uint64_t i = 0, r = 0; r < records; ++i, ++r) {
        const uint64_t slot = i % 12, cycle = i / 12;
        switch (slot) {
        case 0: b.record(2, Body().u8(1 + pick(6)).u8(pick(256)).u16(pick(3) == 0 ? 0 : 1 + pick(120))); break;
        case 1: {
            static constexpr uint8_t kFills[] = {0, 1, 1, 1, 21, 22, 23, 24, 25, 26};
            b.record(1, Body().u8(kFills[pick(std::size(kFills))]).u8(pick(256)));
            break;
        }
        case 2: b.line(x(), y(), x(), y()); break;
        case 3: b.record(7, Body().i16(x()).i16(y()).i16(static_cast<int16_t>(pick(6000))).i16(static_cast<int16_t>(pick(5000)))); break;
        case 4: {
            const int start = pick(360), end = pick(360);
            b.record(9, Body().i16(x()).i16(y()).i16(static_cast<int16_t>(1 + pick(4000))).i16(static_cast<int16_t>(1 + pick(3000)))
                            .i16(static_cast<int16_t>(pick(4) == 0 ? pick(360) : 0)).i16(start).i16(end).u16(pick(3)));
            break;
        }
        case 5: {
            static constexpr uint16_t kFonts[] = {3408, 4432, 6480, 600};
            b.record(13, Body().i16(0).i16(static_cast<int16_t>(80 + pick(600))).fill(10, 0)
                             .u16(kFonts[pick(std::size(kFonts))]).u8(0).u8(pick(3)).u8(pick(5)).u8(pick(256))
                             .i16(static_cast<int16_t>(pick(6) == 0 ? pick(3600) : 0)));
            break;
        }
        case 6: case 10: text(r); break;
        case 11:
            if (cycle % 4 == 0) {
                b.record(36, Body().u16(0x0808).u8(pick(256)).u8(pick(256)).u8(pick(256)).u8(0).u16(0)
                                 .u8(pick(256)).u8(pick(256)).u8(pick(256)).u8(0));
            } else if (cycle % 4 == 2 && r + 2 < records) {
                // A point list in a sub-record of type 31, a line it passes over, the end record 49.
                Body points;
                walk(points);
                Body list = Body().u8(31);
                if (points.size() < 255) list.u8(static_cast<uint8_t>(points.size()));
                else list.u8(255).u16(static_cast<uint16_t>(points.size()));
                b.record(47, list.raw(points.bytes()));
                b.line(x(), y(), x(), y());
                b.record(49, Body());
                r += 2;
            } else {
                shape(r);
            }
            break;
        default: shape(r); break;
        }
    }
    b.end().endOfData();
    return b.bytes();
}

// Smooth gradients with noise and flat areas: compressible as scanned pictures are.
Bytes Bitmap(std::mt19937 &random, uint16_t width, uint16_t height, uint16_t depth) {
    const uint32_t channels = depth == 24 ? 3 : 1;
    Bytes encoded;
    std::vector<uint8_t> line(size_t{width} * channels);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                const bool flat = ((x / 256) + (y / 256)) % 3 == 0;
                const uint32_t smooth = (x * (c + 1) + y * (3 - c)) / 16;
                line[x * channels + c] = static_cast<uint8_t>(flat ? 200 + c : smooth + random() % 8);
            }
        // Runs where bytes repeat, literals elsewhere, in pieces of at most 127.
        for (size_t i = 0; i < line.size();) {
            size_t run = 1;
            while (i + run < line.size() && run < 127 && line[i + run] == line[i]) ++run;
            if (run >= 3) {
                const Bytes r = wpgtest::RleRun(static_cast<uint8_t>(run), line[i]);
                encoded.insert(encoded.end(), r.begin(), r.end());
                i += run;
                continue;
            }
            size_t n = 0;
            while (i + n < line.size() && n < 127 &&
                   !(i + n + 2 < line.size() && line[i + n] == line[i + n + 1] && line[i + n] == line[i + n + 2]))
                ++n;
            if (n == 0) n = 1;
            const Bytes lit = wpgtest::RleLiteral(Bytes(line.begin() + static_cast<std::ptrdiff_t>(i),
                                                        line.begin() + static_cast<std::ptrdiff_t>(i + n)));
            encoded.insert(encoded.end(), lit.begin(), lit.end());
            i += n;
        }
    }
    WpgBuilder b;
    b.start(static_cast<int16_t>(std::min<int>(width, 32767)), static_cast<int16_t>(std::min<int>(height, 32767)));
    if (depth == 8) {
        std::vector<uint32_t> colours;
        for (uint32_t i = 0; i < 256; ++i) colours.push_back(i << 16 | (255 - i) << 8 | (i * 7 & 255));
        b.colorMap(0, colours);
    }
    b.bitmap(width, height, depth, encoded).end().endOfData();
    return b.bytes();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkbig FOLDER [--across] [--seed N] [--records N] [--points N]\n");
        return 2;
    }
    const std::string folder = argv[1];
    uint64_t seed = 1, records = 200000, points = 10000000;
    bool across = false;
    for (int i = 2; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--across") == 0) {
            across = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "mkbig: %s wants a value\n", argv[i]);
            return 2;
        }
        const uint64_t value = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--seed") == 0) seed = value;
        else if (std::strcmp(argv[i], "--records") == 0) records = value;
        else if (std::strcmp(argv[i], "--points") == 0) points = value;
        else {
            std::fprintf(stderr, "mkbig: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::mt19937 random(static_cast<uint32_t>(seed));
    if (across) return Save(folder + "/across.wpg", Across(random, records, points)) ? 0 : 1;
    bool ok = Save(folder + "/vector.wpg", Vector(random, records, points));
    ok = Save(folder + "/bitmap8.wpg", Bitmap(random, 4000, 4000, 8)) && ok;
    ok = Save(folder + "/bitmap24.wpg", Bitmap(random, 3000, 2000, 24)) && ok;
    return ok ? 0 : 1;
}
