/*
 * Turns attribute records into changes of the pen, brush and palette. The pen and brush cases read
 * their fields into locals, test the body for shortness and only then store them, so a damaged
 * record leaves no half-changed pen or brush. Palette records store entry by entry instead. Both
 * kinds get their colours from one reader, which returns 8 bits a component whatever the stored
 * width.
 */
#include "convert/level2/drawing_state.h"

#include <algorithm>

#include "convert/level2/record_types.h"

namespace vswpgconv::level2 {

namespace {

// Colours are red, green, blue and a transparency byte (always 0 in the pictures, read as opaque);
// double-precision colours hold the same four as 16-bit values.
Rgb ReadColour(RecordBody &body, bool doubleColours) {
    Rgb c;
    if (doubleColours) {
        // The high byte is kept: 0x80FF becomes 0x80.
        c.r = static_cast<uint8_t>(body.U16() >> 8);
        c.g = static_cast<uint8_t>(body.U16() >> 8);
        c.b = static_cast<uint8_t>(body.U16() >> 8);
        // Read only to step over it; otherwise the next colour of a list would start one component
        // early.
        body.U16();
    } else {
        c.r = body.U8();
        c.g = body.U8();
        c.b = body.U8();
        body.U8();
    }
    return c;
}

// The most stops a gradient keeps; a record may hold more, which are passed over.
constexpr uint32_t kMaxGradientColours = 256;

bool ReadBrushColours(RecordBody &body, BrushState &brush, bool doubleColours) {
    const uint8_t kind = body.U8();
    std::vector<Rgb> colours;
    if (kind == kBrushSolid) {
        colours.push_back(ReadColour(body, doubleColours));
    } else {
        const uint32_t n = body.U16();
        const uint32_t size = doubleColours ? 8 : 4;
        // The count comes from the file, so memory is reserved for what the body can hold: a count
        // of 65,535 with 40 bytes left reserves 10 colours of 4 bytes.
        const uint64_t held = std::min<uint64_t>(n, body.left() / size);
        colours.reserve(static_cast<size_t>(std::min<uint64_t>(held, kMaxGradientColours)));
        // Colours past the kept ones are still read, so a body too short for its count is rejected
        // even when the first 256 fit.
        for (uint64_t i = 0; i < n && !body.shortRead(); ++i) {
            const Rgb c = ReadColour(body, doubleColours);
            if (i < kMaxGradientColours) colours.push_back(c);
        }
        // A trailing word follows the colours (2 or 1, meaning unknown).
    }
    if (body.shortRead()) return false;
    // A count of 0 still gives one default colour: a stored brush has at least one.
    if (colours.empty()) colours.push_back(Rgb{});
    brush.kind = kind;
    brush.colours = std::move(colours);
    return true;
}

// An unknown value keeps the join already set.
LineJoin JoinOf(uint8_t value, LineJoin current) {
    switch (value) {
    case 1: return LineJoin::Miter;
    case 2: return LineJoin::Bevel;
    case 3: return LineJoin::Round;
    default: return current;
    }
}

}  // namespace

std::vector<Rgb> Palette::For(uint32_t bits) const {
    // At least 1 bit keeps the divisor n - 1 below from being 0; at most 8 keeps the index within
    // the 256 entries.
    bits = std::clamp<uint32_t>(bits, 1, 8);
    const uint32_t n = 1u << bits;
    std::vector<Rgb> table(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (given_.test(i)) {
            table[i] = entries_[i];
        } else {
            // With 4 bits the steps are 17 apart: entry 5 is 5 * 255 / 15 = 85. With 1 bit the two
            // entries are 0 and 255.
            const auto grey = static_cast<uint8_t>(i * 255 / (n - 1));
            table[i] = {grey, grey, grey};
        }
    }
    return table;
}

bool ReadPalette(RecordBody &body, Palette &palette, bool doubleColours) {
    const uint32_t first = body.U16();
    const uint32_t count = body.U16();
    for (uint32_t i = 0; i < count && !body.shortRead(); ++i) {
        const Rgb c = ReadColour(body, doubleColours);
        // A colour cut off halfway is not stored; those before it stay.
        if (body.shortRead()) break;
        // Indices past 255 are dropped by Set: first 250 with count 10 sets 250 to 255 and passes
        // over four colours.
        palette.Set(first + i, c);
    }
    return !body.shortRead();
}

// False stands for two cases: a body too short, and a type that is not an attribute handled here.
bool ApplyAttribute(DrawingState &state, uint8_t recordType, RecordBody &body) {
    switch (recordType) {
    case type::kPenForeColor: {
        const Rgb c = ReadColour(body, false);
        if (body.shortRead()) return false;
        state.pen.colour = c;
        return true;
    }
    case type::kPenStyle: {
        const uint16_t style = body.U16();
        if (body.shortRead()) return false;
        state.pen.style = style;
        return true;
    }
    case type::kPenSize: {
        const double width = body.Coord();
        const double height = body.Coord();
        if (body.shortRead()) return false;
        // A negative size becomes 0, which as a width means the thinnest line.
        state.pen.width = std::max(0.0, width);
        state.pen.height = std::max(0.0, height);
        return true;
    }
    case type::kLineJoin: {
        const uint8_t value = body.U8();
        if (body.shortRead()) return false;
        state.pen.join = JoinOf(value, state.pen.join);
        return true;
    }
    case type::kBrushGradient: {
        GradientGeometry g;
        g.angle = body.F32();
        g.xOffset = body.S16();
        g.yOffset = body.S16();
        // A last byte follows (64 in nearly all pictures; a step count, probably).
        if (body.shortRead()) return false;
        // Only the geometry changes; the brush's kind and colours wait for a brush colour record.
        state.brush.gradient = g;
        return true;
    }
    case type::kBrushForeColor: return ReadBrushColours(body, state.brush, false);
    case type::kBrushForeColorDouble: return ReadBrushColours(body, state.brush, true);
    case type::kBrushBackColor:
    case type::kBrushBackColorDouble: {
        const Rgb c = ReadColour(body, recordType == type::kBrushBackColorDouble);
        if (body.shortRead()) return false;
        state.brush.back = c;
        return true;
    }
    case type::kBrushPattern: {
        const uint16_t pattern = body.U16();
        if (body.shortRead()) return false;
        state.brush.pattern = pattern;
        return true;
    }
    case type::kColorPalette:
    case type::kColorPaletteDouble: return ReadPalette(body, state.palette, recordType == type::kColorPaletteDouble);
    default: return false;
    }
}

}  // namespace vswpgconv::level2
