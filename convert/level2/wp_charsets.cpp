/*
 * Maps the character numbers of a WP text stream to Unicode by indexing fixed tables, each shifted
 * by the first number it covers. Zero means no mapping, so callers must test for it before using
 * the result.
 */
#include "convert/level2/wp_charsets.h"

#include <cstddef>
#include <iterator>

namespace vswpgconv::level2 {

namespace {

// 01..20: the default extended international characters.
constexpr char32_t kLowTable[32] = {
    U'å', U'Å', U'æ', U'Æ', U'ä', U'Ä', U'á', U'à', U'â', U'ã', U'Ã', U'ç', U'Ç', U'ë', U'é', U'É',
    U'è', U'ê', U'í', U'ñ', U'Ñ', U'ø', U'Ø', U'õ', U'Õ', U'ö', U'Ö', U'ü', U'Ü', U'ú', U'ù', U'ß',
};

// Set 1 from 26 on: capital and small letter in turn.
constexpr uint8_t kMultinationalFirst = 26;
constexpr char32_t kMultinational[] = {
    U'Á', U'á', U'Â', U'â', U'Ä', U'ä', U'À', U'à', U'Å', U'å', U'Æ', U'æ', U'Ç', U'ç', U'É', U'é',
    U'Ê', U'ê', U'Ë', U'ë', U'È', U'è', U'Í', U'í', U'Î', U'î', U'Ï', U'ï', U'Ì', U'ì', U'Ñ', U'ñ',
    U'Ó', U'ó', U'Ô', U'ô', U'Ö', U'ö', U'Ò', U'ò', U'Ú', U'ú', U'Û', U'û', U'Ü', U'ü', U'Ù', U'ù',
    U'Ÿ', U'ÿ', U'Ã', U'ã', U'Đ', U'đ', U'Ø', U'ø', U'Õ', U'õ', U'Ý', U'ý', U'Ð', U'ð', U'Þ', U'þ',
};
constexpr uint8_t kSharpS = 23;  // set 1

// Set 4 from 5 on (0 is the bullet).
constexpr uint8_t kTypographicFirst = 5;
constexpr char32_t kTypographic[] = {
    U'¶', U'§', U'¡', U'¿', U'«', U'»', U'£', U'¥', U'₧', U'ƒ', U'ª', U'º', U'½', U'¼', U'¢', U'²',
    U'ⁿ', U'®', U'©', U'¤', U'¾', U'³', U'‛', U'’', U'‘', U'‟', U'”', U'“', U'–', U'—', U'‹', U'›',
};

}  // namespace

char32_t WpLowCharacter(uint8_t code) {
    // Codes count from one: 1 is å at index 0, 32 is ß at index 31. Byte 0x20 is therefore ß here,
    // not a space.
    if (code < 1 || code > 32) return 0;
    return kLowTable[code - 1];
}

char32_t WpCharacter(uint8_t set, uint8_t number) {
    switch (set) {
    case 0: return number >= 0x20 && number < 0x7F ? number : 0;
    case 1:
        if (number == kSharpS) return U'ß';
        // The lower bound is tested first, since the unsigned subtraction would wrap for a smaller
        // number. With 64 entries, 89 (index 63) is the last number mapped and 90 gives 0.
        if (number >= kMultinationalFirst && size_t{number} - kMultinationalFirst < std::size(kMultinational))
            return kMultinational[number - kMultinationalFirst];
        return 0;
    case 4:
        if (number == 0) return U'•';
        // Numbers 5 to 36 are covered: 33 becomes index 28, the en dash.
        if (number >= kTypographicFirst && size_t{number} - kTypographicFirst < std::size(kTypographic))
            return kTypographic[number - kTypographicFirst];
        return 0;
    default: return 0;
    }
}

}  // namespace vswpgconv::level2
