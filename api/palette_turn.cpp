/*
 * Counts the readers under a lock and resets the palette when the count leaves zero, before that
 * first reader goes on.
 */
#include "palette_turn.h"

#include <cstddef>
#include <mutex>

#include "reader/palette.h"

namespace vswpgapi {

namespace {

std::mutex gLock;
size_t gReading = 0;  // pictures being read now

}  // namespace

PaletteTurn::PaletteTurn() {
    std::lock_guard<std::mutex> guard(gLock);
    if (gReading++ == 0) vswpg::ResetPalette();
}

PaletteTurn::~PaletteTurn() {
    std::lock_guard<std::mutex> guard(gLock);
    --gReading;
}

}  // namespace vswpgapi
