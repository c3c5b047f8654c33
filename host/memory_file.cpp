// The in-memory BlockFile. Positions are 32-bit: a seek may go anywhere at or past the end, and a
// read there gives 0 bytes.
#include "host/memory_file.h"

#include <algorithm>
#include <cstring>

#include "host/file_source.h"

namespace vswpghost {

namespace {

// A fault "from the N-th call on" with calls counted from 1.
bool Fails(uint32_t from, uint32_t call) { return from != 0 && call >= from; }

}  // namespace

MemoryFile::MemoryFile(std::vector<uint8_t> data, MemoryFaults faults,
                       std::shared_ptr<const MemoryDirectory> directory)
    : record_(this), data_(std::move(data)), faults_(faults), directory_(std::move(directory)) {}

MemoryFile *MemoryFile::From(BlockFile *file) { return BlockRecord<MemoryFile>::From(file); }

int32_t MemoryFile::CloseFile() {
    ++closeCalls_;
    if (ownedByClose_) delete this;
    return 0;
}

int32_t MemoryFile::ReadFile(void *buffer, uint32_t count, uint32_t *got) {
    *got = 0;
    if (Fails(faults_.failReadFrom, ++readCalls_)) return -1;
    uint64_t n = 0;
    if (position_ < data_.size()) n = data_.size() - position_;
    n = std::min<uint64_t>(n, count);
    if (faults_.maxReadBytes != 0) n = std::min<uint64_t>(n, faults_.maxReadBytes);
    if (n != 0) std::memcpy(buffer, data_.data() + position_, n);
    position_ += static_cast<uint32_t>(n);
    *got = static_cast<uint32_t>(n);
    return 0;
}

int32_t MemoryFile::SeekFile(uint32_t origin, uint32_t offset) {
    if (Fails(faults_.failSeekFrom, ++seekCalls_)) return -1;
    if (origin == 0) {
        position_ = offset;
        return 0;
    }
    if (origin == 2) {
        // From the end the offset is a signed step; before the start is an error.
        const int64_t target = static_cast<int64_t>(data_.size()) + static_cast<int32_t>(offset);
        if (target < 0 || target > UINT32_MAX) return -1;
        position_ = static_cast<uint32_t>(target);
        return 0;
    }
    return -1;
}

int32_t MemoryFile::TellFile(uint32_t *position) {
    if (Fails(faults_.failTellFrom, ++tellCalls_)) return -1;
    *position = position_;
    return 0;
}

int32_t MemoryFile::OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t) {
    if (opened == nullptr || name == nullptr) return -1;
    std::shared_ptr<const MemoryDirectory> directory;
    std::string key;
    if (mode == VW_BLOCK_OPEN_RECORD) {
        // The base name is looked up among the files beside the record's file.
        const auto *record = static_cast<const BlockNameRecord *>(name);
        const MemoryFile *beside = From(record->file);
        const void *nul = std::memchr(record->baseName, 0, sizeof record->baseName);
        if (beside == nullptr || nul == nullptr) return -1;
        directory = beside->directory_;
        key.assign(record->baseName, static_cast<const char *>(nul));
    } else if (mode == VW_BLOCK_OPEN_NAME) {
        // The open routine is not told which file it is called on, so a whole name is looked up
        // in the process-wide table.
        std::lock_guard<std::mutex> lock(GlobalMutex());
        directory = GlobalDirectory();
        key = static_cast<const char *>(name);
    } else {
        return -1;
    }
    if (directory == nullptr) return -1;
    const auto found = directory->find(key);
    if (found == directory->end()) return -1;
    auto *file = new MemoryFile(found->second, {}, directory);
    file->ownedByClose_ = true;
    *opened = file->block();
    return 0;
}

BlockFile *MemorySource::Open() { return (new MemoryFile(bytes_))->block(); }

void MemorySource::Release(BlockFile *file) { delete MemoryFile::From(file); }

void MemoryFile::SetGlobalDirectory(std::shared_ptr<const MemoryDirectory> directory) {
    std::lock_guard<std::mutex> lock(GlobalMutex());
    GlobalDirectory() = std::move(directory);
}

std::mutex &MemoryFile::GlobalMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const MemoryDirectory> &MemoryFile::GlobalDirectory() {
    static std::shared_ptr<const MemoryDirectory> directory;
    return directory;
}

}  // namespace vswpghost
