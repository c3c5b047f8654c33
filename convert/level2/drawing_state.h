// The drawing state the attribute records change and every following object draws with: the pen,
// the brush with its gradient, and the colour table of bitmap pixels. Records change it in file
// order; nothing restores it (not the end of a group). The start record resets it to the defaults.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "convert/level2/byte_reader.h"
#include "convert/level2/model.h"

namespace vswpgconv::level2 {

struct PenState {
    Rgb colour;              // black
    double width = 1;        // picture units
    double height = 1;       // of the nib; not drawn
    uint16_t style = 0;      // pen_styles.h
    LineJoin join = LineJoin::Round;
};

// The geometry a gradient brush takes from the latest Brush_Gradient record.
struct GradientGeometry {
    double angle = 0;  // degrees, counter-clockwise from the x axis
    int16_t xOffset = 0, yOffset = 0;  // +-32767: the edges of the object's box
};

// Brush kinds of Brush_Fore_Color.
constexpr uint8_t kBrushSolid = 0;
constexpr uint8_t kBrushLinear = 1;
constexpr uint8_t kBrushRectangular = 3;  // chosen: drawn radial from the box's centre
constexpr uint8_t kBrushRadial = 4;

struct BrushState {
    uint8_t kind = kBrushSolid;
    std::vector<Rgb> colours = {Rgb{}};  // one for a solid brush, the stops of a gradient
    Rgb back = {255, 255, 255};
    uint16_t pattern = 0;  // 0 solid
    GradientGeometry gradient;
};

// The colour table of bitmap pixels: 256 entries, each given by a palette record or not.
class Palette {
public:
    void Set(uint32_t index, Rgb colour) {
        if (index >= entries_.size()) return;
        entries_[index] = colour;
        given_.set(index);
    }
    // The table for a bitmap of bits per pixel (1 to 8): 2^bits entries, those never given taken
    // from the default (1 bit: black and white; deeper: a grey ramp from black to white).
    std::vector<Rgb> For(uint32_t bits) const;
    bool empty() const { return given_.none(); }

private:
    std::array<Rgb, 256> entries_{};
    std::bitset<256> given_;
};

struct DrawingState {
    PenState pen;
    BrushState brush;
    Palette palette;
};

// Applies the attribute record of type (record_types.h) read from body to state: pens, brushes,
// gradients, patterns. False when the body is too short for its fields: nothing changes then.
bool ApplyAttribute(DrawingState &state, uint8_t type, RecordBody &body);

// A Color_Palette (or, with doubleColours, a DP_Color_Palette) record into palette. False when
// the body is too short; the entries it holds are set all the same.
bool ReadPalette(RecordBody &body, Palette &palette, bool doubleColours);

}  // namespace vswpgconv::level2
