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

// Relative path data written in place into d, into room for the longest segments, cut to what
// was written at the end.
class Relative {
public:
    Relative(std::string &d, size_t segments) : d_(d), from_(d.size()) {
        d.resize(from_ + segments * kSegmentChars);
        o_ = d.data() + from_;
        end_ = d.data() + d.size();
    }
    // False when p is beyond kLargest or not a number.
    static bool Take(PathPoint p, Point &out) {
        if (!(std::fabs(p.x) < kLargest && std::fabs(p.y) < kLargest)) return false;
        out = {Hundredths(p.x), Hundredths(p.y)};
        return true;
    }
    void Move(Point p) {
        *o_++ = 'M';
        command_ = 'M';
        afterNumber_ = false;
        Number(p.x), Number(p.y);
        at_ = start_ = p;
    }
    void Line(Point p) {
        Use('l');
        Number(p.x - at_.x), Number(p.y - at_.y);
        at_ = p;
    }
    void Cubic(const Point (&p)[3]) {
        Use('c');
        for (const Point &q : p) Number(q.x - at_.x), Number(q.y - at_.y);
        at_ = p[2];
    }
    void Close() {
        *o_++ = 'Z';
        command_ = 'Z';
        afterNumber_ = false;
        at_ = start_;
    }
    void Finish() { d_.resize(static_cast<size_t>(o_ - d_.data())); }
    void Abandon() { d_.resize(from_); }

private:
    // A relative command where it is not the one in force; after M a number would be an
    // absolute line.
    void Use(char c) {
        if (command_ == c) return;
        *o_++ = c;
        command_ = c;
        afterNumber_ = false;
    }
    void Number(int64_t v) { o_ = Put(o_, end_, v, afterNumber_); }

    std::string &d_;
    size_t from_;
    char *o_ = nullptr, *end_ = nullptr;
    Point at_{0, 0}, start_{0, 0};
    char command_ = 0;  // the one in force: a number continues it
    bool afterNumber_ = false;
};

// Relative path data; false (nothing appended) when a point is beyond kLargest or not a number,
// or the path does not begin where it says (with a move).
bool AppendRelative(std::string &d, const std::vector<Segment> &segments) {
    if (!segments.empty() && segments.front().kind != SegmentKind::Move) return false;
    Relative r(d, segments.size());
    for (const Segment &s : segments) {
        const int n = s.kind == SegmentKind::Cubic ? 3 : s.kind == SegmentKind::Close ? 0 : 1;
        Point p[3] = {};
        for (int i = 0; i < n; ++i)
            if (!Relative::Take(s.p[i], p[i])) {
                r.Abandon();
                return false;
            }
        switch (s.kind) {
        case SegmentKind::Move: r.Move(p[0]); break;
        case SegmentKind::Line: r.Line(p[0]); break;
        case SegmentKind::Cubic: r.Cubic(p); break;
        case SegmentKind::Close: r.Close(); break;
        }
    }
    r.Finish();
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
    if (!AppendRelative(d, segments)) AppendAbsolute(d, segments);
}

void AppendPolylineData(std::string &d, const std::vector<PathPoint> &points, bool closed) {
    if (points.empty()) return;
    Relative r(d, points.size() + 1);
    bool taken = true;
    for (size_t i = 0; taken && i < points.size(); ++i) {
        Point p{0, 0};
        taken = Relative::Take(points[i], p);
        if (!taken) break;
        if (i == 0) r.Move(p);
        else r.Line(p);
    }
    if (taken) {
        if (closed) r.Close();
        r.Finish();
        return;
    }
    r.Abandon();
    std::vector<Segment> segments;
    segments.reserve(points.size() + 1);
    for (size_t i = 0; i < points.size(); ++i)
        segments.push_back({i == 0 ? SegmentKind::Move : SegmentKind::Line, {points[i], {}, {}}});
    if (closed) segments.push_back({SegmentKind::Close, {}});
    AppendAbsolute(d, segments);
}

}  // namespace vswpgconv
