// Opening a stream: the file-type number, the reset of the stream data, the type codes for the
// host, the line buffer, and the checks of the WPG file header.
#include <cstdlib>
#include <cstring>

#include "reader/record_reader.h"

namespace {

// The 16-byte WPG file header.
constexpr uint32_t kProtectionWordOffset = 12;
constexpr uint32_t kUnsupportedSecondType = 48;

}  // namespace

extern "C" {

int32_t VwStreamOpen(CharFile *file, int32_t fileType, int32_t, FilterInfo *info, Proc *proc) {
    std::memset(proc, 0, VW_STREAM_DATA_SIZE);
    const int16_t type = static_cast<int16_t>(fileType);
    if (type != VW_TYPE_WPG && type != VW_TYPE_WPG_DATA) return VW_ERR_FILE_TYPE;
    vswpg::ResetReader(proc);
    proc->bitmap.lineBuffer = nullptr;

    info->typeCode1 = 4;
    info->typeCode2 = 3;
    std::memcpy(info->typeName, WpgId[0].typeName, std::strlen(WpgId[0].typeName) + 1);

    proc->bitmap.lineBuffer = static_cast<uint8_t *>(SUAlloc(vswpg::kLineBufferSize));
    if (proc->bitmap.lineBuffer == nullptr) {
        VwStreamClose(file, proc);
        return VW_ERR_NO_MEMORY;
    }
    proc->bitmap.lineBufferSize = vswpg::kLineBufferSize;
    if (type == VW_TYPE_WPG_DATA) return VW_OK;

    GetLong(file, proc);  // signature, not checked
    const uint32_t dataOffset = GetLong(file, proc);
    vswpg::ReadByte(file, proc);  // first type byte, not checked
    if (vswpg::ReadByte(file, proc) == kUnsupportedSecondType) {
        VwStreamClose(file, proc);
        return VW_ERR_UNSUPPORTED;
    }
    WpgSeek(file, kProtectionWordOffset, vswpg::kSeekAbsolute, proc);
    if (GetInt(file, proc) != 0) {
        VwStreamClose(file, proc);
        return VW_ERR_PROTECTED;
    }
    WpgSeek(file, dataOffset, vswpg::kSeekAbsolute, proc);
    return VW_OK;
}

CharFile *VwStreamClose(CharFile *file, Proc *proc) {
    if (proc->bitmap.lineBuffer != nullptr) {
        std::free(proc->bitmap.lineBuffer);
        proc->bitmap.lineBuffer = nullptr;
        proc->bitmap.lastLine = nullptr;
        proc->bitmap.lineBufferSize = 0;
    }
    return file;
}

}  // extern "C"
