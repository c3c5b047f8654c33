// Calling the host's output routines. Each slot is cast back to the call form of its ID. A slot
// that still holds SODummy is answered here, as SODummy would answer (its first argument), because
// its own call form differs from the slot's and calling it through another type is not allowed.
#pragma once

#include <cstdint>

#include "frame/proc.h"

namespace vswpg {

inline SoRtn SoSlotOf(const Proc *proc, int id) { return proc->soRtns[SoSlot(id)]; }

inline bool IsDummy(SoRtn routine) { return routine == reinterpret_cast<SoRtn>(&SODummy); }

inline int32_t SoBreak(Proc *proc, int32_t code) {
    SoRtn r = SoSlotOf(proc, SO_BREAK);
    if (IsDummy(r)) return code;
    return reinterpret_cast<SoBreakFn>(r)(code, 0, proc->userData[0], proc->userData[1]);
}

inline void SoValue(Proc *proc, int id, int32_t value) {
    SoRtn r = SoSlotOf(proc, id);
    if (IsDummy(r)) return;
    reinterpret_cast<SoValueFn>(r)(value, proc->userData[0], proc->userData[1]);
}

inline void SoAddress(Proc *proc, int id, const void *data) {
    SoRtn r = SoSlotOf(proc, id);
    if (IsDummy(r)) return;
    reinterpret_cast<SoAddressFn>(r)(data, proc->userData[0], proc->userData[1]);
}

inline void SoNoArg(Proc *proc, int id) {
    SoRtn r = SoSlotOf(proc, id);
    if (IsDummy(r)) return;
    reinterpret_cast<SoNoArgFn>(r)(proc->userData[0], proc->userData[1]);
}

inline void SoPaletteEntry(Proc *proc, int32_t red, int32_t green, int32_t blue) {
    SoRtn r = SoSlotOf(proc, SO_PALETTE_ENTRY);
    if (IsDummy(r)) return;
    reinterpret_cast<SoPaletteEntryFn>(r)(red, green, blue, proc->userData[0], proc->userData[1]);
}

inline void SoDraw(Proc *proc, int id, int32_t code, int32_t size, const void *payload) {
    SoRtn r = SoSlotOf(proc, id);
    if (IsDummy(r)) return;
    reinterpret_cast<SoDrawFn>(r)(code, size, payload, proc->userData[0], proc->userData[1]);
}

inline void SoDrawAttr(Proc *proc, int32_t code, int32_t size, const void *payload) {
    SoDraw(proc, SO_DRAW_ATTR, code, size, payload);
}

inline void SoDrawObject(Proc *proc, int32_t code, int32_t size, const void *payload) {
    SoDraw(proc, SO_DRAW_OBJECT, code, size, payload);
}

}  // namespace vswpg
