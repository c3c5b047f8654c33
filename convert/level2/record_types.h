// The record types the reader knows, by number: what each one is and the name the facts use.
// Numbers the files never use are not here; such records are passed over with their logical
// record.
#pragma once

#include <cstdint>

namespace vswpgconv::level2 {

namespace type {
constexpr uint8_t kStart = 1;
constexpr uint8_t kEnd = 2;
constexpr uint8_t kFormSettings = 3;
constexpr uint8_t kRulerSettings = 4;
constexpr uint8_t kGridSettings = 5;
constexpr uint8_t kColorPalette = 12;
constexpr uint8_t kColorPaletteDouble = 13;
constexpr uint8_t kBitmapData = 14;
constexpr uint8_t kTextData = 15;
constexpr uint8_t kPolyline = 21;
constexpr uint8_t kPolycurve = 23;
constexpr uint8_t kRectangle = 24;
constexpr uint8_t kArc = 25;
constexpr uint8_t kCompoundPath = 26;
constexpr uint8_t kBitmap = 27;
constexpr uint8_t kTextLine = 28;
constexpr uint8_t kGroup = 32;
constexpr uint8_t kPenForeColor = 37;
constexpr uint8_t kPenStyle = 41;
constexpr uint8_t kPenPattern = 42;
constexpr uint8_t kPenSize = 43;
constexpr uint8_t kLineJoin = 46;
constexpr uint8_t kBrushGradient = 47;
constexpr uint8_t kBrushForeColor = 49;
constexpr uint8_t kBrushForeColorDouble = 50;
constexpr uint8_t kBrushBackColor = 51;
constexpr uint8_t kBrushBackColorDouble = 52;
constexpr uint8_t kBrushPattern = 53;
constexpr uint8_t kPageAttribute57 = 57;
}  // namespace type

enum class RecordRole : uint8_t {
    Structure,    // start and end of the picture
    PageSetting,  // editor state of the page, not drawn
    Attribute,    // changes the drawing state
    Object,       // draws, or holds what draws
    Part,         // data of the object it belongs to
};

struct RecordType {
    uint8_t type;
    RecordRole role;
    const char *name;
};

// The entry for a type, or null for a type the reader does not know.
const RecordType *FindRecordType(uint8_t type);

// The name of a type: its entry's, or "type N" for an unknown one (N in decimal).
const char *RecordName(uint8_t type);

}  // namespace vswpgconv::level2
