/*
 * Appends each write to one block that doubles from 4096 bytes, and fails the sink when it cannot
 * grow.
 */
#include "malloc_sink.h"

#include <cstdint>
#include <cstring>

namespace vswpgapi {

bool MallocSink::DoWrite(const void *data, size_t n) {
    if (n == 0) return true;
    if (n > SIZE_MAX - size_) {
        Fail("out of memory", vswpgconv::Status::OutOfMemory);
        return false;
    }
    if (size_ + n > capacity_) {
        // A first write of 10000 bytes tries 4096, 8192, then 16384.
        size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
        while (capacity < size_ + n) capacity = capacity > SIZE_MAX / 2 ? size_ + n : capacity * 2;
        // On failure realloc keeps the old block, so data_ must not be overwritten yet.
        void *grown = std::realloc(data_, capacity);
        if (grown == nullptr) {
            Fail("out of memory", vswpgconv::Status::OutOfMemory);
            return false;
        }
        data_ = static_cast<unsigned char *>(grown);
        capacity_ = capacity;
    }
    std::memcpy(data_ + size_, data, n);
    size_ += n;
    return true;
}

}  // namespace vswpgapi
