/*
 * Turns arbitrary bytes into a quoted JSON string and back without loss. JsonString walks the text
 * once, asking Utf8Length at each byte of 0x80 or above whether a valid sequence starts there, and
 * marks what is not valid with U+FFFD and bracketed hex. ReadJsonString works in two stages: it
 * undoes the JSON escapes into an intermediate string that still holds the marks, then
 * RestoreBytes turns the marks into bytes. The two directions must agree on the mark's form, so a
 * change to one needs the same change in the other.
 */
#include "json_text.h"

#include <cstdint>
#include <cstdio>

namespace vswpgbatch {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the valid UTF-8 sequence at s[i], or 0: no overlong forms, no surrogates, nothing
// above U+10FFFF.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = at(i);
    size_t length = 0;
    uint32_t low = 0;
    // The lead byte fixes the length and the smallest code that needs it. C0, C1 and F5 upwards
    // can start no valid sequence and fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, low = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = 0x10000;
    else return 0;
    if (i + length > s.size()) return 0;
    // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3, the mask 0x0F and the
    // code 2; the two following bytes make it 0x82, then 0x20AC.
    uint32_t code = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    // The ranges of lead bytes alone let some bad forms through: E0 80 80 decodes to 0, below
    // 0x800, and is refused here as overlong.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendUtf8(std::string &out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Each U+FFFD and the hex bytes in brackets after it, as the bytes they stand for.
bool RestoreBytes(const std::string &marked, std::string &text) {
    text.clear();
    for (size_t i = 0; i < marked.size();) {
        // A bracket without U+FFFD before it is plain text, so a file named "a(ff)" comes back
        // unchanged.
        if (marked.compare(i, kReplacement.size(), kReplacement) != 0) {
            text += marked[i++];
            continue;
        }
        i += kReplacement.size();
        if (i >= marked.size() || marked[i] != '(') return false;
        ++i;
        // Takes hex digits in pairs until the bracket closes, so "(ff)" gives one byte and
        // "(efbfbd)" three. An odd digit, as in "(f)", pairs with the bracket and fails.
        while (i + 1 < marked.size() && marked[i] != ')') {
            const int high = HexValue(marked[i]), low = HexValue(marked[i + 1]);
            if (high < 0 || low < 0) return false;
            text += static_cast<char>(high << 4 | low);
            i += 2;
        }
        if (i >= marked.size() || marked[i] != ')') return false;
        ++i;
    }
    return true;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c >= 0x80) {
            const size_t length = Utf8Length(text, i);
            char hex[16];
            if (length == 0) {
                std::snprintf(hex, sizeof hex, "(%02x)", c);
                out.append(kReplacement).append(hex);
                // Steps over one byte only, so a valid character right after a bad byte is still
                // recognised.
                ++i;
            } else if (text.compare(i, length, kReplacement) == 0) {
                out.append(kReplacement).append("(efbfbd)");
                i += length;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

bool ReadJsonString(std::string_view json, size_t &at, std::string &text) {
    if (at >= json.size() || json[at] != '"') return false;
    std::string marked;
    for (size_t i = at + 1; i < json.size();) {
        const char c = json[i++];
        if (c == '"') {
            // The position moves only once the closing quote is found, before the marks are
            // checked; a string that ends early leaves it where it was.
            at = i;
            return RestoreBytes(marked, text);
        }
        if (c != '\\') {
            // Multi-byte UTF-8 can be copied byte by byte: its bytes are all 0x80 or above and
            // never look like a quote or backslash.
            marked += c;
            continue;
        }
        if (i >= json.size()) return false;
        const char e = json[i++];
        switch (e) {
        case '"': case '\\': case '/': marked += e; break;
        case 'b': marked += '\b'; break;
        case 'f': marked += '\f'; break;
        case 'n': marked += '\n'; break;
        case 'r': marked += '\r'; break;
        case 't': marked += '\t'; break;
        case 'u': {
            if (i + 4 > json.size()) return false;
            uint32_t code = 0;
            for (size_t k = 0; k < 4; ++k) {
                const int v = HexValue(json[i + k]);
                if (v < 0) return false;
                code = code << 4 | static_cast<uint32_t>(v);
            }
            i += 4;
            if (code >= 0xD800 && code <= 0xDFFF) return false;  // not written here
            AppendUtf8(marked, code);
            break;
        }
        default: return false;
        }
    }
    return false;
}

}  // namespace vswpgbatch
