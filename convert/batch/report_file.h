// The batch report: JSON Lines, one object per input, in the order of the sorted input list:
//   {"input":..., "output":..., "status":"ok|partial|failed|skipped", "reason":..., "seconds":...,
//    "input_bytes":..., "output_bytes":...}
// It is written into a temporary file beside its name, created before the work starts (so a report
// that cannot be written is known at once), and renamed over the name when complete: a reader never
// sees half a report.
#pragma once

#include <string>
#include <vector>

#include "convert/batch/file_record.h"

namespace vswpgbatch {

// One line of the report, with its newline.
std::string ReportLine(const FileRecord &record);

class ReportFile {
public:
    ReportFile() = default;
    ReportFile(const ReportFile &) = delete;
    ReportFile &operator=(const ReportFile &) = delete;
    // An uncommitted report leaves nothing behind.
    ~ReportFile();

    bool Open(const std::string &path, std::string &error);
    bool Commit(const std::vector<FileRecord> &records, std::string &error);

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace vswpgbatch
