// The facts of a level-2 picture, as `wpgconv info` shows them: the level, the size in units and
// inches, the units and precision, the objects of each kind, the bitmaps with their sizes and
// depths, the text, the one page, and the records passed over and why. They are gathered by the
// reader's own read loop, listened to while it reads into a sink that keeps nothing.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/level2/level2.h"

namespace vswpgconv {

struct Level2PassedOver {
    uint64_t records = 0;
    std::bitset<256> types;       // the record types among them
    std::vector<std::string> names;  // EmbeddedData and UnknownFormat: what they were, each once
};

struct Level2Facts {
    Level2Start start;
    bool started = false;  // the start record was read
    uint64_t records = 0;
    std::array<uint64_t, kLevel2ObjectCount> objects{};
    uint64_t bitmapCount = 0;
    std::vector<Level2Bitmap> bitmaps;  // the first kMaxListedBitmaps
    uint64_t textCount = 0;
    std::vector<std::string> texts;     // UTF-8, the first kMaxListedTexts, each cut to kMaxTextChars
    std::array<Level2PassedOver, kPassReasonCount> passed{};
    size_t pages = 1;
    std::string truncated;  // the warning, when the file ends before the picture does
};

constexpr size_t kMaxListedBitmaps = 64;
constexpr size_t kMaxListedTexts = 64;
constexpr size_t kMaxTextChars = 200;

// Reads the picture of source and gathers its facts; the result says how reading ended (the facts
// are whole only when it ended well). Bitmaps are not decoded.
Level2Result GatherLevel2Facts(FileSource &source, Level2Facts &facts, Level2Options options = {});

// The facts as lines of text, and as one JSON object on one line; path is the file's name as given.
std::string Level2FactsText(const std::string &path, const Level2Facts &facts);
std::string Level2FactsJson(const std::string &path, const Level2Facts &facts);

// The words for why records were passed over, as the facts print them.
const char *PassReasonWords(PassReason why);

}  // namespace vswpgconv
