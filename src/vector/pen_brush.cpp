// Pen and brush attributes: record 1 (fill style and colour index), record 2 (line style, colour
// index and width) and record 36, the extended attribute record, whose flags word selects optional
// fields, among them an RGB line colour and an RGB fill colour. Each handler changes only its own
// fields of the pen or brush record and sends the whole record, so a field a record does not carry
// goes out as the last record left it.
#include <array>
#include <cstdint>

#include "frame/so_rtns.h"
#include "reader/palette.h"
#include "reader/record_reader.h"
#include "vector/vector_loop.h"

namespace vswpg {

namespace {

// ---- fill style byte (record 1) to brush style and hatch kind ----

constexpr uint8_t kHatchUnchanged = 0xFF;

struct FillStyle {
    uint8_t brush;
    uint8_t hatch;  // kHatchUnchanged: keep what the previous fill record set
};

struct FillStyleRow {
    uint8_t first, last;
    FillStyle style;
};

constexpr FillStyleRow kFillStyleRows[] = {
    {0, 0, {1, kHatchUnchanged}},
    {1, 1, {0, 0}},
    {2, 4, {2, 3}},
    {5, 7, {2, 5}},
    {8, 10, {2, 1}},
    {11, 17, {0, 0}},
    {18, 20, {2, 0}},
    {21, 23, {2, 4}},
    {24, 26, {2, 2}},
    {27, 30, {0, 0}},
    {31, 31, {2, 3}},
    {32, 32, {0, 0}},
    {33, 38, {2, 3}},
    {39, 40, {2, 0}},
    {41, 42, {2, 1}},
    {43, 254, {0, 0}},
    {255, 255, {0, 0}},  // and a white brush
};

constexpr uint8_t kWhiteFill = 255;

constexpr std::array<FillStyle, 256> MakeFillStyles() {
    std::array<FillStyle, 256> table{};
    for (const FillStyleRow &row : kFillStyleRows)
        for (int s = row.first; s <= row.last; ++s) table[s] = row.style;
    return table;
}

constexpr std::array<FillStyle, 256> kFillStyles = MakeFillStyles();
static_assert(kFillStyles[7].hatch == 5 && kFillStyles[31].brush == 2 && kFillStyles[254].brush == 0,
              "fill style table");

// ---- line style byte (record 2) to pen style; 16 and above draw solid (0) ----

constexpr uint8_t kPenStyles[16] = {5, 0, 1, 2, 3, 1, 4, 1, 3, 1, 2, 2, 1, 1, 1, 3};

constexpr uint16_t PenStyle(uint32_t lineStyle) {
    return lineStyle < sizeof kPenStyles ? kPenStyles[lineStyle] : 0;
}

// ---- optional fields of record 36, in the order they follow the flags word ----

enum class FieldUse { Drop, PenColor, BrushColor };

struct OptionalField {
    uint16_t mask;
    uint8_t size;
    FieldUse use;
};

constexpr OptionalField kOptionalFields[] = {
    {0x8000, 2, FieldUse::Drop},
    {0x4000, 2, FieldUse::Drop},
    {0x2000, 2, FieldUse::Drop},
    {0x1000, 4, FieldUse::Drop},
    {0x0800, 4, FieldUse::PenColor},    // red, green, blue, one byte not used
    {0x0400, 4, FieldUse::Drop},
    {0x0080, 2, FieldUse::Drop},
    {0x0040, 2, FieldUse::Drop},
    {0x0020, 4, FieldUse::Drop},
    {0x0010, 4, FieldUse::Drop},
    {0x0008, 6, FieldUse::BrushColor},  // a word not used, red, green, blue, one byte not used
};

constexpr uint32_t OptionalFieldsSize() {
    uint32_t sum = 0;
    for (const OptionalField &f : kOptionalFields) sum += f.size;
    return sum;
}
static_assert(2 + OptionalFieldsSize() == 38, "record 36 with every bit set: the flags word and 36 bytes");

void Skip(CharFile *file, Proc *proc, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) ReadByte(file, proc);
}

// Red, green and blue bytes, then the fourth byte that is not used.
uint32_t ReadRgbColor(CharFile *file, Proc *proc) {
    const uint32_t red = ReadByte(file, proc);
    const uint32_t green = ReadByte(file, proc);
    const uint32_t blue = ReadByte(file, proc);
    ReadByte(file, proc);
    return RgbColor(proc, red, green, blue);
}

}  // namespace

// Record 1: fill style and colour index. Fill style 255 is a white brush in both palette modes; its
// colour index is read all the same.
void HandleFillAttributes(VectorCall &call) {
    Proc *proc = call.proc;
    VattrBrush &brush = proc->gfx.brush;
    const uint32_t fillStyle = ReadByte(call.file, proc);
    const FillStyle &style = kFillStyles[fillStyle];
    brush.style = style.brush;
    if (style.hatch != kHatchUnchanged) brush.hatch = style.hatch;
    const uint32_t index = ReadByte(call.file, proc);
    brush.color = fillStyle == kWhiteFill ? VW_COLOR_WHITE : IndexColor(proc, index);
    SoDrawAttr(proc, VATTR_BRUSH, sizeof brush, &brush);
    SendMode(call, kModeFill);
    call.consumed = 2;
}

// Record 2: line style, colour index and width.
void HandleLineAttributes(VectorCall &call) {
    Proc *proc = call.proc;
    VattrPen &pen = proc->gfx.pen;
    pen.style = PenStyle(ReadByte(call.file, proc));
    pen.color = IndexColor(proc, ReadByte(call.file, proc));
    pen.width = static_cast<uint16_t>(GetInt(call.file, proc));
    pen.width2 = pen.width;
    SoDrawAttr(proc, VATTR_PEN, sizeof pen, &pen);
    SendMode(call, kModeFill);
    call.consumed = 4;
}

// Record 36: the flags word is trusted; a record shorter than the fields it selects is read on into
// the bytes that follow. Only the two colours are used; styles and width stay as records 1 and 2
// set them, and no mode is sent.
void HandleExtendedAttributes(VectorCall &call) {
    Proc *proc = call.proc;
    CharFile *file = call.file;
    const uint32_t flags = GetInt(file, proc);
    call.consumed = 2;
    bool penChanged = false;
    bool brushChanged = false;
    for (const OptionalField &field : kOptionalFields) {
        if ((flags & field.mask) == 0) continue;
        call.consumed += field.size;
        switch (field.use) {
        case FieldUse::Drop:
            Skip(file, proc, field.size);
            break;
        case FieldUse::PenColor:
            proc->gfx.pen.color = ReadRgbColor(file, proc);
            penChanged = true;
            break;
        case FieldUse::BrushColor:
            Skip(file, proc, 2);
            proc->gfx.brush.color = ReadRgbColor(file, proc);
            brushChanged = true;
            break;
        }
    }
    if (penChanged) SoDrawAttr(proc, VATTR_PEN, sizeof proc->gfx.pen, &proc->gfx.pen);
    if (brushChanged) SoDrawAttr(proc, VATTR_BRUSH, sizeof proc->gfx.brush, &proc->gfx.brush);
}

}  // namespace vswpg
