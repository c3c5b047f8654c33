#include "convert/svg/svg_path_data.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "convert/pixels/number_text.h"

namespace vswpgconv {

namespace {

// Beyond this many pixels from the origin a path goes out absolute, in the numbers of
// number_text.h: no output is that large, and its hundredths stay exact in a double below it.
constexpr double kLargest = 1e9;

struct Point {
    int64_t x, y;  // hundredths of a pixel
};

// The two digits of every number below 100.
constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// v hundredths: the whole part and at most two decimals, no trailing zeros; a minus sign before a
// negative number, a space before another number that follows a number. Most steps are a few
// pixels of either sign: those go without a branch on their sign or their length.
char *Put(char *at, char *end, int64_t v, bool &afterNumber) {
    // All ones for a negative number, else zero: the sign, the space and the magnitude by
    // arithmetic, as a branch on a step's sign is a coin toss.
    const uint64_t negative = 0 - (static_cast<uint64_t>(v) >> 63);
    *at = static_cast<char>(' ' + (negative & ('-' - ' ')));
    at += (negative & 1) | static_cast<uint64_t>(afterNumber);
    afterNumber = true;
    const uint64_t u = (static_cast<uint64_t>(v) ^ negative) - negative;
    const uint64_t whole = u / 100;
    const unsigned fraction = static_cast<unsigned>(u - whole * 100);
    if (whole < 100) {
        const char *two = kTwoDigits + 2 * whole;
        const bool one = whole < 10;
        at[0] = two[one];
        at[1] = two[1];
        at += 2 - one;
    } else {
        at = std::to_chars(at, end, whole).ptr;
    }
    if (fraction != 0) {
        const char *two = kTwoDigits + 2 * fraction;
        at[0] = '.';
        at[1] = two[0];
        at[2] = two[1];
        at += two[1] == '0' ? 2 : 3;
    }
    return at;
}

// Hundredths of v, rounded half away from zero; |v| < kLargest.
int64_t Hundredths(double v) { return static_cast<int64_t>(v * 100 + (v < 0 ? -0.5 : 0.5)); }

// The most characters of a segment: a command and six numbers of at most 15 characters each
// (a space or a sign, ten digits, a point and two decimals).
constexpr size_t kSegmentChars = 1 + 6 * 15;

// Relative path data; false (with part of it appended) when a point is beyond kLargest or not a
// number, or the path does not begin where it says (with a move).
bool AppendRelative(std::string &d, const std::vector<Segment> &segments) {
    if (!segments.empty() && segments.front().kind != SegmentKind::Move) return false;
    // Written in place, into room for the longest segments, cut to what was written.
    const size_t from = d.size();
    d.resize(from + segments.size() * kSegmentChars);
    char *const begin = d.data() + from, *const end = d.data() + d.size();
    char *o = begin;
    Point at{0, 0}, start{0, 0};
    char command = 0;  // the one in force: a number continues it
    bool afterNumber = false;
    for (const Segment &s : segments) {
        const int n = s.kind == SegmentKind::Cubic ? 3 : s.kind == SegmentKind::Close ? 0 : 1;
        Point p[3] = {};
        for (int i = 0; i < n; ++i) {
            if (!(std::fabs(s.p[i].x) < kLargest && std::fabs(s.p[i].y) < kLargest)) return false;
            p[i] = {Hundredths(s.p[i].x), Hundredths(s.p[i].y)};
        }
        // A relative command where it is not the one in force; after M a number would be an
        // absolute line.
        auto use = [&](char c) {
            if (command == c) return;
            *o++ = c;
            command = c;
            afterNumber = false;
        };
        switch (s.kind) {
        case SegmentKind::Move:
            *o++ = 'M';
            command = 'M';
            afterNumber = false;
            o = Put(o, end, p[0].x, afterNumber);
            o = Put(o, end, p[0].y, afterNumber);
            at = start = p[0];
            break;
        case SegmentKind::Line:
            use('l');
            o = Put(o, end, p[0].x - at.x, afterNumber);
            o = Put(o, end, p[0].y - at.y, afterNumber);
            at = p[0];
            break;
        case SegmentKind::Cubic:
            use('c');
            for (const Point &q : p) {
                o = Put(o, end, q.x - at.x, afterNumber);
                o = Put(o, end, q.y - at.y, afterNumber);
            }
            at = p[2];
            break;
        case SegmentKind::Close:
            *o++ = 'Z';
            command = 'Z';
            afterNumber = false;
            at = start;
            break;
        }
    }
    d.resize(from + static_cast<size_t>(o - begin));
    return true;
}

void AppendPoint(std::string &d, PathPoint p) {
    AppendNumber(d, p.x);
    d += ',';
    AppendNumber(d, p.y);
}

void AppendAbsolute(std::string &d, const std::vector<Segment> &segments) {
    for (const Segment &s : segments) {
        switch (s.kind) {
        case SegmentKind::Move: d += 'M', AppendPoint(d, s.p[0]); break;
        case SegmentKind::Line: d += 'L', AppendPoint(d, s.p[0]); break;
        case SegmentKind::Cubic:
            d += 'C';
            AppendPoint(d, s.p[0]);
            d += ' ';
            AppendPoint(d, s.p[1]);
            d += ' ';
            AppendPoint(d, s.p[2]);
            break;
        case SegmentKind::Close: d += 'Z'; break;
        }
    }
}

}  // namespace

void AppendPathData(std::string &d, const std::vector<Segment> &segments) {
    const size_t from = d.size();
    if (AppendRelative(d, segments)) return;
    d.resize(from);
    AppendAbsolute(d, segments);
}

}  // namespace vswpgconv
