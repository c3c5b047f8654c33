/*
 * Parses the K/N text of a shard into index and count, refusing anything but two plain decimal
 * numbers in range.
 */
#include "shard.h"

#include <charconv>
#include <cstdint>

namespace vswpgbatch {

namespace {

// The whole text must be digits: an empty one, 12x, or the 2/3 left by 1/2/3 fails, as does a
// number past 64 bits.
bool ParseCount(const char *first, const char *last, uint64_t &value) {
    const auto [end, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && end == last;
}

}  // namespace

bool ParseShard(const std::string &text, Shard &shard, std::string &error) {
    const size_t slash = text.find('/');
    uint64_t index = 0, count = 0;
    // A million machines is beyond any cluster; the bound keeps the arithmetic plain.
    if (slash == std::string::npos || !ParseCount(text.data(), text.data() + slash, index) ||
        !ParseCount(text.data() + slash + 1, text.data() + text.size(), count) || count < 1 || count > 1000000 ||
        index >= count) {
        error = "--shard needs K/N with 0 <= K < N (N at most 1000000), not '" + text + "'";
        return false;
    }
    // Set only after the checks, so count is at least 1 and Holds can divide by it.
    shard.index = static_cast<size_t>(index);
    shard.count = static_cast<size_t>(count);
    return true;
}

}  // namespace vswpgbatch
