// The WP character sets that text in pictures uses, as Unicode: set 0 (ASCII), set 1
// (multinational: accented Latin letters), set 4 (typographic symbols), and the table of the
// one-byte codes 01..20 of the text stream. Entries not known here map to nothing.
#pragma once

#include <cstdint>

namespace vswpgconv::level2 {

// The character number of set, or 0 when it has no mapping here.
char32_t WpCharacter(uint8_t set, uint8_t number);

// The character of a one-byte code 01..20 of the text stream, 0 for any other byte.
char32_t WpLowCharacter(uint8_t code);

}  // namespace vswpgconv::level2
