/*
 * Frames the records under test in a small picture, plays it through the host's recorder and cuts
 * their calls out of the trace. Picture's constructor puts the opening line in first, record() and
 * raw() add to the same builder, and bytes() closes a copy; Calls() then keeps what lies between
 * the two known lines. Attr(), Object(), Break() and Mode() write expected lines in the recorder's
 * text form, so a test compares strings.
 */
#include "vector_trace.h"

#include <cstring>
#include <sstream>

#include "reader/palette.h"
#include "vswpg/vswpg.h"

namespace vectortest {

namespace {

// Four 16-bit fields of 9, low byte first, so the match needs a little-endian machine. Lines are
// compared whole: a record that itself draws the marker's line ends the list early.
const char kOpening[] = "SO_DRAW_OBJECT 773 8 0900090009000900";
const char kMarker[] = "SO_DRAW_OBJECT 773 8 0000000000000000";

std::string Size(int32_t code, const std::string &hex, const char *word) {
    std::string line = std::string(word) + " " + std::to_string(code) + " " +
                       std::to_string(hex.size() / 2);
    if (!hex.empty()) line += " " + hex;
    return line;
}

}  // namespace

Picture::Picture(bool paletteIndices) {
    builder.start(100, 50);
    if (paletteIndices) builder.colorMap(0, {});
    builder.line(9, 9, 9, 9);
}

Picture &Picture::record(uint32_t type, const wpgtest::Body &body) {
    builder.record(type, body);
    return *this;
}

Picture &Picture::recordWithLength(uint32_t type, uint32_t length, const wpgtest::Body &body) {
    builder.recordWithLength(type, length, body);
    return *this;
}

Picture &Picture::raw(std::initializer_list<uint8_t> bytes) {
    builder.raw(bytes);
    return *this;
}

wpgtest::Bytes Picture::bytes() const {
    // Works on a copy, so records can still be added after a call.
    wpgtest::WpgBuilder framed = builder;
    framed.line(0, 0, 0, 0).endOfData();
    return framed.bytes();
}

std::string TraceText(const wpgtest::Bytes &file, vswpghost::HostMode mode) {
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpghost::TraceOptions options;
    options.mode = mode;
    vswpg::ResetPalette();
    std::string text = vswpghost::TraceBytes(rtns, file, options);
    vswpg::ResetPalette();
    return text;
}

Lines Calls(const Picture &picture) {
    std::istringstream in(TraceText(picture.bytes()));
    Lines lines;
    std::string line;
    bool opened = false;
    while (std::getline(in, line)) {
        if (!opened) {
            if (line == kOpening) {
                opened = true;
                std::getline(in, line);  // its break
            }
            continue;
        }
        if (line == kMarker) return lines;
        lines.push_back(line);
    }
    // Also reached when the opening line never turned up; the list then holds this entry alone.
    lines.push_back("<no marker>");
    return lines;
}

std::string Attr(int32_t code, const std::string &hex) { return Size(code, hex, "SO_DRAW_ATTR"); }

std::string Object(int32_t code, const std::string &hex) {
    return Size(code, hex, "SO_DRAW_OBJECT");
}

std::string Break(int32_t code) { return "SO_BREAK " + std::to_string(code) + " 0"; }

std::string Mode(uint16_t value) { return Attr(VATTR_MODE, Hex16({value})); }

std::string Hex16(std::initializer_list<int32_t> fields) {
    std::string hex;
    for (int32_t f : fields) {
        // Keeps the low 16 bits, so -1 goes in as 0xFFFF.
        const uint16_t v = static_cast<uint16_t>(f);
        vswpghost::AppendHex(hex, &v, sizeof v);
    }
    return hex;
}

std::string Hex32(std::initializer_list<uint32_t> fields) {
    std::string hex;
    for (uint32_t v : fields) vswpghost::AppendHex(hex, &v, sizeof v);
    return hex;
}

std::string HexBytes(const std::string &bytes) {
    std::string hex;
    vswpghost::AppendHex(hex, bytes.data(), bytes.size());
    return hex;
}

}  // namespace vectortest
