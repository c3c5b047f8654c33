// The stroke width an SVG says for a stroke of `pixels` output pixels.
//
// Skia, which draws SVG in Chromium and the browsers built on it, draws every stroke of at most one
// device pixel as a hairline: one pixel across its major axis whatever its slant, so that a
// one-pixel line at 45 degrees carries 1 pixel of ink a row where its area is 1.41 (30 % lighter
// than in librsvg, poppler or our PNG). A width just past one pixel is drawn as the outline it is
// everywhere: 1 % more ink, far below what an eye or a pixel comparison sees.
#pragma once

namespace vswpgconv {

constexpr double kSvgOnePixelStroke = 1.01;

constexpr double SvgStrokeWidth(double pixels) {
    return pixels >= 1 && pixels < kSvgOnePixelStroke ? kSvgOnePixelStroke : pixels;
}

}  // namespace vswpgconv
