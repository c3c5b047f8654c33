/*
 * Looks up what a record number stands for in a fixed table, and gives a printable name for any
 * byte value. RecordName asks FindRecordType first and turns to a second table of numbered names
 * only when that finds nothing, so its result is never null. Both functions return pointers into
 * storage that lasts as long as the program: callers may keep them and must not free them.
 */
#include "convert/level2/record_types.h"

#include <array>
#include <cstdio>

namespace vswpgconv::level2 {

namespace {

// The double-precision ("DP_") variants follow their single-precision records, as the order of
// the start record's list of page settings shows (Color_Palette, DP_Color_Palette; Brush_Gradient,
// DP_Brush_Gradient, Brush_Fore_Color, DP_Brush_Fore_Color, ...).
constexpr RecordType kRecordTypes[] = {
    {type::kStart, RecordRole::Structure, "Start_WPG"},
    {type::kEnd, RecordRole::Structure, "End_WPG"},
    {type::kFormSettings, RecordRole::PageSetting, "Form_Settings"},
    {type::kRulerSettings, RecordRole::PageSetting, "Ruler_Settings"},
    {type::kGridSettings, RecordRole::PageSetting, "Grid_Settings"},
    {type::kColorPalette, RecordRole::Attribute, "Color_Palette"},
    {type::kColorPaletteDouble, RecordRole::Attribute, "DP_Color_Palette"},
    {type::kBitmapData, RecordRole::Part, "Bitmap_Data"},
    {type::kTextData, RecordRole::Part, "Text_Data"},
    {type::kPolyline, RecordRole::Object, "Polyline"},
    {type::kPolycurve, RecordRole::Object, "Polycurve"},
    {type::kRectangle, RecordRole::Object, "Rectangle"},
    {type::kArc, RecordRole::Object, "Arc"},
    {type::kCompoundPath, RecordRole::Object, "Compound_Path"},
    {type::kBitmap, RecordRole::Object, "Bitmap"},
    {type::kTextLine, RecordRole::Object, "Text_Line"},
    {type::kGroup, RecordRole::Object, "Group"},
    {type::kPenForeColor, RecordRole::Attribute, "Pen_Fore_Color"},
    {type::kPenStyle, RecordRole::Attribute, "Pen_Style"},
    {type::kPenPattern, RecordRole::Attribute, "Pen_Pattern"},
    {type::kPenSize, RecordRole::Attribute, "Pen_Size"},
    {type::kLineJoin, RecordRole::Attribute, "Line_Join"},
    {type::kBrushGradient, RecordRole::Attribute, "Brush_Gradient"},
    {type::kBrushForeColor, RecordRole::Attribute, "Brush_Fore_Color"},
    {type::kBrushForeColorDouble, RecordRole::Attribute, "DP_Brush_Fore_Color"},
    {type::kBrushBackColor, RecordRole::Attribute, "Brush_Back_Color"},
    {type::kBrushBackColorDouble, RecordRole::Attribute, "DP_Brush_Back_Color"},
    {type::kBrushPattern, RecordRole::Attribute, "Brush_Pattern"},
    {type::kPageAttribute57, RecordRole::PageSetting, "Page_Attribute_57"},
};

// "type N" for every number, made once.
struct UnknownNames {
    // Twelve chars are enough: the longest text, "type 255", takes nine with its terminating null.
    std::array<std::array<char, 12>, 256> names{};
    UnknownNames() {
        for (int i = 0; i < 256; ++i) std::snprintf(names[i].data(), names[i].size(), "type %d", i);
    }
};

}  // namespace

const RecordType *FindRecordType(uint8_t type) {
    // A scan from the front: the order of the entries does not matter as long as each number
    // appears once.
    for (const RecordType &entry : kRecordTypes)
        if (entry.type == type) return &entry;
    return nullptr;
}

const char *RecordName(uint8_t type) {
    if (const RecordType *entry = FindRecordType(type)) return entry->name;
    // Built at the first unknown type, and only once even if threads race here. Each number has
    // its own row, so a later call does not overwrite a name returned earlier, and 256 rows make
    // every uint8_t a valid index.
    static const UnknownNames unknown;
    return unknown.names[type].data();
}

}  // namespace vswpgconv::level2
