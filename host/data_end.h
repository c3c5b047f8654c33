// Whether the pieces of a picture came from the file or from beyond its end.
//
// Past the end of its data the filter's reader yields 255 for every byte, as it must, so a bitmap
// whose data is cut short still delivers every line and a vector record cut short still draws,
// from invented bytes. The reader's position tells them apart: a host that answers 1 to every
// break gets one scan line or one object per read call, and the position VwStreamTell saves after
// that call lies beyond the file's size exactly when the piece was read (at least in part) from
// beyond the end. A vector picture also counts as cut short when its data ends before an end
// record closes what was drawn; after an end record the end of the data is the normal end, and
// the reader then stands one byte past the file's end (the type byte 255 it read there).
#pragma once

#include <cstdint>
#include <string>

#include "host/file_source.h"
#include "host/stream.h"

namespace vswpghost {

// What a host learns of a file before the filter reads it, from a file object of its own.
struct SourceFacts {
    uint64_t size = UINT64_MAX;  // seek to the end, tell; UINT64_MAX when the source cannot tell
    bool wpgHeader = false;      // it starts with the WPG signature FF 57 50 43
};
SourceFacts Examine(FileSource &source);

// Plain words for a file in which the filter finds no picture (or whose protection word it reads
// from beyond the end): "too short to be a WPG picture" below the 16 bytes of the header, "not a
// WPG picture" without the header's signature; empty when the filter's own reason should stand.
std::string NotAPicture(const SourceFacts &facts);

enum class Piece {
    Kept,    // the piece came from the file; read on
    Beyond,  // the piece came from beyond the end: leave it out; the picture is cut short there
    End,     // the picture ended where it should
    Cut,     // the data ended before an end record closed what was drawn
};

class DataEnd {
public:
    // fileSize: UINT64_MAX when unknown (nothing is then beyond the end).
    DataEnd(uint64_t fileSize, bool bitmap) : size_(fileSize), bitmap_(bitmap) {}

    // After a read call that answered 1 to every break: read is what VwStreamRead returned,
    // lastBreak the code of the last break of that call.
    Piece After(Stream &stream, int32_t read, int32_t lastBreak);

private:
    uint64_t size_;
    bool bitmap_;
    bool sawEnd_ = false;       // an end record has been read
    bool drewSinceEnd_ = false;  // an object came after the last end record
};

}  // namespace vswpghost
