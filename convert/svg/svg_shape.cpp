/*
 * Turns one shape in output pixels into SVG text appended to a string. AppendSvgShape writes the
 * gradient definition first, where the fill needs one, then a single path element that carries the
 * outline, fill and stroke as attributes. The helpers above it only append, so the order of calls
 * is the order of the markup. The caller's gradient counter ties a definition to the path that
 * refers to it and has to live as long as the document, or ids would repeat.
 */
#include "convert/svg/svg_shape.h"

#include "convert/pixels/number_text.h"
#include "convert/svg/svg_stroke_width.h"

namespace vswpgconv {

namespace {

void AppendHex(std::string &out, Rgb c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '#';
    for (const uint8_t v : {c.r, c.g, c.b}) {
        // High four bits first, then the low four: 255, 128, 0 becomes #ff8000.
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
}

// name="value" with the value as a factor: gradient geometry and offsets need more than the two
// decimals of an outline's pixels.
void Factor(std::string &out, const char *name, double v) {
    // The name brings its own leading space, or the opening of its tag, as "<stop offset" does
    // below.
    out += name;
    out += "=\"";
    AppendFactor(out, v);
    out += '"';
}

void AppendPoint(std::string &out, PathPoint p) {
    AppendNumber(out, p.x);
    out += ',';
    AppendNumber(out, p.y);
}

// Any kind but Linear is written as radial, so the caller passes only gradient paints.
void AppendGradient(std::string &out, const PixelPaint &paint, uint64_t id) {
    out += "<defs>";
    if (paint.kind == PaintKind::Linear) {
        out += "<linearGradient id=\"gradient" + std::to_string(id) + "\" gradientUnits=\"userSpaceOnUse\"";
        Factor(out, " x1", paint.from.x), Factor(out, " y1", paint.from.y);
        Factor(out, " x2", paint.to.x), Factor(out, " y2", paint.to.y);
    } else {
        out += "<radialGradient id=\"gradient" + std::to_string(id) + "\" gradientUnits=\"userSpaceOnUse\"";
        out += " cx=\"0\" cy=\"0\"";
        Factor(out, " r", paint.radius);
        const Affine &m = paint.space;
        out += " gradientTransform=\"matrix(";
        // In the order SVG's matrix() takes them: x' = a*x + c*y + e, y' = b*x + d*y + f.
        const double factors[] = {m.a, m.b, m.c, m.d, m.e, m.f};
        for (size_t i = 0; i < 6; ++i) {
            if (i != 0) out += ' ';
            AppendFactor(out, factors[i]);
        }
        out += ")\"";
    }
    out += " spreadMethod=\"pad\">";
    for (const GradientStop &s : paint.stops) {
        Factor(out, "<stop offset", s.offset);
        out += " stop-color=\"";
        AppendHex(out, s.color);
        out += "\"/>";
    }
    out += paint.kind == PaintKind::Linear ? "</linearGradient>" : "</radialGradient>";
    out += "</defs>\n";
}

}  // namespace

void AppendSvgShape(std::string &out, const PixelShape &shape, uint64_t &gradients) {
    if (shape.outline.segments.empty()) return;
    // Dashes that come as an outline of their own are a second shape, written after the first so
    // that they lie over its fill. Both calls share the counter, so their gradients get different
    // numbers.
    if (!shape.stroke.dashOutline.segments.empty()) {
        AppendSvgShape(out, WithoutStroke(shape), gradients);
        return AppendSvgShape(out, DashesAsShape(shape), gradients);
    }
    const PixelPaint &fill = shape.fill;
    const bool gradient = fill.kind == PaintKind::Linear || fill.kind == PaintKind::Radial;
    // Counted up before use: from 0 the first id is gradient1, and the url below reads the same,
    // unchanged counter.
    if (gradient) AppendGradient(out, fill, ++gradients);
    out += "<path d=\"";
    for (const Segment &s : shape.outline.segments) {
        switch (s.kind) {
        case SegmentKind::Move: out += 'M', AppendPoint(out, s.p[0]); break;
        case SegmentKind::Line: out += 'L', AppendPoint(out, s.p[0]); break;
        case SegmentKind::Cubic:
            out += 'C';
            AppendPoint(out, s.p[0]);
            out += ' ';
            AppendPoint(out, s.p[1]);
            out += ' ';
            AppendPoint(out, s.p[2]);
            break;
        case SegmentKind::Close: out += 'Z'; break;
        }
    }
    out += '"';
    if (fill.kind == PaintKind::None) {
        out += " fill=\"none\"";
    } else {
        out += " fill=\"";
        if (gradient)
            out += "url(#gradient" + std::to_string(gradients) + ")";
        else
            AppendHex(out, fill.color);
        // The leading quote closes the fill value opened above, for a colour and a gradient alike.
        out += shape.rule == FillRule::NonZero ? "\" fill-rule=\"nonzero\"" : "\" fill-rule=\"evenodd\"";
    }
    const PixelStroke &stroke = shape.stroke;
    if (!stroke.visible) {
        out += " stroke=\"none\"/>\n";
        return;
    }
    out += " stroke=\"";
    AppendHex(out, stroke.color);
    out += "\" stroke-width=\"";
    // A width of 1 goes out as 1.01, while 0.5 and 2 stay as they are.
    AppendNumber(out, SvgStrokeWidth(stroke.pixels));
    out += '"';
    if (!stroke.dashes.empty()) {
        out += " stroke-dasharray=\"";
        for (size_t i = 0; i < stroke.dashes.size(); ++i) {
            if (i != 0) out += ' ';
            AppendFactor(out, stroke.dashes[i]);
        }
        out += '"';
        // An offset of 0 is SVG's default and is left out.
        if (stroke.dashOffset != 0) {
            out += " stroke-dashoffset=\"";
            AppendFactor(out, stroke.dashOffset);
            out += '"';
        }
    }
    // SVG's defaults: butt caps, mitred joins.
    if (stroke.cap == LineCap::Round) out += " stroke-linecap=\"round\"";
    if (stroke.cap == LineCap::Square) out += " stroke-linecap=\"square\"";
    if (stroke.join == LineJoin::Round) out += " stroke-linejoin=\"round\"";
    if (stroke.join == LineJoin::Bevel) out += " stroke-linejoin=\"bevel\"";
    out += "/>\n";
}

}  // namespace vswpgconv
