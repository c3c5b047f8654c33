#include "host/data_end.h"

#include "vswpg/vswpg.h"

namespace vswpghost {

bool SourceSize(FileSource &source, uint64_t &size) {
    BlockFile *file = source.Open();
    if (file == nullptr) return false;
    uint32_t end = 0;
    const bool known = file->seek(file, 2, 0) == 0 && file->tell(file, &end) == 0;
    source.Release(file);
    if (known) size = end;
    return known;
}

Piece DataEnd::After(Stream &stream, int32_t read, int32_t lastBreak) {
    const uint64_t position = stream.Save().savedPosition;
    if (bitmap_) {
        if (position > size_) return Piece::Beyond;
        return lastBreak == SO_BREAK_END ? Piece::End : Piece::Kept;
    }
    if (read == -1) {
        // The type byte 255 that ends the data is itself read from one byte past the end.
        if (size_ != UINT64_MAX && position > size_ + 1) return Piece::Beyond;
        return sawEnd_ && !drewSinceEnd_ ? Piece::End : Piece::Cut;
    }
    if (position > size_) return Piece::Beyond;
    if (lastBreak == SO_BREAK_END) {
        sawEnd_ = true;
        drewSinceEnd_ = false;
    } else {
        drewSinceEnd_ = true;
    }
    return Piece::Kept;
}

}  // namespace vswpghost
