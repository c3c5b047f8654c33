/*
 * Turns records into JSON lines and back, and writes them to the report one at a time. ReportFile
 * is used as Open, Add for each record, then Close; the first write error silences later Adds and
 * comes out of Close. EarlierPartials reads the report of a previous run, so it has to run before
 * Open empties that file.
 */
#include "report_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "host/json_text.h"

namespace vswpgbatch {

const char *StatusName(Status status) {
    switch (status) {
    case Status::Ok: return "ok";
    case Status::Partial: return "partial";
    case Status::Failed: return "failed";
    case Status::Skipped: return "skipped";
    }
    return "failed";
}

// ReadReportLine matches the key order and punctuation literally, up to the reason; change both
// together.
std::string ReportLine(const FileRecord &record) {
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, ",\"level\":%s,\"seconds\":%.3f,\"input_bytes\":%" PRIu64 ",\"output_bytes\":%" PRIu64 "}\n",
                  record.level == 1 ? "1" : record.level == 2 ? "2" : "null", record.seconds, record.inputBytes,
                  record.outputBytes);
    // A name that is not UTF-8 also goes in hex ("input_hex", "output_hex"): see host/json_text.h.
    return "{" + vswpghost::JsonName("input", "input_hex", record.input) + "," +
           vswpghost::JsonName("output", "output_hex", record.output) + ",\"status\":\"" + StatusName(record.status) +
           "\",\"reason\":" + vswpghost::JsonString(record.reason) + numbers;
}

// Walks the line with at and stops after the reason: level, seconds and sizes are neither checked
// nor stored. On false, record may already hold newly read fields.
bool ReadReportLine(std::string_view line, FileRecord &record) {
    size_t at = 0;
    const auto expect = [&](std::string_view text) {
        if (line.compare(at, text.size(), text) != 0) return false;
        at += text.size();
        return true;
    };
    std::string status;
    if (!expect("{") || !vswpghost::ReadJsonName(line, at, "input", "input_hex", record.input) || !expect(",") ||
        !vswpghost::ReadJsonName(line, at, "output", "output_hex", record.output) || !expect(",\"status\":") ||
        !vswpghost::ReadJsonString(line, at, status) || !expect(",\"reason\":") ||
        !vswpghost::ReadJsonString(line, at, record.reason))
        return false;
    for (const Status s : {Status::Ok, Status::Partial, Status::Failed, Status::Skipped})
        if (status == StatusName(s)) {
            record.status = s;
            return true;
        }
    return false;
}

bool ReportFile::Open(const std::string &path, std::string &error) {
    std::string reason;
    if (file_.Open(path, reason, OutputFile::Mode::Journal)) return true;
    error = "cannot write the report " + path + ": " + reason;
    return false;
}

void ReportFile::Add(const FileRecord &record) {
    if (!error_.empty() || file_.fd() < 0) return;
    const std::string line = ReportLine(record);
    // A write may take only part of the line, so the rest goes in further rounds; a write of 0
    // bytes is reported as a full disk.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(file_.fd(), line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = std::string("cannot write the report: ") + std::strerror(n < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<size_t>(n);
    }
}

bool ReportFile::Close(std::string &error) {
    std::string reason;
    // Commit is called even after a failed Add, but the error of that Add is the one kept.
    if (!file_.Commit(reason) && error_.empty()) error_ = "cannot write the report: " + reason;
    error = error_;
    return error_.empty();
}

std::map<std::string, FileRecord> EarlierPartials(const std::string &path) {
    std::map<std::string, FileRecord> partials;
    struct stat st;
    // Opening a FIFO or a device could block or consume its data, hence only a regular file is
    // read.
    if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return partials;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        FileRecord record;
        // The text search is a cheap filter that spares other lines the parsing; the parsed status
        // decides. A later line for the same input replaces the earlier one.
        if (line.find("\"status\":\"partial\"") != std::string::npos && ReadReportLine(line, record) &&
            record.status == Status::Partial)
            partials[record.input] = std::move(record);
    }
    return partials;
}

}  // namespace vswpgbatch
