// Where a host gets the file object for each opening of a picture: the first one and, in the
// resume mode, the one of every swap to a fresh stream.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vswpg/files.h"

namespace vswpghost {

class FileSource {
public:
    virtual ~FileSource() = default;
    // A new file object at position 0, or null when the file cannot be opened.
    virtual BlockFile *Open() = 0;
    // Gives back what Open returned.
    virtual void Release(BlockFile *file) = 0;
    // The bytes the file holds, when known: a reader position beyond it means the filter read
    // from past the end of the data.
    virtual std::optional<uint64_t> Size() { return std::nullopt; }
};

// Each Open is a fresh MemoryFile over the same bytes (which must outlive the source).
class MemorySource : public FileSource {
public:
    explicit MemorySource(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    BlockFile *Open() override;
    void Release(BlockFile *file) override;
    std::optional<uint64_t> Size() override { return bytes_.size(); }

private:
    const std::vector<uint8_t> &bytes_;
};

}  // namespace vswpghost
