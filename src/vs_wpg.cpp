// The library's entry unit: VwGetRtns, the one routine a host looks up by name.
#include "vswpg/vswpg.h"

extern "C" void VwGetRtns(VwRtns *table, uint32_t level) {
    table->StreamOpen = VwStreamOpen;
    table->StreamSection = VwStreamSection;
    table->StreamRead = VwStreamRead;
    table->StreamTell = VwStreamTell;
    table->StreamSeek = VwStreamSeek;
    table->GetInfo = VwGetInfo;
    table->GetData = VwGetData;
    table->SetData = VwSetData;
    table->LocalUp = VwLocalUp;
    table->LocalDown = VwLocalDown;
    table->AllocProc = VwAllocProc;
    table->FreeProc = VwFreeProc;
    table->SetUser = VwSetUser;
    table->SetSoRtn = VwSetSoRtn;
    table->StreamClose = VwStreamClose;
    table->reserved15 = nullptr;
    table->reserved16 = nullptr;
    table->StreamReadRecord = VwStreamReadRecord;
    // Older hosts have no slot 18: leave it alone for them.
    if ((level & 0xFFFFu) >= VW_LEVEL_DO_SPECIAL) table->DoSpecial = VwDoSpecial;
}
