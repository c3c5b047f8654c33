#include "convert_file.h"

#include <unistd.h>

#include "input_file.h"
#include "output_file.h"

namespace wpgconv {

FileOutcome ConvertFile(const VwRtns &rtns, const std::string &inPath, const std::string &outPath,
                        const vswpgconv::ConvertOptions &options) {
    FileOutcome outcome;
    auto fail = [&](FileStatus status, const std::string &subject, std::string message) {
        outcome.status = status;
        outcome.subject = subject;
        outcome.message = std::move(message);
        return outcome;
    };
    InputFile input;
    std::string reason;
    if (!input.Open(inPath, reason)) return fail(FileStatus::Failed, inPath, reason);
    if (outPath == "-" ? input.IsSameAs(STDOUT_FILENO) : input.IsSameAs(outPath))
        return fail(FileStatus::Usage, outPath, "is the input file itself: the picture would be overwritten");

    OutputFile output;
    if (!output.Open(outPath, reason)) return fail(FileStatus::Failed, outPath, reason);
    vswpgconv::ConvertResult result;
    {
        vswpgconv::FdSink sink(output.fd());
        result = vswpgconv::Convert(rtns, input.source(), options, sink);
    }
    outcome.outputBytes = result.outputBytes;
    outcome.pages = result.pages;
    if (!result.written()) {
        output.Discard();
        if (result.status == vswpgconv::Status::OutputFailed)
            return fail(FileStatus::Failed, outPath, "cannot write the file: " + result.message);
        return fail(FileStatus::Failed, vswpgconv::AboutOutput(result.status) ? outPath : inPath, result.message);
    }
    if (!output.Commit(reason)) return fail(FileStatus::Failed, outPath, "cannot write the file: " + reason);
    outcome.status = result.status == vswpgconv::Status::Partial ? FileStatus::Partial : FileStatus::Ok;
    outcome.subject = inPath;
    outcome.message = result.message;
    return outcome;
}

}  // namespace wpgconv
