// The whole picture kept in memory, as the interpreter passes it on, within limits: for tests and
// tools that look at a picture as a whole. It is the interpreter run to the end into a sink that
// keeps everything; the converter itself keeps nothing of the kind.
#pragma once

#include <cstdint>
#include <string>

#include "convert/model/picture.h"
#include "convert/model/status.h"
#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpgconv {

// Bounds that keep every picture, however hostile, within bounded time and memory.
struct PictureLimits {
    uint64_t maxItems = 1000000;
    uint64_t maxPoints = 4000000;
    uint64_t maxTextBytes = 16u << 20;
    uint64_t maxBitmapPixels = kMaxPixels;  // width x height of a bitmap section
    uint64_t maxReadCalls = kMaxReadCalls;
};

struct ReadResult {
    Status status = Status::Ok;
    int32_t openResult = 0;
    bool truncated = false;  // the file ends before the picture does
    std::string error;  // one line without a newline, for a status other than Ok
};

// The picture of source, opened as fileType.
ReadResult ReadPictureModel(const VwRtns &rtns, vswpghost::FileSource &source, int32_t fileType, Picture &picture,
                            const PictureLimits &limits = {});

}  // namespace vswpgconv
