// The generator's random numbers: a small xorshift of our own, so that a seed gives the same
// pictures whatever standard library the tool is built with (GCC's and Clang's builds write the same
// bytes). For the same reason its users draw each number in a statement of its own or in a braced
// list, whose order C++ fixes (the order of a call's arguments it leaves open).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mkwpg2 {

class Random {
public:
    // Picture `index` of `seed`: each picture has a stream of its own, so that it is the same
    // whatever number of pictures is asked for.
    Random(uint64_t seed, uint64_t index) {
        uint64_t z = seed * 0x9E3779B97F4A7C15ull + index * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state_ = (z ^ (z >> 31)) | 1;
    }
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 16);
    }
    // 0 to n - 1 (n > 0).
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // An index below n (n > 0).
    size_t Index(size_t n) { return static_cast<size_t>(Next() % n); }
    // lo to hi, both included.
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // A real number in [lo, hi).
    double Real(double lo, double hi) { return lo + (hi - lo) * (Next() / 4294967296.0); }
    bool Chance(double p) { return Real(0, 1) < p; }

private:
    uint64_t state_;
};

}  // namespace mkwpg2
