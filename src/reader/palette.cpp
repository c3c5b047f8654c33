/*
 * Builds the default palette at compile time from small tables and guards the shared table
 * WpgInit, which holds red, green and blue bytes for each entry. ApplyColorMap passes triples from
 * the stream to SetPaletteEntry; PaletteRgb and PaletteSnapshot read the table back under the same
 * mutex. That mutex is not recursive, so code holding it must not call another routine that locks.
 */
#include "reader/palette.h"

#include <cstring>
#include <mutex>

#include "reader/record_reader.h"

namespace vswpg {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Entries 0 to 15.
constexpr Rgb kBase[16] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// Entries 16 to 31: a grey ramp.
constexpr uint8_t kGrey[16] = {0, 21, 32, 47, 58, 69, 80, 96, 112, 128, 144, 160, 181, 202, 224, 255};

// Nine hue wheels of 24 entries from entry 32 on, each built from five levels L < A < B < C < H.
enum Level { L, A, B, C, H };
constexpr uint8_t kWheelLevels[9][5] = {
    {0, 64, 127, 191, 255},   {127, 159, 191, 223, 255}, {181, 197, 218, 234, 255},
    {0, 31, 58, 85, 112},     {58, 69, 85, 96, 112},     {80, 90, 96, 106, 112},
    {0, 16, 32, 48, 64},      {32, 42, 48, 58, 64},      {47, 48, 53, 63, 64},
};
// Each step picks a level for red, green and blue. Entry 33 is wheel 0, step 1, {A, L, H}, which
// gives 64, 0, 255.
constexpr Level kWheelSteps[24][3] = {
    {L, L, H}, {A, L, H}, {B, L, H}, {C, L, H}, {H, L, H}, {H, L, C}, {H, L, B}, {H, L, A},
    {H, L, L}, {H, A, L}, {H, B, L}, {H, C, L}, {H, H, L}, {C, H, L}, {B, H, L}, {A, H, L},
    {L, H, L}, {L, H, A}, {L, H, B}, {L, H, C}, {L, H, H}, {L, C, H}, {L, B, H}, {L, A, H},
};

constexpr Palette BuildDefault() {
    // The zero fill matters: the loops below end at entry 32 + 24 * 8 + 23 = 247, so later entries
    // get their value here.
    Palette p{};
    auto put = [&p](int i, uint8_t r, uint8_t g, uint8_t b) {
        p[i * 3] = r;
        p[i * 3 + 1] = g;
        p[i * 3 + 2] = b;
    };
    for (int i = 0; i < 16; ++i) put(i, kBase[i].r, kBase[i].g, kBase[i].b);
    for (int i = 0; i < 16; ++i) put(16 + i, kGrey[i], kGrey[i], kGrey[i]);
    for (int w = 0; w < 9; ++w)
        for (int s = 0; s < 24; ++s) {
            const uint8_t *lv = kWheelLevels[w];
            put(32 + 24 * w + s, lv[kWheelSteps[s][0]], lv[kWheelSteps[s][1]], lv[kWheelSteps[s][2]]);
        }
    // Wheel 1 is irregular: entry 65 repeats entry 64, entries 66 to 68 hold the values of steps
    // 9 to 11, and the step-12 value does not occur.
    put(65, 255, 127, 127);
    put(66, 255, 159, 127);
    put(67, 255, 191, 127);
    put(68, 255, 223, 127);
    // Entries 248 to 255 stay black.
    return p;
}

constexpr Palette kDefault = BuildDefault();
static_assert(kDefault[65 * 3 + 1] == 127 && kDefault[247 * 3 + 2] == 64, "default palette");

// A function-local static is constructed on first use, even when threads race to it, so the lock
// does not depend on initialisation order between source files.
std::mutex &PaletteLock() {
    static std::mutex lock;
    return lock;
}

// The filter's reads and writes of WpgInit all take this lock.
uint8_t LoadByte(int i) { return WpgInit[i]; }
void StoreByte(int i, uint8_t v) { WpgInit[i] = v; }

}  // namespace

const Palette &DefaultPalette() { return kDefault; }

uint32_t PaletteRgb(uint32_t index) {
    // The index wraps to its low byte, so 256 reads entry 0, whereas SetPaletteEntry ignores such
    // an index.
    const int i = static_cast<int>(index & 0xFFu) * 3;
    std::lock_guard<std::mutex> guard(PaletteLock());
    return LoadByte(i) | LoadByte(i + 1) << 8 | LoadByte(i + 2) << 16;
}

Palette PaletteSnapshot() {
    Palette copy;
    std::lock_guard<std::mutex> guard(PaletteLock());
    for (int i = 0; i < kPaletteEntries * 3; ++i) copy[i] = LoadByte(i);
    return copy;
}

void SetPaletteEntry(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index >= kPaletteEntries) return;
    const int i = static_cast<int>(index) * 3;
    std::lock_guard<std::mutex> guard(PaletteLock());
    StoreByte(i, red);
    StoreByte(i + 1, green);
    StoreByte(i + 2, blue);
}

void ResetPalette() {
    std::lock_guard<std::mutex> guard(PaletteLock());
    for (int i = 0; i < kPaletteEntries * 3; ++i) StoreByte(i, kDefault[i]);
}

uint32_t ApplyColorMap(CharFile *file, Proc *proc) {
    const uint32_t start = GetInt(file, proc);
    const uint32_t count = GetInt(file, proc);
    for (uint32_t k = 0; k < count; ++k) {
        // Separate statements fix the order of the three reads; as call arguments they could be
        // evaluated in any order.
        const uint8_t r = static_cast<uint8_t>(ReadByte(file, proc));
        const uint8_t g = static_cast<uint8_t>(ReadByte(file, proc));
        const uint8_t b = static_cast<uint8_t>(ReadByte(file, proc));
        // The lock is taken per entry, so it is not held while the stream is read. Both words are
        // at most 65535, so start + k cannot wrap round to a low entry.
        SetPaletteEntry(start + k, r, g, b);
    }
    return count;
}

}  // namespace vswpg
