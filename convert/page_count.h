// The page count `wpgconv info` and the browser page show for a level-1 picture, counted as the
// converter counts it (pages that hold an item, each closed by an end record; a bitmap has one),
// so that the number info gives is the one --page takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

// The pages of the picture in source; nullopt when it cannot be read to its end.
std::optional<size_t> CountPages(const VwRtns &rtns, vswpghost::FileSource &source, int32_t type);

// A description (FactsText's lines or FactsJson's one object) with the page count added.
std::string WithPages(const std::string &described, size_t pages, bool json);

}  // namespace vswpgconv
