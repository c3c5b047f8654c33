// Reading back the image data that ImageDeflater made: its rows, unfiltered, in order. The PNG
// writer needs this when a picture turns out to need another form than the one its rows were
// compressed in (lines missing from a picture with no spare index or colour for transparency).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "convert/sink/spool.h"

namespace vswpgconv {

// Calls fn with each of `rows` rows of rowBytes bytes. False with error set when the data is
// short or broken or fn returns false (error then empty).
bool ForEachImageRow(Spool &data, size_t rowBytes, size_t bytesPerPixel, uint64_t rows,
                     const std::function<bool(const uint8_t *row)> &fn, std::string &error);

}  // namespace vswpgconv
