// The SVG's relative path data: read back as a renderer reads it, every point lands where it is
// rounded to hundredths, however many steps lead there; the commands and separators are the
// short ones; what relative steps cannot say exactly goes out absolute.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "convert/svg/svg_path_data.h"

namespace {

using namespace vswpgconv;

Segment Move(double x, double y) { return {SegmentKind::Move, {{x, y}, {}, {}}}; }
Segment Line(double x, double y) { return {SegmentKind::Line, {{x, y}, {}, {}}}; }
Segment Cubic(PathPoint a, PathPoint b, PathPoint c) { return {SegmentKind::Cubic, {a, b, c}}; }
Segment Close() { return {SegmentKind::Close, {}}; }

// The absolute points of path data (M L C and m l c, Z z), read by the rules of SVG's grammar:
// a number after a command's pairs repeats it, a sign starts a number.
std::vector<PathPoint> Points(const std::string &d) {
    std::vector<PathPoint> out;
    PathPoint at{0, 0}, start{0, 0};
    char command = 0;
    size_t i = 0;
    // Reads one number at i and moves i past it. strtod skips leading spaces and stops at a sign
    // that cannot continue the number, so "3-1.5" gives 3 and then -1.5 with no separator between
    // them.
    auto number = [&] {
        const char *begin = d.c_str() + i;
        char *end = nullptr;
        const double v = std::strtod(begin, &end);
        EXPECT_NE(end, begin) << "a number at " << i << " of " << d;
        i += static_cast<size_t>(end - begin);
        return v;
    };
    while (i < d.size()) {
        if (d[i] == ' ' || d[i] == ',') {
            ++i;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(d[i]))) {
            command = d[i++];
            // A close takes no numbers, so it is carried out at once: in "M1 1l4 0 0 4Zl-1-1" the
            // position goes from 5,5 back to 1,1, and the last step ends at 0,0.
            if (command == 'Z' || command == 'z') at = start;
            continue;
        }
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const int pairs = std::toupper(command) == 'C' ? 3 : 1;
        PathPoint p[3];
        for (int k = 0; k < pairs; ++k) {
            // Two declarators are evaluated in order, so x is read before y. Calls to number()
            // inside one argument list would have no fixed order.
            const double x = number(), y = number();
            // All pairs of a cubic count from the point where it starts, so the position must not
            // move until the command is complete. From 100,100, "c10 0 20-9.5 30-20" gives
            // 110,100, then 120,90.5, then 130,80.
            p[k] = relative ? PathPoint{at.x + x, at.y + y} : PathPoint{x, y};
        }
        for (int k = 0; k < pairs; ++k) out.push_back(p[k]);
        at = p[pairs - 1];
        // The point of a move is where a later close returns to, and further pairs after it are
        // lines, relative or absolute as the move was.
        if (std::toupper(command) == 'M') {
            start = at;
            command = relative ? 'l' : 'L';
        }
    }
    return out;
}

// The points that Points() should find, in the same order: three for a cubic, none for a close,
// one otherwise. Each is rounded from its own absolute position, so no error passes from one to
// the next.
std::vector<PathPoint> Rounded(const std::vector<Segment> &segments) {
    std::vector<PathPoint> out;
    for (const Segment &s : segments)
        for (int k = 0; k < (s.kind == SegmentKind::Cubic ? 3 : s.kind == SegmentKind::Close ? 0 : 1); ++k)
            out.push_back({std::round(s.p[k].x * 100) / 100, std::round(s.p[k].y * 100) / 100});
    return out;
}

// Starts from a string that already holds text, to show that AppendPathData adds to it, then cuts
// off those five characters.
std::string Data(const std::vector<Segment> &segments) {
    std::string d = "kept ";
    AppendPathData(d, segments);
    EXPECT_EQ(d.rfind("kept ", 0), 0u) << "appended";
    return d.substr(5);
}

