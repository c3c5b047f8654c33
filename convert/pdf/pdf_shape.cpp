/*
 * Turns a shape already in output pixels into PDF content operators, and its gradient fill into a
 * shading dictionary. The two results belong together: the content names a shading resource, and
 * the dictionary's coordinates hold only under the clip and matrix that the content sets up around
 * it. Both are built by appending to strings, each number followed by a space. The content is
 * bracketed by q and Q, so no colour, clip or line state leaks out.
 */
#include "convert/pdf/pdf_shape.h"

#include "convert/pixels/number_text.h"

namespace vswpgconv {

namespace {

void Num(std::string &out, double v) {
    AppendNumber(out, v);
    out += ' ';
}

void Factor(std::string &out, double v) {
    AppendFactor(out, v);
    out += ' ';
}

// Scales 0 to 255 down to PDF's 0 to 1, so 51 becomes 0.2; op is rg for fills or RG for strokes.
void Color(std::string &out, Rgb c, const char *op) {
    Factor(out, c.r / 255.0), Factor(out, c.g / 255.0), Factor(out, c.b / 255.0);
    out += op;
    out += '\n';
}

void Path(std::string &out, const std::vector<Segment> &path) {
    for (const Segment &s : path) {
        switch (s.kind) {
        case SegmentKind::Move: Num(out, s.p[0].x), Num(out, s.p[0].y), out += "m\n"; break;
        case SegmentKind::Line: Num(out, s.p[0].x), Num(out, s.p[0].y), out += "l\n"; break;
        case SegmentKind::Cubic:
            for (const PathPoint &p : s.p) Num(out, p.x), Num(out, p.y);
            out += "c\n";
            break;
        case SegmentKind::Close: out += "h\n"; break;
        }
    }
}

// One exponential function from colour a to colour b over [0, 1].
std::string Blend(Rgb a, Rgb b) {
    std::string f = "<< /FunctionType 2 /Domain [0 1] /C0 [";
    Factor(f, a.r / 255.0), Factor(f, a.g / 255.0), Factor(f, a.b / 255.0);
    f += "] /C1 [";
    Factor(f, b.r / 255.0), Factor(f, b.g / 255.0), Factor(f, b.b / 255.0);
    f += "] /N 1 >>";
    return f;
}

// The colours of the stops over [0, 1]: the first stop's colour before it, the last one's after
// it, a blend between each two stops apart, and stops at one offset a sharp step.
std::string StopFunction(const std::vector<GradientStop> &stops) {
    // One stretch of the gradient, starting where the previous piece ends, or at 0 for the first.
    struct Piece {
        double end;
        Rgb from, to;
    };
    // The stops must not be empty and must be in ascending order. Stops A at 0.2, B at 0.5 and C
    // at 0.5 give three pieces: A flat to 0.2, A to B up to 0.5, C flat to 1. The pair at 0.5 adds
    // no piece, which makes the sharp step.
    std::vector<Piece> pieces;
    if (stops.front().offset > 0) pieces.push_back({stops.front().offset, stops.front().color, stops.front().color});
    for (size_t i = 1; i < stops.size(); ++i)
        if (stops[i].offset > stops[i - 1].offset) pieces.push_back({stops[i].offset, stops[i - 1].color, stops[i].color});
    if (stops.back().offset < 1 || pieces.empty()) pieces.push_back({1, stops.back().color, stops.back().color});
    pieces.back().end = 1;
    // A single piece has no inner bounds, so bounds would stay empty and the pop_back below relies
    // on this return.
    if (pieces.size() == 1) return Blend(pieces[0].from, pieces[0].to);
    std::string functions, bounds, encode;
    for (size_t i = 0; i < pieces.size(); ++i) {
        functions += Blend(pieces[i].from, pieces[i].to);
        functions += ' ';
        encode += "0 1 ";
        // Only inner ends are written, as k functions take k - 1 bounds: 0.2 and 0.5 for the three
        // pieces above.
        if (i + 1 < pieces.size()) Factor(bounds, pieces[i].end);
    }
    for (std::string *s : {&functions, &bounds, &encode}) s->pop_back();
    return "<< /FunctionType 3 /Domain [0 1] /Functions [" + functions + "] /Bounds [" + bounds + "] /Encode [" +
           encode + "] >>";
}

}  // namespace

std::string PdfShading(const PixelPaint &paint) {
    std::string coords;
    if (paint.kind == PaintKind::Linear) {
        for (const double v : {paint.from.x, paint.from.y, paint.to.x, paint.to.y}) Factor(coords, v);
    } else {
        // Both circles are centred on 0, 0 and the first has radius 0; the gradient's real place
        // and form come from the cm in AppendPdfShape.
        coords = "0 0 0 0 0 ";
        Factor(coords, paint.radius);
    }
    coords.pop_back();
    return std::string("<< /ShadingType ") + (paint.kind == PaintKind::Linear ? "2" : "3") +
           " /ColorSpace /DeviceRGB /Coords [" + coords + "] /Domain [0 1] /Function " + StopFunction(paint.stops) +
           " /Extend [true true] >>";
}

void AppendPdfShape(std::string &out, const PixelShape &shape, std::string_view shading) {
    const std::vector<Segment> &path = shape.outline.segments;
    if (path.empty()) return;
    // Dashes that come as an outline are filled as a shape of their own, after the fill so that
    // they lie on top.
    if (!shape.stroke.dashOutline.segments.empty()) {
        AppendPdfShape(out, WithoutStroke(shape), shading);
        return AppendPdfShape(out, DashesAsShape(shape), shading);
    }
    const PixelPaint &fill = shape.fill;
    const PixelStroke &stroke = shape.stroke;
    const bool evenOdd = shape.rule == FillRule::EvenOdd;
    out += "q\n";
    if (fill.kind == PaintKind::Linear || fill.kind == PaintKind::Radial) {
        // This inner pair drops the clip and the gradient's matrix again, so the stroke below is
        // neither cut at the path nor distorted.
        out += "q\n";
        Path(out, path);
        out += evenOdd ? "W* n\n" : "W n\n";
        if (fill.kind == PaintKind::Radial) {
            const Affine &m = fill.space;
            for (const double v : {m.a, m.b, m.c, m.d, m.e, m.f}) Factor(out, v);
            out += "cm\n";
        }
        out += shading;
        out += " sh\nQ\n";
    } else if (fill.kind == PaintKind::Solid) {
        // Colours and line state are set before the path is built, since PDF allows no such
        // operators between a path's construction and its painting.
        Color(out, fill.color, "rg");
    }
    if (stroke.visible) {
        Color(out, stroke.color, "RG");
        Num(out, stroke.pixels);
        out += "w\n[";
        // Without dashes the array stays empty, which PDF draws as a solid line.
        for (size_t i = 0; i < stroke.dashes.size(); ++i) {
            if (i != 0) out += ' ';
            AppendFactor(out, stroke.dashes[i]);
        }
        out += "] ";
        AppendFactor(out, stroke.dashOffset);
        out += " d\n";
        // Caps and joins by PDF's numbers: butt, round, square; mitre, round, bevel.
        out += stroke.cap == LineCap::Round ? "1 J " : stroke.cap == LineCap::Square ? "2 J " : "0 J ";
        out += stroke.join == LineJoin::Round ? "1 j\n" : stroke.join == LineJoin::Bevel ? "2 j\n" : "0 j\n";
    }
    if (fill.kind == PaintKind::Solid) {
        Path(out, path);
        out += stroke.visible ? (evenOdd ? "B*\n" : "B\n") : (evenOdd ? "f*\n" : "f\n");
    } else if (stroke.visible) {
        // After a gradient the path has to be built again, because n ended the one used for the
        // clip.
        Path(out, path);
        out += "S\n";
    }
    out += "Q\n";
}

}  // namespace vswpgconv
