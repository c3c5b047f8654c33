// What the batch says at its end: one line of counts and time, then the failed files with their
// reasons, the first few only (the report holds them all).
#pragma once

#include <string>
#include <vector>

#include "convert/batch/file_record.h"

namespace vswpgbatch {

// "398 converted, 2 partial, 52 failed, 48 skipped in 3.1 s", then ", 3 with later pages left out
// (see --report)" when pictures of several pages gave their first page only.
std::string SummaryLine(const std::vector<FileRecord> &records, double seconds);

// "INPUT: REASON" for the first `shown` failed files, then "and N more failed files" when there are
// more.
std::vector<std::string> FailureLines(const std::vector<FileRecord> &records, size_t shown = 20);

}  // namespace vswpgbatch
