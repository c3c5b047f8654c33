// What the page shows of a picture beside its drawing: its facts, in the words of
// `wpgconv info --json`, and how many pages it has to choose from.
#pragma once

#include <cstddef>
#include <string>

#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpgweb {

// The JSON object `wpgconv info --json NAME` prints for the picture of source (one line ending in
// a newline), opened with the file type its first bytes announce. False with info's reason
// (without the "wpgconv: NAME: " before it) in error.
bool PictureFacts(const VwRtns &rtns, vswpghost::FileSource &source, const std::string &name,
                  std::string &json, std::string &error);

// The pages `wpgconv convert --page` chooses among: 1 for a bitmap, and 1 when the picture cannot
// be converted at all.
size_t PageCount(const VwRtns &rtns, vswpghost::FileSource &source);

}  // namespace vswpgweb
