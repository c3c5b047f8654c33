// The entry point of the drawing (convert/pixels/drawing.h): in a program that links it, and the one
// name the drawing library exports.
#pragma once

#include "convert/pixels/drawing.h"

extern "C" const vswpgconv::DrawingTable *VswpgDrawingTable();

// The name the loader looks up.
inline constexpr const char *kDrawingTableName = "VswpgDrawingTable";
