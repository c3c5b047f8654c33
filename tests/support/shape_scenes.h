// Pictures of shapes (convert/shape.h) and of bitmaps placed on a parallelogram, as a level-2
// picture's reader hands them to a writer: drawn straight into a writer's sink (Begin with a vector
// frame, Shape and Bitmap items on page 1, End). The writers' tests look at single pixels of
// them; the render-level tests draw our SVG and PDF of each in other renderers and compare them
// with our PNG.
//
// Each scene keeps its shapes apart on a frame of 3 x 2 inches (288 x 192 pixels at 96 an inch),
// so that the share of differing pixels measures how a renderer draws one kind of thing.
#pragma once

#include <string_view>
#include <vector>

#include "convert/model/interpreter.h"
#include "convert/model/shape.h"

namespace wpgtest {

// Builds outlines in picture units (1200 an inch, y up).
class PathBuilder {
public:
    PathBuilder &move(double x, double y);
    PathBuilder &line(double x, double y);
    PathBuilder &cubic(double x1, double y1, double x2, double y2, double x, double y);
    PathBuilder &close();
    // A closed box, its corners in turn counter-clockwise (or clockwise) on the page.
    PathBuilder &box(double x0, double y0, double x1, double y1, bool clockwise = false);
    // A closed circle of four cubic arcs, counter-clockwise.
    PathBuilder &circle(double cx, double cy, double r);
    vswpgconv::Outline outline() const { return outline_; }

private:
    vswpgconv::Outline outline_;
};

vswpgconv::Stroke SolidStroke(vswpgconv::Rgb color, double width, vswpgconv::LineCap cap = vswpgconv::LineCap::Butt,
                              vswpgconv::LineJoin join = vswpgconv::LineJoin::Miter);
vswpgconv::Paint SolidPaint(vswpgconv::Rgb color);

// An affine map: a turn by degrees counter-clockwise about (cx, cy) after scaling by sx, sy about it.
vswpgconv::Affine TurnAndScale(double cx, double cy, double degrees, double sx, double sy);

// A bitmap of width x height 24-bit pixels, each colour a block of the picture: column x, row y
// (0 the first stored row) has colour(x, y); rows beyond `arrived` never came.
std::shared_ptr<const vswpgconv::BitmapPicture> BlockBitmap(uint16_t width, uint16_t height,
                                                            vswpgconv::Rgb (*colour)(int x, int y),
                                                            uint32_t arrived = 0xFFFFFFFF);

// A bitmap placed with its first stored row from topLeft to topRight and its first column from
// topLeft to bottomLeft, in picture units.
vswpgconv::PlacedBitmap SkewedBitmap(std::shared_ptr<const vswpgconv::BitmapPicture> bitmap,
                                     vswpgconv::PathPoint topLeft, vswpgconv::PathPoint topRight,
                                     vswpgconv::PathPoint bottomLeft);

struct SceneItem {
    bool isBitmap = false;
    vswpgconv::Shape shape;
    vswpgconv::PlacedBitmap bitmap;
};

struct Scene {
    const char *name;
    std::vector<SceneItem> items;
};

// The frame every scene is drawn in: 3600 x 2400 units, white.
vswpgconv::Picture SceneFrame();

const std::vector<Scene> &Scenes();
const Scene *FindScene(std::string_view name);

// Begin, every item on page 1, End: false as soon as the sink says so.
bool DrawScene(const Scene &scene, vswpgconv::PictureSink &sink);

}  // namespace wpgtest
