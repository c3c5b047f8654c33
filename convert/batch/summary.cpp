#include "summary.h"

#include <cstdio>

namespace vswpgbatch {

std::string SummaryLine(const std::vector<FileRecord> &records, double seconds) {
    size_t counts[4] = {};
    for (const FileRecord &record : records) ++counts[static_cast<int>(record.status)];
    char line[160];
    std::snprintf(line, sizeof line, "%zu converted, %zu partial, %zu failed, %zu skipped in %.1f s",
                  counts[static_cast<int>(Status::Ok)], counts[static_cast<int>(Status::Partial)],
                  counts[static_cast<int>(Status::Failed)], counts[static_cast<int>(Status::Skipped)], seconds);
    return line;
}

std::vector<std::string> FailureLines(const std::vector<FileRecord> &records, size_t shown) {
    std::vector<std::string> lines;
    size_t failed = 0;
    for (const FileRecord &record : records) {
        if (record.status != Status::Failed) continue;
        if (failed++ < shown) lines.push_back(record.input + ": " + record.reason);
    }
    if (failed > shown)
        lines.push_back("and " + std::to_string(failed - shown) + " more failed file" + (failed - shown == 1 ? "" : "s") +
                        " (--report FILE lists every file with its reason)");
    return lines;
}

}  // namespace vswpgbatch
