// The stroke and fill of an object, resolved from the drawing state (see the table in level2.h):
// widths and dashes in frame units, gradients in the object's own space with the map from there
// into the frame.
#pragma once

#include "convert/level2/drawing_state.h"
#include "convert/level2/model.h"
#include "convert/level2/outlines.h"

namespace vswpgconv::level2 {

// unitScale: frame units per picture unit; dashScale: frame units per 1200th of an inch.
Stroke MakeStroke(const PenState &pen, double unitScale, double dashScale);

// The fill of an object whose outline spans ownBox in its own space, which toFrame maps into the
// frame.
Paint MakeFill(const BrushState &brush, const Box &ownBox, const Affine &toFrame);

}  // namespace vswpgconv::level2
