#include "convert/level2/picture_level.h"

#include <cstring>

namespace vswpgconv {

namespace {
constexpr uint8_t kSignature[4] = {0xFF, 'W', 'P', 'C'};
constexpr size_t kMajorVersionAt = 10;
}  // namespace

int PictureLevel(const uint8_t *head, size_t n) {
    if (n <= kMajorVersionAt || std::memcmp(head, kSignature, sizeof kSignature) != 0) return kNoHeader;
    return head[kMajorVersionAt];
}

int PictureLevel(vswpghost::FileSource &source) {
    BlockFile *file = source.Open();
    if (file == nullptr) return kNoHeader;
    uint8_t head[kLevelHeadBytes] = {};
    uint32_t got = 0;
    if (file->read(file, head, sizeof head, &got) != 0) got = 0;
    source.Release(file);
    return PictureLevel(head, got);
}

std::string UnknownLevel(int level) {
    if (level == kNoHeader || level == 1 || level == 2) return {};
    return "it is a WPG file of level " + std::to_string(level) +
           ", which is not read (pictures of levels 1 and 2 are)";
}

}  // namespace vswpgconv
