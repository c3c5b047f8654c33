// The picture a subcommand reads, opened once. A regular file is read where it lies; standard
// input ("-"), a pipe, a FIFO, a socket or a character device can be read only once and has no
// size, so it is copied into memory first. The position of a WPG reader is a 32-bit word, so a
// picture is under 4 GiB: a larger regular file is refused before anything is read, a stream as
// soon as it grows beyond that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include "host/disk_file.h"

namespace wpgconv {

// Bytes a WPG picture can have at most: its offsets and the reader's position are 32-bit.
constexpr uint64_t kMaxPictureBytes = UINT32_MAX;

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

    // Opens path ("-": standard input). False with the reason in plain words.
    bool Open(const std::string &path, std::string &reason);

    // The file the filter reads (a regular file: path itself; a stream: its copy in memory).
    vswpghost::DiskSource &source() { return *source_; }
    // The path a DiskSource opens: path itself or the copy's name.
    const std::string &readPath() const { return readPath_; }
    uint64_t size() const { return size_; }

    // Whether the input is a regular file (named, or standard input redirected from it) and the
    // file that fd stands for, or that outPath names (following symbolic links), is that file: the
    // same inode on the same device. A stream is never the same as an output (a terminal may be
    // both standard input and output).
    bool IsSameAs(int fd) const;
    bool IsSameAs(const std::string &outPath) const;

private:
    bool CopyStream(int fd, std::string &reason);

    std::unique_ptr<vswpghost::DiskSource> source_;
    std::string readPath_;
    uint64_t size_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool known_ = false;  // a regular file, whose device and inode are those above
    int copy_ = -1;  // the memory file holding a stream
};

}  // namespace wpgconv
