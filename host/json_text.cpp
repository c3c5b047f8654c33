/*
 * Turns text and file names into JSON members and reads that same form back. Writing scans the
 * bytes with Utf8Length, which tells at each position whether a sequence passes through or one
 * byte is replaced; IsUtf8 runs the same scan, so JsonName adds the hex member exactly when the
 * replacement has lost something. Reading moves a position that the caller passes along:
 * ReadJsonName steps over the fixed text with Expect and leaves the strings to ReadJsonString. No
 * state is kept between calls.
 */
#include "host/json_text.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vswpghost {

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0: no overlong forms, no surrogates, nothing
// above U+10FFFF.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = at(i);
    size_t length = 0;
    uint32_t low = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF, so none of
    // them counts as a lead byte. low is the smallest code that needs this length.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, low = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = 0x10000;
    else return 0;
    if (i + length > s.size()) return 0;
    // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4. E2 82
    // AC gives 2, then 0x82, then 0x20AC.
    uint32_t code = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (at(i + k) & 0x3F);
    }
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
    } else {
        // \u escapes reach U+FFFF; what lies above comes as UTF-8 itself, or as a surrogate pair,
        // which JsonString never writes.
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Whether json holds text at at; at is then left after it.
bool Expect(std::string_view json, size_t &at, std::string_view text) {
    if (json.compare(at, text.size(), text) != 0) return false;
    at += text.size();
    return true;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c >= 0x80) {
            const size_t length = Utf8Length(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Only this one byte is skipped and the next is judged afresh: a text ending in E2
                // 82 yields two replacement characters.
                ++i;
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

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8Length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string JsonName(std::string_view key, std::string_view hexKey, std::string_view name, std::string_view separator) {
    std::string out = JsonString(key);
    out += separator;
    out += JsonString(name);
    // A name of the bytes 63 61 66 E9 goes on to get the hex member 636166e9, since its text no
    // longer tells which byte the last one was.
    if (IsUtf8(name)) return out;
    static constexpr char kDigits[] = "0123456789abcdef";
    out += ',';
    // A separator longer than the colon means the spaced style, so the comma gets its space too;
    // ReadJsonName expects the compact style.
    if (separator.size() > 1) out += ' ';
    out += JsonString(hexKey);
    out += separator;
    out += '"';
    for (const char c : name) {
        out += kDigits[static_cast<uint8_t>(c) >> 4];
        out += kDigits[static_cast<uint8_t>(c) & 15];
    }
    return out + '"';
}

bool ReadJsonString(std::string_view json, size_t &at, std::string &text) {
    if (at >= json.size() || json[at] != '"') return false;
    text.clear();
    // at moves only once the closing quote is found; after a failure text may hold the part read
    // so far.
    for (size_t i = at + 1; i < json.size();) {
        const char c = json[i++];
        if (c == '"') {
            at = i;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (i >= json.size()) return false;
        const char e = json[i++];
        switch (e) {
        case '"': case '\\': case '/': text += e; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            if (i + 4 > json.size()) return false;
            uint32_t code = 0;
            for (size_t k = 0; k < 4; ++k) {
                const int v = HexValue(json[i + k]);
                if (v < 0) return false;
                code = code << 4 | static_cast<uint32_t>(v);
            }
            i += 4;
            if (code >= 0xD800 && code <= 0xDFFF) return false;
            AppendUtf8(text, code);
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool ReadJsonName(std::string_view json, size_t &at, std::string_view key, std::string_view hexKey,
                  std::string &name) {
    size_t i = at;
    if (!Expect(json, i, JsonString(key)) || !Expect(json, i, ":") || !ReadJsonString(json, i, name)) return false;
    at = i;
    std::string hex;
    // at already stands after the name, so without a hex member the text just read is the result.
    // i may have run ahead by then, which is why the search does not move at itself.
    if (!Expect(json, i, "," + JsonString(hexKey) + ":") || !ReadJsonString(json, i, hex)) return true;
    if (hex.size() % 2 != 0) return false;
    std::string bytes;
    for (size_t k = 0; k < hex.size(); k += 2) {
        const int high = HexValue(hex[k]), low = HexValue(hex[k + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    // The bytes replace the text only once the whole hex string has decoded.
    name = std::move(bytes);
    at = i;
    return true;
}

}  // namespace vswpghost
