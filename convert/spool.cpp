/*
 * Keeps appended bytes in a vector up to the memory budget and moves them to a temporary file with
 * the first piece that would exceed it; from then on each piece goes straight to the file. ReadAll
 * replays either store from the start in bounded pieces. Failing to create or write the file is an
 * error, and the first error blocks later calls of Append and ReadAll.
 */
#include "convert/spool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace vswpgconv {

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
    if (file_ == nullptr && memory_.size() + n <= memoryBytes_) {
        try {
            memory_.insert(memory_.end(), bytes, bytes + n);
        } catch (const std::bad_alloc &) {
            return Fail("out of memory while holding the compressed image");
        }
        size_ += n;
        return true;
    }
    if (file_ == nullptr) {
        // tmpfile's file has no name: nothing is left behind, whatever happens to the process.
        file_ = std::tmpfile();
        if (file_ == nullptr) {
            return Fail(std::string("cannot create a temporary file for the compressed image: ") +
                        std::strerror(errno));
        }
        // The bytes held so far go in ahead of the new piece, which keeps the file in append
        // order.
        if (!memory_.empty() && std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
            return Fail(std::string("cannot write the temporary file of the compressed image: ") +
                        std::strerror(errno));
        }
        // Swapping with an empty vector releases the capacity, which clear() would keep.
        std::vector<uint8_t>().swap(memory_);
    }
    if (std::fwrite(bytes, 1, n, file_) != n) {
        return Fail(std::string("cannot write the temporary file of the compressed image: ") +
                    std::strerror(errno));
    }
    size_ += n;
    return true;
}

bool Spool::ReadAll(size_t piece, const std::function<bool(const uint8_t *, size_t)> &fn) {
    // A piece of 0 would never advance the loops below; it is refused without setting an error.
    if (!ok() || piece == 0) return false;
    if (file_ == nullptr) {
        // Ten bytes in pieces of 4 reach fn as 4, 4 and 2; an empty spool succeeds without calling
        // fn.
        for (size_t at = 0; at < memory_.size(); at += piece) {
            if (!fn(memory_.data() + at, std::min(piece, memory_.size() - at))) return false;
        }
        return true;
    }
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        return Fail(std::string("cannot read back the compressed image: ") + std::strerror(errno));
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(piece);
    } catch (const std::bad_alloc &) {
        return Fail("out of memory while reading back the compressed image");
    }
    // Counting down from size_ makes a short read an error instead of a quiet end. The buffer is
    // reused, so fn must finish with a piece before it returns.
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
