// The text of a Text_Data record: a word-processor text stream of the WP 6 document kind.
//
//   00            ignored
//   01..20        characters of the default extended international table (wp_charsets.h)
//   21..7E        ASCII
//   80..CF        one-byte functions: 80 and 81 (soft and hard space) are spaces, the others
//                 (line ends, hyphenation marks, ...) draw nothing
//   D0..EF        functions of variable length: code, subcode, a u16 size counting every byte of
//                 the function from its code on (it also ends with the size and the code)
//   F0..FE        functions of fixed length (4, 5, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 8 bytes);
//                 F0 is a character of a WP character set: F0, number, set, F0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vswpgconv::level2 {

struct WpText {
    std::u32string characters;
    uint32_t unmapped = 0;  // characters of a set or number without a mapping (left out)
    bool damaged = false;   // a function runs past the end, or its size is impossible
};

WpText DecodeWpText(const uint8_t *bytes, size_t n);

// UTF-8 of the characters.
std::string Utf8(const std::u32string &characters);

// The characters as Latin-1 bytes, as text items of the model carry them: a few typographic marks
// become their plain look-alikes, every other character beyond Latin-1 a '?', controls are dropped.
std::string Latin1(const std::u32string &characters);

}  // namespace vswpgconv::level2
