// The C record that a file object of ours hands the filter: the BlockFile routine slots, with the
// way back to the C++ object that owns them right after them. The filter passes the record to
// every routine, and each routine finds its object from it; the slots and that way back are written
// once here for every file object of ours (on disk, in memory, a view of another).
//
// The owner T gives the routines as members, int32_t CloseFile(), ReadFile(void *buffer, uint32_t
// count, uint32_t *got), SeekFile(uint32_t origin, uint32_t offset) and TellFile(uint32_t
// *position) (CloseFile may delete the owner), and as a static member OpenFile(BlockFile **opened,
// uint32_t mode, const void *name, uint32_t last), which is not called on a file.
#pragma once

#include <cstdint>
#include <cstring>

#include "vswpg/files.h"

namespace vswpghost {

template <typename T>
class BlockRecord {
public:
    explicit BlockRecord(T *owner) {
        std::memset(&record_, 0, sizeof record_);
        record_.block.close = &Close;
        record_.block.read = &Read;
        record_.block.seek = &Seek;
        record_.block.tell = &Tell;
        record_.block.open = &T::OpenFile;
        record_.owner = owner;
    }
    BlockRecord(const BlockRecord &) = delete;
    BlockRecord &operator=(const BlockRecord &) = delete;

    BlockFile *block() { return &record_.block; }

    // The owner of a file object made with this record, or null for any other object.
    static T *From(BlockFile *file) {
        if (file == nullptr || file->close != &Close) return nullptr;
        return reinterpret_cast<Record *>(file)->owner;
    }

private:
    struct Record {
        BlockFile block;
        T *owner;
    };

    static int32_t Close(BlockFile *file) { return From(file)->CloseFile(); }
    static int32_t Read(BlockFile *file, void *buffer, uint32_t count, uint32_t *got) {
        return From(file)->ReadFile(buffer, count, got);
    }
    static int32_t Seek(BlockFile *file, uint32_t origin, uint32_t offset) {
        return From(file)->SeekFile(origin, offset);
    }
    static int32_t Tell(BlockFile *file, uint32_t *position) { return From(file)->TellFile(position); }

    Record record_;
};

}  // namespace vswpghost
