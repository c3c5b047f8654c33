/*
 * Reads --width and --height into a FitBox, each on its own, so one side can be given while the
 * other stays as it was. The first fault ends the parsing with a message, and a width already
 * stored then remains in the box.
 */
#include "fit_options.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "convert/model/limits.h"

namespace wpgconv {

bool ParseFitBox(const ParsedArgs &parsed, vswpgconv::FitBox &box, std::string &error) {
    for (const auto &[name, side] : {std::pair{"--width", &box.width}, std::pair{"--height", &box.height}}) {
        if (!parsed.has(name)) continue;
        // A size and a zoom would both decide the scale: the user is told rather than one ignored.
        for (const char *zoom : {"--scale", "--dpi"}) {
            if (parsed.has(zoom)) {
                error = std::string(name) + " and " + zoom + " exclude each other";
                return false;
            }
        }
        const std::string &text = parsed.values.at(name);
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The range is tested on the 64-bit value because the cast comes after it: narrowed first,
        // 4294967297 would pass as 1.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
            value > vswpgconv::kMaxFitSide) {
            error = std::string(name) + " needs a whole number of pixels from 1 to " +
                    std::to_string(vswpgconv::kMaxFitSide) + ", not '" + text + "'";
            return false;
        }
        *side = static_cast<uint32_t>(value);
    }
    return true;
}

}  // namespace wpgconv
