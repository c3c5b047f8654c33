// The information requests of VwGetInfo: fixed answers for the life of the library.
#include <cstring>

#include "frame/proc.h"

#ifndef VSWPG_BUILD_DATE
// A build may set its own date, but it must keep the 11-character form of __DATE__, or the
// static_assert in VwGetInfo stops compilation.
#define VSWPG_BUILD_DATE __DATE__
#endif
#ifndef VSWPG_BUILD_TIME
#define VSWPG_BUILD_TIME __TIME__
#endif

namespace {

// Copies bytes in the machine's own order, so dest needs no alignment.
void PutU16(void *dest, uint16_t value) { std::memcpy(dest, &value, sizeof value); }

}  // namespace

// No size is passed in, so dest must have room for the whole answer: 2 bytes for a single number,
// 4 for the types or the marker, 12 for the date and 9 for the time, both with their closing NUL.
extern "C" int32_t VwGetInfo(void *dest, uint32_t id, Proc *) {
    static constexpr char kDate[] = VSWPG_BUILD_DATE;  // "Mmm dd yyyy"
    static constexpr char kTime[] = VSWPG_BUILD_TIME;  // "hh:mm:ss"
    static_assert(sizeof kDate == 12 && sizeof kTime == 9, "build date and time forms");
    auto *out = static_cast<unsigned char *>(dest);
    // Only the low 16 bits choose the request: 0x10001 is answered as 1.
    switch (id & 0xFFFFu) {
        case VW_INFO_SAVE_SIZE: PutU16(out, VW_SAVE_DATA_SIZE); return 1;
        case VW_INFO_DATA_SIZE: PutU16(out, VW_STREAM_DATA_SIZE); return 1;
        case VW_INFO_PALETTE_SIZE: PutU16(out, 768); return 1;
        case VW_INFO_4: PutU16(out, 400); return 1;
        case VW_INFO_5: PutU16(out, 440); return 1;
        case VW_INFO_TYPE_COUNT: PutU16(out, 2); return 1;
        case VW_INFO_TYPES:
            PutU16(out, WpgId[0].fileType);
            PutU16(out + 2, WpgId[1].fileType);
            return 1;
        case VW_INFO_BUILD_DATE: std::memcpy(out, kDate, sizeof kDate); return 1;
        case VW_INFO_BUILD_TIME: std::memcpy(out, kTime, sizeof kTime); return 1;
        case VW_INFO_10: PutU16(out, 0); return 1;
        case VW_INFO_11: PutU16(out, 0); return 1;
        case VW_INFO_MARKER: {
            const uint32_t marker = VW_FILTER_MARKER;
            std::memcpy(out, &marker, sizeof marker);
            return 1;
        }
        // An unknown request leaves dest untouched.
        default: return 0;
    }
}
