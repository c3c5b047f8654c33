/*
 * Turns the text of --background into a backdrop: the named words are tried first, then the two
 * hex forms, and the backdrop changes only once the text is accepted.
 */
#include "background_option.h"

#include <cctype>
#include <cstdint>

namespace wpgconv {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // A plain char may be negative, which std::tolower must not be given, hence the cast.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "#RRGGBB" or "#RGB" (each digit doubled, as CSS has it).
bool HexColour(const std::string &text, vswpgconv::Rgb &rgb) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 4)) return false;
    const size_t digits = text.size() == 7 ? 2 : 1;
    uint8_t channel[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        int value = 0;
        for (size_t d = 0; d < 2; ++d) {
            // The short form reads the same character twice: "#F80" gives 15 * 16 + 15 = 255, 8 *
            // 16 + 8 = 136 and 0. The long form reads two, channel 2 from places 5 and 6.
            const int digit = HexDigit(text[1 + i * digits + (digits == 2 ? d : 0)]);
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        channel[i] = static_cast<uint8_t>(value);
    }
    rgb = vswpgconv::Rgb{channel[0], channel[1], channel[2]};
    return true;
}

}  // namespace

bool ParseBackdrop(const std::string &text, vswpgconv::Backdrop &backdrop, std::string &error) {
    using Kind = vswpgconv::Backdrop::Kind;
    if (text == "none") {
        backdrop.kind = Kind::None;
        return true;
    }
    vswpgconv::Rgb rgb;
    if (text == "white") rgb = vswpgconv::Rgb{255, 255, 255};
    else if (text == "black") rgb = vswpgconv::Rgb{0, 0, 0};
    else if (!HexColour(text, rgb)) {
        error = "--background takes none, white, black, #RRGGBB or #RGB, not '" + text + "'";
        return false;
    }
    backdrop.kind = Kind::Colour;
    backdrop.colour = rgb;
    return true;
}

}  // namespace wpgconv
