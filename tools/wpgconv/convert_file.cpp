#include "convert_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/disk_file.h"

namespace wpgconv {

FileOutcome ConvertFile(const VwRtns &rtns, const std::string &inPath, const std::string &outPath,
                        const vswpgconv::ConvertOptions &options) {
    const bool toStdout = outPath == "-";
    // The picture goes into a temporary file beside OUT, which replaces OUT only when complete.
    int fd = STDOUT_FILENO;
    std::string temporary;
    if (!toStdout) {
        const size_t slash = outPath.rfind('/');
        temporary = (slash == std::string::npos ? std::string() : outPath.substr(0, slash + 1)) + ".wpgconv-XXXXXX";
        fd = ::mkstemp(temporary.data());
        if (fd < 0)
            return {FileStatus::Failed, std::string("cannot create the file: ") + std::strerror(errno), outPath, 0};
        ::fchmod(fd, 0644);
    }
    vswpghost::DiskSource source(inPath);
    vswpgconv::ConvertResult result;
    {
        vswpgconv::FdSink sink(fd);
        result = vswpgconv::Convert(rtns, source, options, sink);
    }
    if (!toStdout) {
        if (::close(fd) != 0 && result.written()) {
            result.status = vswpgconv::ConvertStatus::OutputFailed;
            result.message = std::strerror(errno);
            result.aboutOutput = true;
        }
        if (result.written() && ::rename(temporary.c_str(), outPath.c_str()) != 0) {
            result.status = vswpgconv::ConvertStatus::OutputFailed;
            result.message = std::strerror(errno);
            result.aboutOutput = true;
        }
        if (!result.written()) ::unlink(temporary.c_str());
    }
    FileOutcome outcome;
    outcome.outputBytes = result.outputBytes;
    outcome.message = result.message;
    outcome.subject = result.aboutOutput ? outPath : inPath;
    outcome.status = result.status == vswpgconv::ConvertStatus::Ok        ? FileStatus::Ok
                     : result.status == vswpgconv::ConvertStatus::Partial ? FileStatus::Partial
                                                                          : FileStatus::Failed;
    return outcome;
}

}  // namespace wpgconv
