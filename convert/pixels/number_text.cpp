#include "convert/pixels/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace vswpgconv {

namespace {

// The two digits of every number below 100.
constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// v in decimal: below 10,000 (most coordinates) from the table of pairs, without a loop.
char *PutWhole(char *at, char *end, uint32_t v) {
    if (v >= 10000) return std::to_chars(at, end, v).ptr;
    const uint32_t high = v / 100, low = v % 100;
    if (high != 0) {
        const char *two = kTwoDigits + 2 * high;
        const bool one = high < 10;
        at[0] = two[one];
        at[1] = two[1];
        at += 2 - one;
        at[0] = kTwoDigits[2 * low];
        at[1] = kTwoDigits[2 * low + 1];
        return at + 2;
    }
    const char *two = kTwoDigits + 2 * low;
    const bool one = low < 10;
    at[0] = two[one];
    at[1] = two[1];
    return at + 2 - one;
}

}  // namespace

char *PutShortNumber(char *at, double value) {
    char *const end = at + kShortNumberChars;  // a sign, ten digits, a point and two decimals fit
    // Most numbers are whole or halves (WPG coordinates are integers, outlines lie on pixel edges
    // or centres): those take the short way.
    const auto halves = static_cast<int32_t>(value * 2);
    if (static_cast<double>(halves) == value * 2) {
        // The sign apart: -0.5's whole part has none of its own.
        if (halves < 0) *at++ = '-';
        at = PutWhole(at, end, static_cast<uint32_t>(halves < 0 ? -(halves / 2) : halves / 2));
        if (halves % 2 != 0) *at++ = '.', *at++ = '5';
        return at;
    }
    // In hundredths, rounded half away from zero: the same digits as a fixed two-decimal print.
    int64_t hundredths = static_cast<int64_t>(std::round(value * 100));
    if (hundredths < 0) {
        *at++ = '-';
        hundredths = -hundredths;
    }
    at = PutWhole(at, end, static_cast<uint32_t>(hundredths / 100));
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
