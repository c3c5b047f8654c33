// A program that draws nothing: a build without Cairo, the browser's page.
#include "convert/pixels/drawing.h"

namespace vswpgconv {

const DrawingTable *Drawing() { return nullptr; }

std::string DrawingMissing() { return "this build has no Cairo"; }

void ReleaseDrawingCaches() {}

}  // namespace vswpgconv
