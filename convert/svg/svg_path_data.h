// The path data of an outline in output pixels, short: each subpath's first point absolute, every
// other point relative to the one before. The steps are taken between the points' positions
// rounded to hundredths, so they add up exactly to where each point is, however long the path;
// on half pixels (the snapped outlines of straight shapes) they are whole or half numbers. A
// minus sign separates two numbers without a space, and a command goes out only where it changes.
#pragma once

#include <string>
#include <vector>

#include "convert/model/picture.h"

namespace vswpgconv {

void AppendPathData(std::string &d, const std::vector<Segment> &segments);

// The same for the points of a polyline, a polygon where closed, without segments built first.
void AppendPolylineData(std::string &d, const std::vector<PathPoint> &points, bool closed);

}  // namespace vswpgconv
