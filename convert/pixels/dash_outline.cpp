#include "convert/pixels/dash_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vswpgconv {

namespace {

struct Vertex {
    PathPoint p;
    bool corner = true;  // a vertex of the outline; false inside a flattened curve
};

struct Polyline {
    std::vector<Vertex> points;
    bool closed = false;
};

double Distance(PathPoint a, PathPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }
PathPoint Along(PathPoint a, PathPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A curve in straight pieces within half a pixel of it (by the bound on a cubic's second
// differences), 4 to 128 of them: each piece's joins are round, so the stroke stays smooth however
// the pieces turn.
void FlattenCubic(PathPoint p0, const Segment &s, std::vector<Vertex> &out) {
    const double bend = std::max(std::hypot(p0.x - 2 * s.p[0].x + s.p[1].x, p0.y - 2 * s.p[0].y + s.p[1].y),
                                 std::hypot(s.p[0].x - 2 * s.p[1].x + s.p[2].x, s.p[0].y - 2 * s.p[1].y + s.p[2].y));
    const double wanted = std::ceil(std::sqrt(0.75 * bend / 0.5));
    const int steps = static_cast<int>(std::isfinite(wanted) ? std::clamp(wanted, 4.0, 128.0) : 4.0);
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({{a * p0.x + b * s.p[0].x + c * s.p[1].x + d * s.p[2].x,
                        a * p0.y + b * s.p[0].y + c * s.p[1].y + d * s.p[2].y},
                       i == steps});
    }
}

// The sub-paths as polylines without repeated points; false beyond kLargestDashOutline points.
bool Flatten(const Outline &outline, std::vector<Polyline> &lines) {
    size_t points = 0;
    PathPoint start;
    auto open = [&](PathPoint p) {
        lines.push_back({});
        lines.back().points.push_back({p, true});
        start = p;
    };
    for (const Segment &s : outline.segments) {
        if (s.kind == SegmentKind::Move) {
            open(s.p[0]);
            continue;
        }
        if (lines.empty() || lines.back().closed) open(lines.empty() ? s.p[0] : start);
        std::vector<Vertex> &line = lines.back().points;
        const size_t before = line.size();
        switch (s.kind) {
        case SegmentKind::Line: line.push_back({s.p[0], true}); break;
        case SegmentKind::Cubic: FlattenCubic(line.back().p, s, line); break;
        case SegmentKind::Close: lines.back().closed = true; break;
        case SegmentKind::Move: break;
        }
        if (line.size() > 1 && line.back().p.x == line[line.size() - 2].p.x && line.back().p.y == line[line.size() - 2].p.y) {
            line[line.size() - 2].corner = line[line.size() - 2].corner || line.back().corner;
            line.pop_back();
        }
        points += line.size() - std::min(before, line.size());
        if (points > kLargestDashOutline) return false;
    }
    for (Polyline &l : lines)
        if (l.closed && l.points.size() > 1) {
            if (l.points.back().p.x == l.points.front().p.x && l.points.back().p.y == l.points.front().p.y) l.points.pop_back();
            l.points.push_back(l.points.front());  // the closing piece, ending on the first corner
        }
    return true;
}

// The polygons of the dashes, each closed and turning the same way (a positive area as x right,
// y down: so that the non-zero rule fills their union).
class DashFiller {
public:
    explicit DashFiller(const DashedPen &pen) : pen_(pen), h_(pen.width / 2) {}

    void Polygon(std::vector<PathPoint> p) {
        double area = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            const PathPoint a = p[i], b = p[(i + 1) % p.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if (area == 0) return;
        if (area < 0) std::reverse(p.begin(), p.end());
        out_.segments.push_back({SegmentKind::Move, {p[0], {}, {}}});
        for (size_t i = 1; i < p.size(); ++i) out_.segments.push_back({SegmentKind::Line, {p[i], {}, {}}});
        out_.segments.push_back({SegmentKind::Close, {}});
    }

    // A circle of the pen's half width, in four cubic quarters of increasing angle.
    void Circle(PathPoint c) {
        const double r = h_, k = 0.5522847498 * h_;
        out_.segments.push_back({SegmentKind::Move, {{c.x + r, c.y}, {}, {}}});
        out_.segments.push_back({SegmentKind::Cubic, {{c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}}});
        out_.segments.push_back({SegmentKind::Cubic, {{c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}}});
        out_.segments.push_back({SegmentKind::Cubic, {{c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}}});
        out_.segments.push_back({SegmentKind::Cubic, {{c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}}});
        out_.segments.push_back({SegmentKind::Close, {}});
    }

    // One dash: its points in order (at least two, none repeated next to another); capped: its ends
    // have the pen's caps.
    void Dash(const std::vector<Vertex> &q, bool capped = true) {
        const size_t m = q.size() - 1;
        for (size_t j = 0; j < m; ++j) {
            const PathPoint d = Direction(q[j].p, q[j + 1].p), n{-d.y * h_, d.x * h_};
            PathPoint a = q[j].p, b = q[j + 1].p;
            if (capped && pen_.cap == LineCap::Square && j == 0) a = {a.x - d.x * h_, a.y - d.y * h_};
            if (capped && pen_.cap == LineCap::Square && j + 1 == m) b = {b.x + d.x * h_, b.y + d.y * h_};
            Polygon({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}});
            if (j > 0) Join(q[j], Direction(q[j - 1].p, q[j].p), d);
        }
        if (capped && pen_.cap == LineCap::Round) {
            Circle(q.front().p);
            Circle(q.back().p);
        }
    }

    // A dash of no length at p, along d: a round or a square dot, nothing for butt caps.
    void Dot(PathPoint p, PathPoint d) {
        if (pen_.cap == LineCap::Round) return Circle(p);
        if (pen_.cap != LineCap::Square) return;
        const PathPoint a{d.x * h_, d.y * h_}, n{-a.y, a.x};
        Polygon({{p.x - a.x + n.x, p.y - a.y + n.y}, {p.x + a.x + n.x, p.y + a.y + n.y},
                 {p.x + a.x - n.x, p.y + a.y - n.y}, {p.x - a.x - n.x, p.y - a.y - n.y}});
    }

    Outline Take() {
        out_.fillable = true;
        return std::move(out_);
    }

private:
    static PathPoint Direction(PathPoint a, PathPoint b) {
        const double l = Distance(a, b);
        return {(b.x - a.x) / l, (b.y - a.y) / l};
    }

    // The join at v between pieces along d0 and d1, on the outer side of the turn.
    void Join(const Vertex &v, PathPoint d0, PathPoint d1) {
        const double cross = d0.x * d1.y - d0.y * d1.x, dot = d0.x * d1.x + d0.y * d1.y;
        if (std::fabs(cross) < 1e-12 && dot > 0) return;
        if (!v.corner || pen_.join == LineJoin::Round) return Circle(v.p);
        const double side = cross > 0 ? -h_ : h_;
        const PathPoint p = v.p, a{p.x - d0.y * side, p.y + d0.x * side}, b{p.x - d1.y * side, p.y + d1.x * side};
        // The mitre's tip is 1 / sin(half the angle between the pieces) half widths from the vertex.
        if (pen_.join == LineJoin::Miter && 1 + dot > 1e-12 && std::sqrt(2 / (1 + dot)) <= kMiterLimit) {
            const double grow = 1 / (1 + dot);
            const PathPoint tip{p.x + ((a.x - p.x) + (b.x - p.x)) * grow, p.y + ((a.y - p.y) + (b.y - p.y)) * grow};
            return Polygon({p, a, tip, b});
        }
        Polygon({p, a, b});
    }

    const DashedPen &pen_;
    double h_;
    Outline out_;
};

// The points of line between the distances from and to along it (lengths: of each point from
// the start).
void Piece(const Polyline &line, const std::vector<double> &lengths, double from, double to, std::vector<Vertex> &out) {
    const std::vector<Vertex> &v = line.points;
    auto at = [&](double s) {
        const size_t i = static_cast<size_t>(std::upper_bound(lengths.begin(), lengths.end(), s) - lengths.begin());
        if (i == 0) return v.front().p;
        if (i >= v.size()) return v.back().p;
        const double span = lengths[i] - lengths[i - 1];
        return Along(v[i - 1].p, v[i].p, span > 0 ? (s - lengths[i - 1]) / span : 0);
    };
    auto push = [&out](Vertex x) {
        if (out.empty() || out.back().p.x != x.p.x || out.back().p.y != x.p.y) out.push_back(x);
    };
    push({at(from), false});
    for (size_t i = 0; i < v.size(); ++i)
        if (lengths[i] > from && lengths[i] < to) push(v[i]);
    push({at(to), false});
}

}  // namespace

bool FillsDashes(const Outline &outline, const DashedPen &pen) {
    if (pen.dashes.empty() || outline.segments.empty() || outline.segments.size() > kMostFilledSegments ||
        !(pen.width >= kNarrowestFilledCurve))
        return false;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
    bool curved = false;
    for (const Segment &s : outline.segments) {
        curved = curved || s.kind == SegmentKind::Cubic;
        const int points = s.kind == SegmentKind::Cubic ? 3 : s.kind == SegmentKind::Close ? 0 : 1;
        for (int i = 0; i < points; ++i) {
            x0 = std::min(x0, s.p[i].x), x1 = std::max(x1, s.p[i].x);
            y0 = std::min(y0, s.p[i].y), y1 = std::max(y1, s.p[i].y);
        }
    }
    return x0 <= x1 && (curved || (pen.width >= kNarrowestFilledDashes && 2 * pen.width >= std::max(x1 - x0, y1 - y0)));
}

Outline DashOutline(const Outline &outline, const DashedPen &pen) {
    if (!FillsDashes(outline, pen) || !(pen.width > 0)) return {};
    double period = 0;
    for (const double d : pen.dashes) {
        if (!(d >= 0) || !std::isfinite(d)) return {};
        period += d;
    }
    if (!(period > 0) || !std::isfinite(period) || pen.dashes.size() % 2 != 0) return {};
    std::vector<Polyline> lines;
    if (!Flatten(outline, lines)) return {};

    // Every length along the lines, and a bound on the dashes before any is drawn.
    std::vector<std::vector<double>> lengths(lines.size());
    double total = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::vector<Vertex> &v = lines[k].points;
        lengths[k].assign(v.size(), 0);
        for (size_t i = 1; i < v.size(); ++i) lengths[k][i] = lengths[k][i - 1] + Distance(v[i - 1].p, v[i].p);
        total += lengths[k].back();
    }
    const double dashes = (total / period + static_cast<double>(lines.size())) * static_cast<double>(pen.dashes.size());
    if (!(dashes <= static_cast<double>(kLargestDashOutline))) return {};

