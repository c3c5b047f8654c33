// The working palette WpgInit: one table for the whole library, starting as the default WPG
// palette, changed by every colour map record any stream reads. Streams may be read in different
// threads, so every access by the filter goes through these routines, which serialise them.
#pragma once

#include <array>
#include <cstdint>

#include "frame/proc.h"

namespace vswpg {

constexpr int kPaletteEntries = 256;
using Palette = std::array<uint8_t, kPaletteEntries * 3>;

// The default WPG palette, as the library holds it when loaded.
const Palette &DefaultPalette();

// Red | green << 8 | blue << 16 of one entry.
uint32_t PaletteRgb(uint32_t index);

// A consistent copy of the whole working palette.
Palette PaletteSnapshot();

void SetPaletteEntry(uint32_t index, uint8_t red, uint8_t green, uint8_t blue);

// Puts the default palette back. For tests, which read many pictures in one process.
void ResetPalette();

// Colour value of a palette index: 0x1000000 + index when the host holds the picture's palette,
// else the entry's RGB value.
inline uint32_t IndexColor(const Proc *proc, uint32_t index) {
    return proc->paletteIndexFlag ? VW_COLOR_PALETTE_INDEX + index : PaletteRgb(index);
}

// Colour value of a colour given as red, green and blue: bit 25 marks it when the host holds the
// picture's palette.
inline uint32_t RgbColor(const Proc *proc, uint32_t red, uint32_t green, uint32_t blue) {
    const uint32_t rgb = red | green << 8 | blue << 16;
    return proc->paletteIndexFlag ? rgb + VW_COLOR_RGB_WITH_PALETTE : rgb;
}

// Reads a colour map record's body (start index, count, count triples) into the working palette.
// Triples whose entry would be 256 or above are read and dropped. Returns the count.
uint32_t ApplyColorMap(CharFile *file, Proc *proc);

}  // namespace vswpg
