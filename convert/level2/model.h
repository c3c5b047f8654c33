// The converter's picture model as the level-2 reader sees it: the sink it feeds, the shapes and
// bitmaps it hands over, and the result words it shares with the level-1 interpreter. The names are
// brought in here once, so that the rest of the reader names them plainly.
#pragma once

#include "convert/interpreter.h"
#include "convert/picture.h"
#include "convert/shape.h"
#include "host/file_source.h"

namespace vswpgconv {

using vswpghost::Affine;
using vswpghost::Attributes;
using vswpghost::BitmapPicture;
using vswpghost::FileSource;
using vswpghost::FillRule;
using vswpghost::GradientStop;
using vswpghost::Item;
using vswpghost::ItemKind;
using vswpghost::LineJoin;
using vswpghost::Outline;
using vswpghost::Paint;
using vswpghost::PaintKind;
using vswpghost::PathPoint;
using vswpghost::Picture;
using vswpghost::PictureKind;
using vswpghost::PictureSink;
using vswpghost::PlacedBitmap;
using vswpghost::ReadStatus;
using vswpghost::Rgb;
using vswpghost::Segment;
using vswpghost::SegmentKind;
using vswpghost::Shape;
using vswpghost::Stroke;
using vswpghost::VectorPicture;

}  // namespace vswpgconv