    const double start = std::fmod(std::fmod(pen.offset, period) + period, period);
    DashFiller filler(pen);
    std::vector<Vertex> piece;
    size_t steps = 0;  // through the pattern: lengths too small to move along a line still end
    for (size_t k = 0; k < lines.size(); ++k) {
        const Polyline &line = lines[k];
        const std::vector<double> &len = lengths[k];
        const double length = len.back();
        if (line.points.size() < 2 || !(length > 0)) continue;
        // The pattern from the offset: the dash or gap it falls in and what is left of it.
        size_t i = 0;
        double left = start;
        while (left > 0 && left >= pen.dashes[i]) {
            left -= pen.dashes[i];
            i = (i + 1) % pen.dashes.size();
        }
        double rest = pen.dashes[i] - left;
        std::vector<std::pair<double, double>> on;
        for (double s = 0; s < length;) {
            if (++steps > 4 * kLargestDashOutline) return {};
            const double step = std::min(rest, length - s);
            if (i % 2 == 0) on.emplace_back(s, s + step);
            s += step;
            rest -= step;
            if (rest <= 0) {
                i = (i + 1) % pen.dashes.size();
                rest = pen.dashes[i];
            }
        }
        // A closed line inside one dash is drawn closed: on past its first corner to its second,
        // so that the corner is joined, without caps.
        if (line.closed && on.size() == 1 && on.front().first == 0 && on.front().second >= length) {
            piece.assign(line.points.begin(), line.points.end());
            piece.push_back(line.points[1]);
            filler.Dash(piece, false);
            continue;
        }
        // A closed line's first and last dashes meet on its first corner: one dash, joined there.
        const bool wrapped = line.closed && on.size() > 1 && on.front().first == 0 && on.back().second >= length;
        for (size_t d = wrapped ? 1 : 0; d < on.size(); ++d) {
            piece.clear();
            Piece(line, len, on[d].first, on[d].second, piece);
            if (wrapped && d + 1 == on.size()) {
                std::vector<Vertex> first;
                Piece(line, len, 0, on.front().second, first);
                piece.back().corner = true;
                piece.insert(piece.end(), first.begin() + 1, first.end());
            }
            if (piece.size() >= 2) {
                filler.Dash(piece);
            } else if (!piece.empty()) {
                // A dot: along the piece of the line it lies on.
                const size_t at = std::min<size_t>(
                    static_cast<size_t>(std::upper_bound(len.begin(), len.end(), on[d].first) - len.begin()), len.size() - 1);
                const PathPoint a = line.points[at - 1].p, b = line.points[at].p;
                const double l = Distance(a, b);
                filler.Dot(piece.front().p, {(b.x - a.x) / l, (b.y - a.y) / l});
            }
        }
    }
    return filler.Take();
}

}  // namespace vswpgconv
