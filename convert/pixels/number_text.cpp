#include "convert/pixels/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vswpgconv {

char *PutShortNumber(char *at, double value) {
    char *const end = at + kShortNumberChars;  // a sign, ten digits, a point and two decimals fit
    // Most numbers are whole or halves (WPG coordinates are integers, outlines lie on pixel edges
    // or centres): those take the short way.
    const auto halves = static_cast<int32_t>(value * 2);
    if (static_cast<double>(halves) == value * 2) {
        if (halves < 0 && halves > -2) *at++ = '-';  // -0.5, whose whole part has no sign
        at = std::to_chars(at, end, halves / 2).ptr;
        if (halves % 2 != 0) *at++ = '.', *at++ = '5';
        return at;
    }
    // In hundredths, rounded half away from zero: the same digits as a fixed two-decimal print.
    int64_t hundredths = static_cast<int64_t>(std::round(value * 100));
    if (hundredths < 0) {
        *at++ = '-';
        hundredths = -hundredths;
    }
    at = std::to_chars(at, end, hundredths / 100).ptr;
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) *at++ = static_cast<char>('0' + fraction % 10);
    }
    return at;
}

void AppendNumber(std::string &out, double value) {
    // Written into a buffer of its own and appended once: a string grows by one check, not five.
    if (value > -kShortNumber && value < kShortNumber) {
        char buf[kShortNumberChars];
        out.append(buf, PutShortNumber(buf, value));
        return;
    }
    if (!std::isfinite(value)) value = 0;
    const double scaled = std::round(value * 100);
    if (std::fabs(scaled) >= 9e15) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
        out.append(buf, r.ptr);
        return;
    }
    char buf[32];
    char *at = buf;
    int64_t hundredths = static_cast<int64_t>(scaled);
    if (hundredths < 0) {
        *at++ = '-';
        hundredths = -hundredths;
    }
    at = std::to_chars(at, buf + sizeof buf, hundredths / 100).ptr;
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) *at++ = static_cast<char>('0' + fraction % 10);
    }
    out.append(buf, at);
}

}  // namespace vswpgconv

namespace vswpgconv {

void AppendFactor(std::string &out, double value) {
    if (!std::isfinite(value) || std::fabs(value) < 5e-7) value = 0;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    char *end = r.ptr;
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
    out.append(buf, end);
}

}  // namespace vswpgconv
