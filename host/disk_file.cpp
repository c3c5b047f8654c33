// The disk BlockFile. The position is the host's own 32-bit word: reads go through pread at it, so
// a seek anywhere past the end succeeds and a read there gives 0 bytes.
#include "host/disk_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/block_record.h"

namespace vswpghost {

namespace {

class DiskFile {
public:
    DiskFile(int fd, std::string path) : record_(this), fd_(fd), path_(std::move(path)) {}
    DiskFile(const DiskFile &) = delete;
    DiskFile &operator=(const DiskFile &) = delete;
    ~DiskFile() { ::close(fd_); }

    static DiskFile *From(BlockFile *file) { return BlockRecord<DiskFile>::From(file); }

    BlockFile *block() { return record_.block(); }
    const std::string &path() const { return path_; }

    int32_t CloseFile() {
        delete this;
        return 0;
    }

    int32_t ReadFile(void *buffer, uint32_t count, uint32_t *got) {
        *got = 0;
        auto *dst = static_cast<uint8_t *>(buffer);
        uint32_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, dst + done, count - done,
                                      static_cast<off_t>(position_) + static_cast<off_t>(done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        position_ += done;
        *got = done;
        return 0;
    }

    int32_t SeekFile(uint32_t origin, uint32_t offset) {
        if (origin == 0) {
            position_ = offset;
            return 0;
        }
        if (origin != 2) return -1;
        // From the end the offset is a signed step; before the start is an error.
        struct stat st;
        if (::fstat(fd_, &st) != 0) return -1;
        const int64_t target = static_cast<int64_t>(st.st_size) + static_cast<int32_t>(offset);
        if (target < 0 || target > UINT32_MAX) return -1;
        position_ = static_cast<uint32_t>(target);
        return 0;
    }

    int32_t TellFile(uint32_t *position) const {
        *position = position_;
        return 0;
    }

    static int32_t OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t last);

private:
    BlockRecord<DiskFile> record_;
    int fd_;
    std::string path_;
    uint32_t position_ = 0;
};

// A base name names a file in the folder itself: no folder part, not "." or "..", not empty.
bool PlainBaseName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int32_t DiskFile::OpenFile(BlockFile **opened, uint32_t mode, const void *name, uint32_t) {
    if (opened == nullptr || name == nullptr) return -1;
    std::string path;
    if (mode == VW_BLOCK_OPEN_NAME) {
        path = static_cast<const char *>(name);
    } else if (mode == VW_BLOCK_OPEN_RECORD) {
        const auto *record = static_cast<const BlockNameRecord *>(name);
        const DiskFile *beside = DiskFile::From(record->file);
        const void *nul = std::memchr(record->baseName, 0, sizeof record->baseName);
        if (beside == nullptr || nul == nullptr) return -1;
        const std::string base(record->baseName, static_cast<const char *>(nul));
        if (!PlainBaseName(base)) return -1;
        const std::string &from = beside->path();
        const size_t slash = from.rfind('/');
        path = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + base;
    } else {
        return -1;
    }
    BlockFile *file = OpenDiskFile(path);
    if (file == nullptr) return -1;
    *opened = file;
    return 0;
}

}  // namespace

BlockFile *OpenDiskFile(const std::string &path, int *error) {
    if (path.empty()) {
        if (error != nullptr) *error = ENOENT;
        return nullptr;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error != nullptr) *error = errno;
        return nullptr;
    }
    // A folder opens but cannot be read as a file: say so now.
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error != nullptr) *error = EISDIR;
        return nullptr;
    }
    // The position is a 32-bit word: beyond 4 GiB it would wrap round and the filter read the
    // start again, for ever.
    if (known && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        ::close(fd);
        if (error != nullptr) *error = EFBIG;
        return nullptr;
    }
    return (new DiskFile(fd, path))->block();
}

std::optional<uint64_t> DiskSource::Size() {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

const char *DiskFilePath(BlockFile *file) {
    const DiskFile *disk = DiskFile::From(file);
    return disk != nullptr ? disk->path().c_str() : nullptr;
}

}  // namespace vswpghost
