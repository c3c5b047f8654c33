// Where a host gets the file object for each opening of a picture: the first one and, in the
// resume mode, the one of every swap to a fresh stream.
#pragma once

#include <cstdint>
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
};

// Each Open is a fresh MemoryFile over the same bytes (which must outlive the source).
class MemorySource : public FileSource {
public:
    explicit MemorySource(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    BlockFile *Open() override;
    void Release(BlockFile *file) override;

private:
    const std::vector<uint8_t> &bytes_;
};

}  // namespace vswpghost
