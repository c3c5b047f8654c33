// Marking and returning to a point of the stream: the position goes into the first word of
// SaveData, which the host copies out and back in as a block.
#include "reader/record_reader.h"

extern "C" {

int32_t VwStreamTell(CharFile *file, Proc *proc) {
    proc->save.savedPosition = WpgTell(file, proc);
    return 0;
}

int32_t VwStreamSeek(CharFile *file, Proc *proc) {
    WpgSeek(file, proc->save.savedPosition, vswpg::kSeekAbsolute, proc);
    return 0;
}

}  // extern "C"
