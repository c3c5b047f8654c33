#include "host/data_end.h"

#include "host/trace_recorder.h"
#include "vswpg/vswpg.h"

namespace vswpghost {

SourceFacts Examine(FileSource &source) {
    SourceFacts facts;
    BlockFile *file = source.Open();
    if (file == nullptr) return facts;
    uint8_t head[4] = {};
    uint32_t got = 0;
    if (file->read(file, head, sizeof head, &got) == 0) facts.wpgHeader = DetectFileType(head, got) == VW_TYPE_WPG;
    uint32_t end = 0;
    if (file->seek(file, 2, 0) == 0 && file->tell(file, &end) == 0) facts.size = end;
    source.Release(file);
    return facts;
}

std::string NotAPicture(const SourceFacts &facts) {
    // The signature, the data offset, two type bytes, the version and the protection word.
    constexpr uint64_t kHeaderBytes = 16;
    if (facts.size < kHeaderBytes) return "too short to be a WPG picture (" + std::to_string(facts.size) +
                                          (facts.size == 1 ? " byte)" : " bytes)");
    if (!facts.wpgHeader) return "not a WPG picture";
    return {};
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
