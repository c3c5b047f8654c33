// The value of --type, which info, trace and convert take: apart from the rest of the driver so
// that the library of the conversion options (and libvswpgconv.so above it) has it without the
// command table.
#include <charconv>
#include <cstdint>

#include "driver.h"

namespace wpgconv {

bool ParseFileType(const std::string &text, int32_t &type) {
    const char *first = text.data();
    const char *last = first + text.size();
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last) return false;
    if (value < INT32_MIN || value > static_cast<int64_t>(UINT32_MAX)) return false;
    type = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

}  // namespace wpgconv
