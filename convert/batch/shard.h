// A share of a batch for one of N machines: the inputs whose position in the sorted list of all
// inputs is K modulo N. Every machine lists the same inputs, so the N shares cover each input once.
#pragma once

#include <cstddef>
#include <string>

namespace vswpgbatch {

struct Shard {
    size_t index = 0;  // K
    size_t count = 1;  // N
    bool Holds(size_t position) const { return position % count == index; }
};

// "K/N" with 0 <= K < N, both decimal. False with a message in error otherwise.
bool ParseShard(const std::string &text, Shard &shard, std::string &error);

}  // namespace vswpgbatch
