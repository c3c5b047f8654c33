// Thin wrappers round the host's BlockFile, and the CharFile character buffer the host gets from
// VwLocalUp. Every host failure becomes -1 (or 0 bytes read).
#include <cstdlib>
#include <cstring>

#include "vswpg/files.h"

namespace {

constexpr intptr_t kOpenFailed = -1;

// The base name starts after the last backslash, slash or colon; when there is none, or the only
// one is the first character, the whole name is the base name.
const char *BaseName(const char *name) {
    const size_t n = std::strlen(name);
    for (size_t i = n; i-- > 0;) {
        const char c = name[i];
        if (c == '\\' || c == '/' || c == ':') return i == 0 ? name : name + i + 1;
    }
    return name;
}

}  // namespace

extern "C" {

int32_t VwBlockRead(BlockFile *file, void *buffer, uint32_t count, int16_t *got) {
    uint32_t read = 0;
    const int32_t result = file->read(file, buffer, count & 0xFFFFu, &read);
    *got = static_cast<int16_t>(read & 0xFFFFu);
    return result == 0 ? 0 : -1;
}

int32_t VwBlockSeek(BlockFile *file, uint32_t offset, uint32_t origin) {
    return file->seek(file, origin & 0xFFFFu, offset) == 0 ? 0 : -1;
}

int32_t VwBlockTell(BlockFile *file) {
    uint32_t position = 0;
    if (file->tell(file, &position) != 0) return -1;
    return static_cast<int32_t>(position);
}

int32_t VwBlockClose(BlockFile *file) {
    file->close(file);
    return 0;
}

intptr_t VwBlockOpen(BlockFile *file, const char *name, uint32_t) {
    if (name == nullptr || name[0] == '\0') return kOpenFailed;
    BlockFile *opened = nullptr;
    if (file->open(&opened, VW_BLOCK_OPEN_NAME, name, 1) == 0) return reinterpret_cast<intptr_t>(opened);
    const char *base = BaseName(name);
    // A longer base name would be cut short and could open another file: refuse it.
    if (std::strlen(base) >= VW_BASE_NAME_SIZE) return kOpenFailed;
    BlockNameRecord record;
    std::memset(&record, 0, sizeof record);
    record.file = file;
    std::memcpy(record.baseName, base, std::strlen(base));
    opened = nullptr;
    if (file->open(&opened, VW_BLOCK_OPEN_RECORD, &record, 1) == 0)
        return reinterpret_cast<intptr_t>(opened);
    return kOpenFailed;
}

CharFile *VwBlockToChar(BlockFile *file) {
    auto *c = static_cast<CharFile *>(std::calloc(1, sizeof(CharFile)));
    if (c == nullptr) return nullptr;
    c->cursor = c->buffer;
    c->file = file;
    return c;
}

BlockFile *VwCharToBlock(CharFile *file) {
    BlockFile *block = file->file;
    std::free(file);
    return block;
}

int32_t VwCharTell(CharFile *file) {
    return static_cast<int32_t>(file->bufferStart + file->validBytes -
                                static_cast<uint32_t>(static_cast<int32_t>(file->bytesLeft)));
}

int32_t VwCharSeek(CharFile *file, int32_t offset, int32_t origin) {
    const int16_t o = static_cast<int16_t>(origin);
    uint32_t target = static_cast<uint32_t>(offset);
    if (o == 1) {
        target += static_cast<uint32_t>(VwCharTell(file));
    } else if (o == 2) {
        if (VwBlockSeek(file->file, static_cast<uint32_t>(offset), 2) != 0) return -1;
        const int32_t end = VwBlockTell(file->file);
        if (end == -1) return -1;
        target = static_cast<uint32_t>(end);
    }
    if (file->bufferStart <= target && target - file->bufferStart < file->validBytes) {
        const uint32_t inside = target - file->bufferStart;
        file->bytesLeft = static_cast<int16_t>(file->validBytes - inside);
        file->cursor = file->buffer + inside;
        return 0;
    }
    file->validBytes = 0;
    file->bytesLeft = 0;
    file->bufferStart = target;
    return VwBlockSeek(file->file, target, 0) == 0 ? 0 : -1;
}

int32_t vxfilbuf(CharFile *file) {
    file->bufferStart += file->validBytes;
    const int32_t at = VwBlockTell(file->file);
    if (at == -1 || static_cast<uint32_t>(at) != file->bufferStart)
        VwBlockSeek(file->file, file->bufferStart, 0);
    int16_t got = 0;
    if (VwBlockRead(file->file, file->buffer, VW_CHAR_BUFFER_SIZE, &got) != 0) got = 0;
    // A host that reports more than it was asked for must not lead a reader past the buffer.
    if (got < 0) got = 0;
    if (got > VW_CHAR_BUFFER_SIZE) got = VW_CHAR_BUFFER_SIZE;
    file->validBytes = static_cast<uint32_t>(got);
    if (file->validBytes == 0) return -1;
    file->bytesLeft = static_cast<int16_t>(file->validBytes - 1);
    file->cursor = file->buffer + 1;
    return file->buffer[0];
}

intptr_t VwCharBlockOpen(CharFile *file, const char *name, uint32_t mode) {
    const intptr_t opened = VwBlockOpen(file->file, name, mode & 0xFFFFu);
    if (opened == kOpenFailed) return kOpenFailed;
    CharFile *wrapped = VwBlockToChar(reinterpret_cast<BlockFile *>(opened));
    if (wrapped == nullptr) {
        VwBlockClose(reinterpret_cast<BlockFile *>(opened));  // do not leak the new file object
        return kOpenFailed;
    }
    return reinterpret_cast<intptr_t>(wrapped);
}

int32_t VwCharBlockClose(CharFile *file) {
    VwBlockClose(VwCharToBlock(file));
    return 0;
}

}  // extern "C"
