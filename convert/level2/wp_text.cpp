/*
 * Turns a word-processor text stream into Unicode characters and writes those out as UTF-8 or
 * Latin-1. The decoder takes one function or character at a time, chosen by the range of its first
 * byte, and checks a function's full size against the bytes left before passing over it. On damage
 * it stops but keeps the characters found so far.
 */
#include "convert/level2/wp_text.h"

#include "convert/level2/wp_charsets.h"

namespace vswpgconv::level2 {

namespace {

constexpr uint8_t kSoftSpace = 0x80;
constexpr uint8_t kHardSpace = 0x81;
constexpr uint8_t kFirstFunction = 0x80;
constexpr uint8_t kFirstVariable = 0xD0;
constexpr uint8_t kFirstFixed = 0xF0;
constexpr uint8_t kExtendedCharacter = 0xF0;
constexpr uint8_t kVariableHead = 4;  // code, subcode, u16 size

// Sizes of the fixed-length functions F0..FE.
constexpr uint8_t kFixedSizes[15] = {4, 5, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 8, 8};

}  // namespace

WpText DecodeWpText(const uint8_t *bytes, size_t n) {
    WpText text;
    size_t i = 0;
    while (i < n) {
        const uint8_t c = bytes[i];
        if (c < kFirstFunction) {
            // The table goes first because it claims 01 to 20; what is left below 80 is ASCII, and
            // 00 and 7F add nothing.
            if (const char32_t low = WpLowCharacter(c)) text.characters.push_back(low);
            else if (c >= 0x21 && c < 0x7F) text.characters.push_back(c);
            ++i;
        } else if (c < kFirstVariable) {
            if (c == kSoftSpace || c == kHardSpace) text.characters.push_back(U' ');
            ++i;
        } else if (c < kFirstFixed) {
            if (n - i < kVariableHead) {
                text.damaged = true;
                break;
            }
            // The size is little-endian: bytes 0A 00 give 10.
            const size_t size = bytes[i + 2] | size_t{bytes[i + 3]} << 8;
            // A size below four would not cover the function's own head, and zero would leave i in
            // place and loop forever.
            if (size < kVariableHead || size > n - i) {
                text.damaged = true;
                break;
            }
            // Skips the whole function, so no byte inside it is taken for text.
            i += size;
        } else if (c == 0xFF) {
            // FF has no entry in the size table, which ends at FE, so it is passed over as a
            // single byte.
            ++i;
        } else {
            const size_t size = kFixedSizes[c - kFirstFixed];
            if (size > n - i) {
                text.damaged = true;
                break;
            }
            if (c == kExtendedCharacter) {
                // The number comes before the set: F0 1A 01 F0 is number 26 of set 1, Á. The size
                // check above covers both reads.
                if (const char32_t ch = WpCharacter(bytes[i + 2], bytes[i + 1])) text.characters.push_back(ch);
                else ++text.unmapped;
            }
            i += size;
        }
    }
    return text;
}

std::string Utf8(const std::u32string &characters) {
    std::string out;
    for (const char32_t c : characters) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Shifts bind tighter than the or: é (E9) gives C0 | 3 = C3, then 80 | 29 = A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Latin1(const std::u32string &characters) {
    std::string out;
    for (const char32_t c : characters) {
        // Drops both control ranges, 00 to 1F and 7F to 9F, so they do not become a '?'.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        if (c <= 0xFF) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case U'‘': case U'’': case U'‛': out += '\''; break;
        case U'“': case U'”': case U'‟': out += '"'; break;
        case U'–': case U'—': out += '-'; break;
        case U'‹': out += '<'; break;
        case U'›': out += '>'; break;
        // The bullet is beyond Latin-1 and becomes its middle dot, B7.
        case U'•': out += static_cast<char>(0xB7); break;
        default: out += '?'; break;
        }
    }
    return out;
}

}  // namespace vswpgconv::level2
