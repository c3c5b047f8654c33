// The allocation counter. The filter allocates with malloc and calloc; the host layer and the
// standard library with operator new. Both roads are counted; frees are not (a free without an
// allocation is no cost a reader can hide).
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> gAllocations{0};

void Count() { gAllocations.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

extern "C" {

void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *pointer, size_t size);

void *__wrap_malloc(size_t size) {
    Count();
    return __real_malloc(size);
}

void *__wrap_calloc(size_t count, size_t size) {
    Count();
    return __real_calloc(count, size);
}

void *__wrap_realloc(void *pointer, size_t size) {
    Count();
    return __real_realloc(pointer, size);
}

}  // extern "C"

namespace {

void *New(size_t size) {
    Count();
    if (size == 0) size = 1;
    for (;;) {
        if (void *p = __real_malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void *NewAligned(size_t size, std::align_val_t align) {
    Count();
    const size_t alignment = static_cast<size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded == 0) rounded = alignment;
    for (;;) {
        if (void *p = std::aligned_alloc(alignment, rounded)) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

namespace vswpgbench {

uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }

}  // namespace vswpgbench

// The replaceable global allocation functions, all of them, so that every new meets its delete.
void *operator new(size_t size) { return New(size); }
void *operator new[](size_t size) { return New(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    try {
        return New(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    try {
        return New(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(size_t size, std::align_val_t align) { return NewAligned(size, align); }
void *operator new[](size_t size, std::align_val_t align) { return NewAligned(size, align); }
void *operator new(size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
    try {
        return NewAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
    try {
        return NewAligned(size, align);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
