// Which reader a file goes to: byte 10 of a WPG file's header is the major version of its format,
// 1 for the records the filter reads and 2 for the level-2 records of later clip art (byte 9, the
// file type, is the same 0x16 at both levels, so it cannot tell them apart).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/file_source.h"

namespace vswpgconv {

// The bytes of the header that decide the level.
constexpr size_t kLevelHeadBytes = 16;

// The level the header gives: byte 10; kNoHeader when the bytes do not begin with the WPG signature
// or stop before byte 10 (such files go to the filter, which reads raw record data too, and
// refuses what is not a picture in its own words).
constexpr int kNoHeader = -1;
int PictureLevel(const uint8_t *head, size_t n);

// The level of the file of source (its first bytes read once; kNoHeader when it cannot be read).
int PictureLevel(vswpghost::FileSource &source);

// The one-line refusal of a level neither reader reads, else empty.
std::string UnknownLevel(int level);

}  // namespace vswpgconv