TEST(SvgPathData, ShortRelativeSteps) {
    struct Case {
        const char *what;
        std::vector<Segment> segments;
        const char *d;
    } const cases[] = {
        {"half pixels, a minus sign as separator", {Move(10.5, 20.5), Line(13.5, 20.5), Line(12, 17.5), Line(12, 18)},
         "M10.5 20.5l3 0-1.5-3 0 0.5"},
        {"a close returns to the start, the step after it is from there",
         {Move(1, 1), Line(5, 1), Line(5, 5), Close(), Line(0, 0), Move(-2.25, 0.05), Line(-2.25, 0.1)},
         "M1 1l4 0 0 4Zl-1-1M-2.25 0.05l0 0.05"},
        {"a cubic's points all from where it starts; repeated without its letter",
         {Move(100, 100), Cubic({110, 100}, {120, 90.5}, {130, 80}), Cubic({130, 70}, {125, 60}, {100, 50.01})},
         "M100 100c10 0 20-9.5 30-20 0-10-5-20-30-29.99"},
        {"nothing", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = Data(c.segments);
        EXPECT_EQ(d, c.d);
        // The exact text is checked above; reading it back also shows that the steps lead to the
        // right places, such as -29.99 from 80 to 50.01.
        const std::vector<PathPoint> want = Rounded(c.segments), got = Points(d);
        // Stops the test on a mismatch, since the loop indexes both lists by the size of one.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
        }
    }
}

TEST(SvgPathData, ManyStepsAddUpToEachPointRounded) {
    // Steps of a third of a pixel and more: rounded one by one they would drift by pixels.
    std::vector<Segment> s{Move(0.004, 1000.996)};
    // A step of 1/3 rounded to 0.33 loses 0.0033, about 100 pixels over 30000 steps. The writer
    // has to take each step from the rounded point before it.
    for (int i = 1; i <= 30000; ++i) s.push_back(Line(i / 3.0 + 0.004, 1000.996 - i * 0.0123));
    const std::vector<PathPoint> want = Rounded(s), got = Points(Data(s));
    ASSERT_EQ(got.size(), want.size());
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max({worst, std::fabs(got[i].x - want[i].x), std::fabs(got[i].y - want[i].y)});
    // Wider than the 1e-9 above because the reader adds up 30000 binary fractions, yet far below
    // the hundredth that one wrong step would cost.
    EXPECT_LT(worst, 1e-6);
}

TEST(SvgPathData, AbsoluteWhereStepsCannotSayIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One point out of range turns the whole data absolute, the move before it included: "M0,0"
    // has a comma where relative data has a space.
    EXPECT_EQ(Data({Move(0, 0), Line(3e9, 1)}), "M0,0L3000000000,1") << "beyond any output";
    EXPECT_EQ(Data({Move(1, 1), Line(nan, 2)}), "M1,1L0,2") << "not a number: 0, as every number of the writers";
    EXPECT_EQ(Data({Line(4, 4), Line(5, 5)}), "L4,4L5,5") << "no start to step from";
}

// The expected text comes from AppendPathData by way of Data(), so this shows that the two writers
// agree; the tests above pin down the text itself. The 4e9 case takes both through the absolute
// form.
TEST(SvgPathData, PolylinePointsAsTheirSegments) {
    const std::vector<std::vector<PathPoint>> cases = {
        {{0.5, 0.5}, {3.5, 0.5}, {3.5, -7.5}, {2, 2.25}}, {{1, 1}}, {{1, 1}, {4e9, 2}}, {}};
    for (const std::vector<PathPoint> &points : cases)
        for (const bool closed : {false, true}) {
            std::vector<Segment> segments;
            for (size_t i = 0; i < points.size(); ++i)
                segments.push_back(i == 0 ? Move(points[i].x, points[i].y) : Line(points[i].x, points[i].y));
            // An empty list gets no close, so a closed polyline without points must also write
            // nothing.
            if (closed && !points.empty()) segments.push_back(Close());
            std::string d;
            AppendPolylineData(d, points, closed);
            EXPECT_EQ(d, Data(segments)) << points.size() << " points, closed " << closed;
        }
}

}  // namespace
