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

// v hundredths: the whole part and at most two decimals, no trailing zeros; a minus sign before a
// negative number, a space before another number that follows a number.
char *Put(char *at, char *end, int64_t v, bool &afterNumber) {
    if (v < 0) {
        *at++ = '-';
        v = -v;
    } else if (afterNumber) {
        *at++ = ' ';
    }
    afterNumber = true;
    // Most steps are a few pixels: their digits without a division loop.
    const int64_t whole = v / 100;
    if (whole < 10) {
        *at++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        *at++ = static_cast<char>('0' + whole / 10);
        *at++ = static_cast<char>('0' + whole % 10);
    } else {
        at = std::to_chars(at, end, whole).ptr;
    }
    const int fraction = static_cast<int>(v - whole * 100);
    if (fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) *at++ = static_cast<char>('0' + fraction % 10);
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
