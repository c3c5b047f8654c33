// A byte store written once, in order, and read back from the start: memory while it is small, an
// anonymous temporary file beyond (memory still when no file can be made). The PNG writer keeps its compressed image data here until the
// end of the picture, when it knows which header describes it; the file keeps memory bounded for
// pictures whose compressed data is large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vswpgconv {

class Spool {
public:
    // Bytes held in memory before the rest goes to a temporary file.
    static constexpr size_t kDefaultMemory = size_t{16} << 20;

    explicit Spool(size_t memoryBytes = kDefaultMemory) : memoryBytes_(memoryBytes) {}
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;
    ~Spool();

    // False with error() set when memory or the temporary file fails.
    bool Append(const void *data, size_t n);
    uint64_t size() const { return size_; }
    bool ok() const { return error_.empty(); }
    const std::string &error() const { return error_; }

    // Hands everything appended to fn in pieces of at most `piece` bytes, in order; stops with
    // false when fn returns false or reading the file fails.
    bool ReadAll(size_t piece, const std::function<bool(const uint8_t *, size_t)> &fn);

private:
    bool Fail(std::string reason);
    static std::FILE *OpenTemporary();

    size_t memoryBytes_;
    std::vector<uint8_t> memory_;
    std::FILE *file_ = nullptr;
    bool inMemoryOnly_ = false;
    uint64_t size_ = 0;
    std::string error_;
};

}  // namespace vswpgconv
