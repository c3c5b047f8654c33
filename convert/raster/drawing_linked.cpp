// The drawing of a program that links it in (the tests, the fuzzers, the benchmarks).
#include "convert/raster/drawing_table.h"

namespace vswpgconv {

const DrawingTable *Drawing() { return VswpgDrawingTable(); }

std::string DrawingMissing() { return {}; }

void ReleaseDrawingCaches() { VswpgDrawingTable()->releaseCaches(); }

}  // namespace vswpgconv
