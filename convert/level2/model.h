// The converter's picture model as the level-2 reader sees it: the sink it feeds, the shapes and
// bitmaps it hands over, and the result words it shares with the level-1 interpreter.
#pragma once

#include "convert/model/interpreter.h"
#include "convert/model/picture.h"
#include "convert/model/shape.h"
#include "host/file_source.h"

namespace vswpgconv {

using vswpghost::FileSource;

}  // namespace vswpgconv
