#include "report_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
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

std::string ReportLine(const FileRecord &record) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, ",\"seconds\":%.3f,\"input_bytes\":%" PRIu64 ",\"output_bytes\":%" PRIu64 "}\n",
                  record.seconds, record.inputBytes, record.outputBytes);
    // A name that is not UTF-8 also goes in hex ("input_hex", "output_hex"): see host/json_text.h.
    return "{" + vswpghost::JsonName("input", "input_hex", record.input) + "," +
           vswpghost::JsonName("output", "output_hex", record.output) + ",\"status\":\"" + StatusName(record.status) +
           "\",\"reason\":" + vswpghost::JsonString(record.reason) + numbers;
}

ReportFile::~ReportFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

bool ReportFile::Open(const std::string &path, std::string &error) {
    path_ = path;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    temporary_ = folder + "." + name + ".wpgconv-XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = std::string("cannot create the report: ") + std::strerror(errno);
        return false;
    }
    // The permissions a file made by the user's own tools would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

bool ReportFile::Commit(const std::vector<FileRecord> &records, std::string &error) {
    std::string buffer;
    bool ok = true;
    const auto flush = [&] {
        for (size_t done = 0; ok && done < buffer.size();) {
            const ssize_t n = ::write(fd_, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
        buffer.clear();
    };
    for (const FileRecord &record : records) {
        buffer += ReportLine(record);
        if (buffer.size() >= 1 << 16) flush();
    }
    flush();
    if (ok && ::fsync(fd_) != 0) ok = false;
    if (!ok) {
        error = std::string("cannot write the report: ") + std::strerror(errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = std::string("cannot write the report: ") + std::strerror(errno);
        ::unlink(temporary_.c_str());
        return false;
    }
    return true;
}

}  // namespace vswpgbatch
