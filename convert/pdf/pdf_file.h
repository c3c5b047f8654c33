// What the converter's two PDF writers (the vector pages, the bitmap picture) share: the end of the
// file, the cross-reference table of the objects' offsets and the trailer. Their numbers are those
// of convert/pixels/number_text.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vswpgconv {

// The table and trailer of a file whose object n starts at byte offsets[n] (objects 1 to
// offsets.size() - 1; offsets[0] stands for the free object 0), whose catalogue is object root,
// and whose table starts at byte xref.
std::string PdfFileEnd(const std::vector<uint64_t> &offsets, uint32_t root, uint64_t xref);

}  // namespace vswpgconv
