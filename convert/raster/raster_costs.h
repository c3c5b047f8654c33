// What drawing costs on Cairo's image backend: the figures behind the PNG's work estimate
// (ItemWork and ShapeWork), shared by the level-1 items and the shapes.
#pragma once


namespace vswpgconv {

// Costs measured on Cairo's image backend, in nanoseconds: compositing a pixel of a colour or of a
// hatch, a row that an edge crosses (a stroke has two sides), and a pair of edges of one fill that
// may cross (a stroke is drawn in pieces, so only pairs within a piece). Each item also costs a
// fixed amount. Random crossing edges cost what these say; axis-aligned shapes cost less.
constexpr double kPixel = 0.25, kHatchPixel = 1, kEdgeRow = 200, kFillPair = 4, kItem = 2000, kDash = 600;

// A pixel of a gradient, linear and radial (measured on a 2000 x 2000 fill of three stops: about
// 5.5 and 10 ns).
constexpr double kLinearPixel = 6, kRadialPixel = 12;

// A dash of a shape's stroke beyond kDash: round caps, fans of edges that grow with the square
// root of the width (the factor of kRoundCapDash is 1 + sqrt(width) / 4, the width at most a
// hundred times the raster's width and height, beyond which the fans lie outside it); the pixels
// along its two ends, which the scan converter walks (up to the raster's width and height); and a
// dash that lies outside the raster, which Cairo passes over. Measured on a raster of 288 x 192:
// a dash of a stroke 3 pixels wide about 1.8 microseconds, 5 with round caps; 3000 pixels wide 2
// and 14, 30000 wide 2 and 140; a million wide, its ends slanted across the raster, 8; 20 ns
// outside.
constexpr double kRoundCapDash = 3000, kDashEnd = 24, kHiddenDash = 25;

// A segment of an outline that lies wholly outside the raster: clipped away before the scan
// converter sees it, so it neither crosses rows nor meets other edges.
constexpr double kHiddenSegment = 25;

}  // namespace vswpgconv
