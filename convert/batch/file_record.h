// What a batch knows of one input when it is done with it: one line of the report, one entry of
// the summary.
#pragma once

#include <cstdint>
#include <string>

namespace vswpgbatch {

enum class Status { Ok, Partial, Failed, Skipped };

// "ok", "partial", "failed", "skipped": the words of the report.
const char *StatusName(Status status);

struct FileRecord {
    std::string input;
    std::string output;  // where its picture goes (or would have gone); empty when there is none
    Status status = Status::Ok;
    std::string reason;  // why it failed or was skipped, or the warning of a partial picture
    double seconds = 0;
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    int level = 0;  // of the picture (1 or 2); 0 when its header was not read
    bool pagesLeftOut = false;  // a picture of several pages of which only the first was written
};

}  // namespace vswpgbatch
