// Graphics text: record 13 (text attributes: sizes, font type, alignment, colour, angle) and
// record 12 (a string at a point). Record 13 fills the font record and the alignment flags; record
// 12 sends one VOBJ_TEXT with the point, the alignment flags and the characters, drawn with
// whatever font and colour were sent last.
#include <cstdint>
#include <iterator>

#include "frame/so_rtns.h"
#include "reader/palette.h"
#include "reader/record_reader.h"
#include "vector/vector_loop.h"

namespace vswpg {

namespace {

// ---- font type (record 13) to family code and weight ----

struct FontType {
    uint16_t type;
    uint8_t family;
    uint16_t weight;
    bool zeroWidth;
};

constexpr FontType kFontTypes[] = {
    {0x0D50, 0x21, 700, false},  // 3408
    {0x1950, 0x30, 400, true},   // 6480: no width of its own
};
constexpr FontType kOtherFontType = {0, 0x51, 700, false};  // 4432 and every other value

constexpr const FontType &LookUpFontType(uint32_t type) {
    for (const FontType &f : kFontTypes)
        if (f.type == type) return f;
    return kOtherFontType;
}
static_assert(LookUpFontType(0x1150).family == 0x51 && LookUpFontType(6480).weight == 400,
              "font type table");

// ---- alignment bytes to alignment flags; the two parts use different bits ----

constexpr uint16_t kHorizontalParts[] = {0, 6, 2};        // 3 and above: 0
constexpr uint16_t kVerticalParts[] = {8, 24, 8, 8, 0};   // 5 and above: 8

constexpr uint16_t HorizontalPart(uint32_t byte) {
    return byte < std::size(kHorizontalParts) ? kHorizontalParts[byte] : 0;
}
constexpr uint16_t VerticalPart(uint32_t byte) {
    return byte < std::size(kVerticalParts) ? kVerticalParts[byte] : 8;
}
static_assert((HorizontalPart(1) | VerticalPart(1)) == 30 && (HorizontalPart(2) | VerticalPart(4)) == 2,
              "alignment tables");

}  // namespace

void SendText(VectorCall &call, uint32_t kept, int16_t countField) {
    Proc *proc = call.proc;
    TextRecord &text = proc->text;
    text.header.x = proc->gfx.textX;
    text.header.y = proc->gfx.textY;
    text.header.alignment = proc->gfx.alignment;
    text.header.count = countField;
    SoDrawObject(proc, VOBJ_TEXT, static_cast<int32_t>(sizeof text.header + kept), &text);
    call.drawn = true;
}

// Record 13. The order of the three calls is fixed: text colour, font, mode value.
void HandleTextAttributes(VectorCall &call) {
    Proc *proc = call.proc;
    CharFile *file = call.file;
    VattrFont &font = proc->gfx.font;
    font.width = ReadI16(file, proc);
    font.height = ReadI16(file, proc);
    for (int i = 0; i < 5; ++i) GetInt(file, proc);
    const FontType &type = LookUpFontType(GetInt(file, proc));
    font.family = type.family;
    font.weight = type.weight;
    if (type.zeroWidth) font.width = 0;
    ReadByte(file, proc);
    const uint32_t horizontal = ReadByte(file, proc);
    const uint32_t vertical = ReadByte(file, proc);
    proc->gfx.alignment = static_cast<uint16_t>(HorizontalPart(horizontal) + VerticalPart(vertical));
    call.textColor = IndexColor(proc, ReadByte(file, proc));
    SoDrawAttr(proc, VATTR_TEXT_COLOR, sizeof call.textColor, &call.textColor);
    font.angle = DegreesToTenths(ReadI16(file, proc));
    font.angle2 = font.angle;
    SoDrawAttr(proc, VATTR_FONT, sizeof font, &font);
    SendMode(call, kModeText);
    call.consumed = 22;
}

// Record 12. The character area holds 506 bytes: a longer string is cut there (count field 506),
// but every character is read, so the consumed count stays count + 6. A negative count reads no
// characters and consumes only the three fields.
void HandleText(VectorCall &call) {
    Proc *proc = call.proc;
    CharFile *file = call.file;
    GraphicsState &gfx = proc->gfx;
    gfx.textCount = ReadI16(file, proc);
    gfx.textX = ReadI16(file, proc);
    gfx.textY = ReadI16(file, proc);
    const int32_t count = gfx.textCount;
    int32_t kept = 0;
    if (count > 0) {
        kept = count < static_cast<int32_t>(kTextChars) ? count : static_cast<int32_t>(kTextChars);
        TakeBytes(file, proc, proc->text.chars, static_cast<uint32_t>(count),
                  static_cast<uint32_t>(kept));
    }
    call.consumed = count < 0 ? 6 : static_cast<uint32_t>(count) + 6;
    const int16_t countField = kept < count ? static_cast<int16_t>(kept) : gfx.textCount;
    SendText(call, static_cast<uint32_t>(kept), countField);
}

}  // namespace vswpg
