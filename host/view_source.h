// A file source whose files show a window of another source's file: position 0 of a view is
// position `offset` of the underlying file, and the view ends where the underlying file ends or,
// when a length is given, `length` bytes after the offset, whichever comes first.
//
// The converter uses it to hand the filter a second stream over one record of a picture it is
// already reading: the filter, opened with file type 5001 (records from position 0, no file
// header), then sees that record as the first record of a headerless picture.
#pragma once

#include <cstdint>
#include <optional>

#include "host/file_source.h"
#include "vswpg/files.h"

namespace vswpghost {

class ViewSource : public FileSource {
public:
    // base must outlive the view source and every file it opened.
    ViewSource(FileSource &base, uint32_t offset, std::optional<uint32_t> length = std::nullopt)
        : base_(base), offset_(offset), length_(length) {}

    // A view at position 0, or null when the underlying file cannot be opened.
    BlockFile *Open() override;
    void Release(BlockFile *file) override;

private:
    FileSource &base_;
    uint32_t offset_;
    std::optional<uint32_t> length_;
};

}  // namespace vswpghost
