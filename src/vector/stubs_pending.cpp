// Placeholder handlers until the record families land; each draws nothing.
#include "vector/vector_loop.h"

namespace vswpg {
void HandleFillAttributes(VectorCall &) {}
void HandleLineAttributes(VectorCall &) {}
void HandleExtendedAttributes(VectorCall &) {}
void HandleLine(VectorCall &) {}
void HandlePolyline(VectorCall &) {}
void HandleRectangle(VectorCall &) {}
void HandlePolygon(VectorCall &) {}
void HandleEllipse(VectorCall &) {}
void HandleCurvedPolyline(VectorCall &) {}
void HandlePointList(VectorCall &) {}
void HandleText(VectorCall &) {}
void HandleTextAttributes(VectorCall &) {}
void HandleWpText(VectorCall &) {}
}  // namespace vswpg
