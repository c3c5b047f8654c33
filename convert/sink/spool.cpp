/*
 * Collects bytes in order and replays them from the start, holding them in a vector until a piece
 * would exceed the memory budget, then in a stdio file. The move happens once: the vector's bytes
 * are written first and the new piece follows, so the order survives. If no file can be made or
 * filled, the vector goes on growing past the budget. The first error sticks, and both Append and
 * ReadAll refuse to work after it.
 */
#include "convert/sink/spool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <new>

#include <unistd.h>

namespace vswpgconv {

// A file in $TMPDIR (else /tmp) removed from its folder at once: nothing is left behind, whatever
// happens to the process.
std::FILE *Spool::OpenTemporary() {
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/vswpg-spool-XXXXXX";
    // mkstemp writes the chosen name over the Xs in place, and the unlink below needs that name.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return nullptr;
    ::unlink(path.c_str());
    std::FILE *file = ::fdopen(fd, "w+b");
    // The stream owns the descriptor only once fdopen succeeds, so a failure has to close it here.
    if (file == nullptr) ::close(fd);
    return file;
}

Spool::~Spool() {
    if (file_ != nullptr) std::fclose(file_);
}

bool Spool::Fail(std::string reason) {
    if (error_.empty()) error_ = std::move(reason);
    return false;
}

bool Spool::Append(const void *data, size_t n) {
    if (!ok()) return false;
    if (n == 0) return true;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // A piece is never split: with a budget of 10 and 8 bytes held, 2 more stay in memory, while 3
    // send everything to the file.
    if (file_ == nullptr && memory_.size() + n <= memoryBytes_) {
        try {
            memory_.insert(memory_.end(), bytes, bytes + n);
        } catch (const std::bad_alloc &) {
            return Fail("out of memory while holding the compressed image");
        }
        size_ += n;
        return true;
    }
    if (file_ == nullptr && !inMemoryOnly_) {
        file_ = OpenTemporary();
        // memory_ stays untouched until this copy succeeds, so a failed write loses nothing and
        // the spool can fall back to memory.
        if (file_ != nullptr && !memory_.empty() &&
            std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (file_ == nullptr) {
            // No temporary file to be had (no writable folder): memory it is, as far as it goes.
            inMemoryOnly_ = true;
        } else {
            std::vector<uint8_t>().swap(memory_);
        }
    }
    if (file_ == nullptr) {
        try {
            memory_.insert(memory_.end(), bytes, bytes + n);
        } catch (const std::bad_alloc &) {
            return Fail("out of memory while holding the compressed image (and no temporary file could be made)");
        }
        size_ += n;
        return true;
    }
    if (std::fwrite(bytes, 1, n, file_) != n) {
        return Fail(std::string("cannot write the temporary file of the compressed image: ") +
                    std::strerror(errno));
    }
    size_ += n;
    return true;
}

bool Spool::ReadAll(size_t piece, const std::function<bool(const uint8_t *, size_t)> &fn) {
    if (!ok() || piece == 0) return false;
    if (file_ == nullptr) {
        for (size_t at = 0; at < memory_.size(); at += piece) {
            if (!fn(memory_.data() + at, std::min(piece, memory_.size() - at))) return false;
        }
        return true;
    }
    // The flush brings out write errors that stdio still held back, and a stream must be
    // repositioned between writing and reading.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        return Fail(std::string("cannot read back the compressed image: ") + std::strerror(errno));
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(piece);
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while reading back the compressed image");
    }
    uint64_t left = size_;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(piece, left));
        if (std::fread(buffer.data(), 1, want, file_) != want) {
            return Fail("cannot read back the compressed image: the temporary file ends early");
        }
        if (!fn(buffer.data(), want)) return false;
        left -= want;
    }
    // Appending after a read goes on at the end.
    std::fseek(file_, 0, SEEK_END);
    return true;
}

}  // namespace vswpgconv
