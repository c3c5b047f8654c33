// The Proc's life, the user words, SaveData copies, output routine slots, the file wrap at
// VwLocalUp and VwLocalDown, and the routines that do nothing.
#include "frame/proc.h"

#include <cstdlib>
#include <cstring>

extern "C" {

Proc *VwAllocProc(void) { return static_cast<Proc *>(std::malloc(sizeof(Proc))); }

// Returns the argument's value as it came; the block it names is gone.
Proc *VwFreeProc(Proc *proc) {
    if (proc != nullptr) std::free(proc);
    return proc;
}

uint32_t VwSetUser(uint32_t user1, uint32_t user2, Proc *proc) {
    proc->userData[0] = user1;
    proc->userData[1] = user2;
    return user1;
}

// SaveData is copied as five 32-bit words; memcpy keeps the host's area free of alignment rules.
void *VwGetData(void *dest, Proc *proc) {
    std::memcpy(dest, &proc->save, sizeof(SaveData));
    return dest;
}

const void *VwSetData(const void *src, Proc *proc) {
    std::memcpy(&proc->save, src, sizeof(SaveData));
    return src;
}

int32_t VwSetSoRtn(int32_t id, SoRtn routine, Proc *proc) {
    const int16_t slotId = static_cast<int16_t>(id);
    if (slotId < SO_FIRST_ID || slotId > SO_LAST_ID) return id;
    proc->soRtns[vswpg::SoSlot(slotId)] =
        routine != nullptr ? routine : reinterpret_cast<SoRtn>(&SODummy);
    return id;
}

intptr_t SODummy(intptr_t first) { return first; }

BlockFile *VwLocalUp(BlockFile *file, CharFile **wrapper, Proc *proc) {
    *wrapper = VwBlockToChar(file);
    for (SoRtn &slot : proc->soRtns) slot = reinterpret_cast<SoRtn>(&SODummy);
    return file;
}

CharFile *VwLocalDown(CharFile *file, BlockFile **unwrapped, Proc *) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(file);
    *unwrapped = file != nullptr ? VwCharToBlock(file) : nullptr;
    return reinterpret_cast<CharFile *>(value);
}

void *SUAlloc(uint32_t size) { return std::calloc(1, size); }

void *VwGetSectionData(void *data, Proc *) { return data; }
void *VwSetSectionData(void *data, Proc *) { return data; }

intptr_t VwStreamReadRecord(intptr_t first, intptr_t, Proc *) { return first; }

intptr_t VwDoSpecial(intptr_t first, intptr_t, intptr_t, intptr_t, intptr_t, Proc *) {
    return first;
}

}  // extern "C"
