// Writes the two sample pictures of the project, made here record by record:
//   sample.wpg  a vector picture: start record, colour map, pen and brush attributes, a polygon, a
//               line, an ellipse and a text (text attributes and the string), an end record;
//   bitmap.wpg  a 16 x 8 bitmap of 8 bits per pixel in the WPG run-length encoding.
// Usage: mksample [FOLDER]   (default: the working folder)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian fields of a record body.
class Body {
public:
    Body &u8(unsigned v) {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Body &u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Body &i16(int v) { return u16(static_cast<unsigned>(v) & 0xFFFF); }
    Body &text(const std::string &s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Body &raw(const Bytes &b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    Bytes bytes;
};

// The 16-byte file header: signature FF 'W' 'P' 'C', data offset 16, product and file type bytes
// (1 and 0x16), version 1.0, no protection.
Bytes Header() { return {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0}; }

// A record: type byte, length (one byte below 255; else 255 and a 16-bit word), body.
void Record(Bytes &out, unsigned type, const Body &body) {
    out.push_back(static_cast<uint8_t>(type));
    const size_t n = body.bytes.size();
    if (n < 255) {
        out.push_back(static_cast<uint8_t>(n));
    } else {
        out.push_back(255);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
    }
    out.insert(out.end(), body.bytes.begin(), body.bytes.end());
}

// Start record: two unused bytes, width and height in WPG units (1200 per inch).
void Start(Bytes &out, int width, int height) { Record(out, 15, Body().u8(1).u8(0).u16(width).u16(height)); }

Bytes VectorSample() {
    Bytes out = Header();
    Start(out, 4800, 3600);  // 4 by 3 inches

    // Colour map: entries 0 to 7 of the palette.
    const uint8_t colours[8][3] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 30}, {30, 160, 60},
                                   {40, 70, 200}, {250, 210, 40},  {120, 120, 120}, {255, 140, 0}};
    Body map;
    map.u16(0).u16(8);
    for (const auto &c : colours) map.u8(c[0]).u8(c[1]).u8(c[2]);
    Record(out, 14, map);

    // A house: solid yellow fill, a solid black outline 24 units wide.
    Record(out, 1, Body().u8(1).u8(5));             // fill style 1 (solid), colour 5
    Record(out, 2, Body().u8(1).u8(0).u16(24));     // line style 1 (solid), colour 0, width 24
    const int house[][2] = {{600, 600}, {2400, 600}, {2400, 2000}, {1500, 2900}, {600, 2000}};
    Body polygon;
    polygon.i16(5);
    for (const auto &p : house) polygon.i16(p[0]).i16(p[1]);
    Record(out, 8, polygon);

    // The ground: a dashed green line.
    Record(out, 2, Body().u8(3).u8(3).u16(12));     // line style 3 (dashed), colour 3, width 12
    Record(out, 5, Body().i16(200).i16(600).i16(4600).i16(600));

    // The sun: a full ellipse with a hatched orange fill.
    Record(out, 1, Body().u8(21).u8(7));            // fill style 21 (hatched), colour 7
    Record(out, 2, Body().u8(1).u8(7).u16(12));
    Record(out, 9, Body().i16(3700).i16(2800).i16(500).i16(450)  // centre, radii
                       .i16(0).i16(0).i16(360).u16(0));          // rotation, start, end, flags

    // A caption in blue: text attributes, then the string.
    Body attributes;
    attributes.i16(0).i16(240);                     // width, height
    for (int i = 0; i < 5; ++i) attributes.u16(0);  // five words the filter does not use
    attributes.u16(3600).u8(0);                     // font type, a byte not used
    attributes.u8(0).u8(0).u8(4).i16(0);            // alignment (left, baseline), colour 4, angle 0
    Record(out, 13, attributes);
    const std::string caption = "A house in the sun";
    Record(out, 12, Body().i16(static_cast<int>(caption.size())).i16(600).i16(300).text(caption));

    Record(out, 16, Body());  // end of the picture
    return out;
}

// Run-length opcodes of bitmap lines.
Bytes Run(unsigned count, unsigned value) { return {static_cast<uint8_t>(0x80 | count), static_cast<uint8_t>(value)}; }
Bytes Fill(unsigned count) { return {0x80, static_cast<uint8_t>(count)}; }
Bytes Repeat(unsigned copies) { return {0x00, static_cast<uint8_t>(copies)}; }
Bytes Literal(const Bytes &b) {
    Bytes out{static_cast<uint8_t>(b.size())};
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes BitmapSample() {
    Bytes out = Header();
    Start(out, 1280, 640);
    Body lines;
    lines.raw(Run(16, 4));                                  // line 0: 16 pixels of colour 4
    Bytes ramp;
    for (unsigned i = 0; i < 16; ++i) ramp.push_back(static_cast<uint8_t>(16 + i));
    lines.raw(Literal(ramp));                               // line 1: the grey ramp 16 to 31
    lines.raw(Repeat(2));                                   // lines 2 and 3: line 1 again
    lines.raw(Fill(16));                                    // line 4: 16 bytes of 0xFF
    lines.raw(Run(8, 40)).raw(Run(8, 48));                  // line 5: two halves
    lines.raw(Repeat(2));                                   // lines 6 and 7: line 5 again
    Body bitmap;
    bitmap.u16(16).u16(8).u16(8).u16(75).u16(75).raw(lines.bytes);  // width, height, depth, dpi
    Record(out, 11, bitmap);
    Record(out, 16, Body());
    return out;
}

bool WriteFile(const std::string &path, const Bytes &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: mksample [FOLDER]\n");
        return 2;
    }
    const std::string folder = argc == 2 ? std::string(argv[1]) + "/" : std::string();
    if (!WriteFile(folder + "sample.wpg", VectorSample()) || !WriteFile(folder + "bitmap.wpg", BitmapSample()))
        return 1;
    return 0;
}
