// Counts every allocation the program makes: malloc, calloc and realloc called from the objects
// linked into it (through the linker's --wrap, set up in bench/CMakeLists.txt) and every global
// operator new, wherever it is called from. A benchmark reads the count before and after the part
// it measures; the filter's reads should show no change at all once a stream is open.
#pragma once

#include <cstdint>

namespace vswpgbench {

uint64_t Allocations();

// The allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() : start_(Allocations()) {}
    uint64_t count() const { return Allocations() - start_; }

private:
    uint64_t start_;
};

}  // namespace vswpgbench
