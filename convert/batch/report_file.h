// The batch report: JSON Lines, one object per input:
//   {"input":..., "output":..., "status":"ok|partial|failed|skipped", "reason":..., "seconds":...,
//    "input_bytes":..., "output_bytes":...}
// with "input_hex" after "input" and "output_hex" after "output" for a name that is not UTF-8
// (host/json_text.h). A line is written as soon as its input is done, whole and in one write, into
// the file itself (convert/batch/output_file.h, the journal mode): whatever ends the batch, even
// SIGKILL, the report holds a line for every file finished until then. The inputs known at the
// start (those that failed to be listed, those up to date) come first, then the others in the
// order they finish.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "convert/batch/file_record.h"
#include "convert/batch/output_file.h"

namespace vswpgbatch {

// One line of the report, with its newline.
std::string ReportLine(const FileRecord &record);

// The input, output, status and reason of a line of the report; false for a line that is not one.
bool ReadReportLine(std::string_view line, FileRecord &record);

class ReportFile {
public:
    // Empties the file at path (or opens it for writing in place), ready for the lines.
    bool Open(const std::string &path, std::string &error);
    // Writes the line of record. A failure is kept for Close; the batch goes on.
    void Add(const FileRecord &record);
    // False with the first failure in error.
    bool Close(std::string &error);

private:
    OutputFile file_;
    std::string error_;
};

// The pictures that the report at path (a regular file, read before it is written anew) says were
// written in part, by input: a run with --update that finds their outputs up to date keeps them
// partial, with the warning they had. Empty when there is no such report.
std::map<std::string, FileRecord> EarlierPartials(const std::string &path);

}  // namespace vswpgbatch
