// A BlockFile over a file on disk, read with plain POSIX calls. Open mode 1 takes a NUL-terminated
// name (as given, relative to the working folder); mode 9 takes a BlockNameRecord and opens its base
// name in the folder of the file the record's BlockFile was opened on. Every object comes from the
// open routine (or OpenDiskFile) and its close frees it.
#pragma once

#include <memory>
#include <string>

#include "host/file_source.h"
#include "vswpg/files.h"

namespace vswpghost {

// Opens path for reading. Null on failure, with the errno value in *error when error is given.
BlockFile *OpenDiskFile(const std::string &path, int *error = nullptr);

// The path a disk BlockFile was opened on, or null for any other object.
const char *DiskFilePath(BlockFile *file);

// Closes a BlockFile through its own close slot.
struct BlockFileCloser {
    void operator()(BlockFile *file) const {
        if (file != nullptr) file->close(file);
    }
};
using BlockFilePtr = std::unique_ptr<BlockFile, BlockFileCloser>;

// Each Open opens the path again.
class DiskSource : public FileSource {
public:
    explicit DiskSource(std::string path) : path_(std::move(path)) {}
    BlockFile *Open() override { return OpenDiskFile(path_, &error_); }
    void Release(BlockFile *file) override { BlockFileCloser()(file); }
    std::optional<uint64_t> Size() override;
    // errno of the last failed Open.
    int error() const { return error_; }

private:
    std::string path_;
    int error_ = 0;
};

}  // namespace vswpghost
