// Codes and payload layouts of the vector attributes and objects. The public header holds them,
// pinned by static_assert, so that hosts and the filter share one definition.
#pragma once

#include "vswpg/vector_codes.h"

namespace vswpg {

// The VATTR_MODE values.
constexpr uint16_t kModeText = 1;  // start of every read call; text attributes
constexpr uint16_t kModeFill = 2;  // line and fill attributes

constexpr uint32_t kPointBatch = VW_POINT_BATCH;
constexpr uint32_t kTextChars = VW_TEXT_CHARS;

}  // namespace vswpg
