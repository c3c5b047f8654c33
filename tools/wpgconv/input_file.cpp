/*
 * Gives a picture's bytes a path that a DiskSource can open, whatever kind of input they come
 * from. Open inspects the descriptor with fstat, then either keeps the given path or has
 * CopyStream fill a memory file and name that instead. The device and inode noted on the way let
 * IsSameAs tell later whether an output is the input file itself. The memory file has to live as
 * long as the source that reads it.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wpgconv {

namespace {

std::string SizeWords(uint64_t bytes) {
    const uint64_t gib = uint64_t{1} << 30;
    // The one decimal is cut off, not rounded: 5905580032 bytes leave a remainder of 536870912,
    // and 536870912 * 10 / 1073741824 gives 5, so "5.5 GiB".
    if (bytes >= gib) return std::to_string(bytes / gib) + "." + std::to_string(bytes % gib * 10 / gib) + " GiB";
    return std::to_string(bytes) + " bytes";
}

const char kTooLarge[] = "too large to be a WPG picture: a WPG file is under 4 GiB";

}  // namespace

InputFile::~InputFile() {
    // The source goes first because its path names the descriptor closed next.
    source_.reset();
    if (copy_ >= 0) ::close(copy_);
}

bool InputFile::Open(const std::string &path, std::string &reason) {
    int fd = STDIN_FILENO;
    if (path != "-") {
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            reason = std::string("cannot open the file: ") + std::strerror(errno);
            return false;
        }
    }
    // Closes the descriptor on every way out of Open, success included, since the source opens
    // readPath_ for itself. Standard input is left open.
    struct FdCloser {
        int fd;
        ~FdCloser() {
            if (fd != STDIN_FILENO) ::close(fd);
        }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        reason = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    known_ = S_ISREG(st.st_mode);
    if (S_ISDIR(st.st_mode)) {
        reason = std::string("cannot open the file: ") + std::strerror(EISDIR);
        return false;
    }
    // Standard input redirected from a regular file is copied too, as it has no path to reopen and
    // is read from its current position, yet known_ stays true for it so that IsSameAs still
    // works.
    if (S_ISREG(st.st_mode) && path != "-") {
        if (static_cast<uint64_t>(st.st_size) > kMaxPictureBytes) {
            reason = std::string(kTooLarge) + " (this one is " + SizeWords(static_cast<uint64_t>(st.st_size)) + ")";
            return false;
        }
        size_ = static_cast<uint64_t>(st.st_size);
        readPath_ = path;
    } else if (!CopyStream(fd, reason)) {
        return false;
    }
    source_ = std::make_unique<vswpghost::DiskSource>(readPath_);
    return true;
}

// A stream is copied into a memory file, which the disk file object then reads like any file
// through its name under /proc/self/fd.
bool InputFile::CopyStream(int fd, std::string &reason) {
    copy_ = ::memfd_create("wpgconv-input", MFD_CLOEXEC);
    if (copy_ < 0) {
        reason = std::string("cannot hold the input in memory: ") + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        // Tested before the write, so the copy never exceeds the limit: a total of exactly
        // 4294967295 bytes passes, one more is refused.
        if (size_ + static_cast<uint64_t>(n) > kMaxPictureBytes) {
            reason = std::string(kTooLarge) + " (this stream goes on beyond that)";
            return false;
        }
        // A write may take fewer bytes than asked: if 40000 of 65536 are taken, the next round
        // writes the other 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(copy_, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                reason = std::string(errno == ENOSPC || errno == ENOMEM ? "out of memory while reading the input: "
                                                                        : "cannot hold the input in memory: ") +
                         std::strerror(errno);
                return false;
            }
            done += w;
        }
        size_ += static_cast<uint64_t>(n);
    }
    // Opening this name gives a new file position at 0, so copy_, now standing at its end, needs
    // no rewind.
    readPath_ = "/proc/self/fd/" + std::to_string(copy_);
    return true;
}

bool InputFile::IsSameAs(int fd) const {
    struct stat st;
    return known_ && ::fstat(fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

// An output that does not exist yet makes stat fail and so counts as different.
bool InputFile::IsSameAs(const std::string &outPath) const {
    struct stat st;
    return known_ && ::stat(outPath.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

}  // namespace wpgconv
