#include "summary.h"

#include <cstdio>

namespace vswpgbatch {

std::string SummaryLine(const std::vector<FileRecord> &records, double seconds) {
    size_t counts[4] = {};
    size_t leftOut = 0;
    for (const FileRecord &record : records) {
        ++counts[static_cast<int>(record.status)];
        // A skipped file was not converted this time: what an earlier run left out is not counted.
        if (record.pagesLeftOut && (record.status == Status::Ok || record.status == Status::Partial)) ++leftOut;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%zu converted, %zu partial, %zu failed, %zu skipped in %.1f s",
                  counts[static_cast<int>(Status::Ok)], counts[static_cast<int>(Status::Partial)],
                  counts[static_cast<int>(Status::Failed)], counts[static_cast<int>(Status::Skipped)], seconds);
    // Which pages a file left out is in its line of the report.
    if (leftOut == 0) return line;
    return line + (", " + std::to_string(leftOut) + " with later pages left out (see --report)");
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
