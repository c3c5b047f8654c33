// One picture converted from a file into a file: the unit of work of `wpgconv convert FILE OUT` and
// of each input of a batch. The output appears under its name only when it is complete; nothing
// else of the user's is ever removed or replaced (convert/batch/output_file.h), and an OUT that
// names the input or any WPG picture is refused before anything is written.
#pragma once

#include <cstdint>
#include <string>

#include "convert/convert.h"
#include "host/file_source.h"

namespace wpgconv {

enum class FileStatus {
    Ok,
    Partial,  // written, with a warning
    Failed,
    Usage,  // the request itself is wrong (OUT names the input or a picture): nothing was written
};

struct FileOutcome {
    FileStatus status = FileStatus::Ok;
    // For Failed and Usage: the reason; for Partial: the warning. One line, no newline.
    std::string message;
    // The path the message is about (the input or the output; "-" for standard output).
    std::string subject;
    uint64_t outputBytes = 0;
    int level = 0;  // of the picture, when its header was read (ConvertResult::level)
    size_t pages = 0;  // of the picture, when it was read (ConvertResult::pages)
    // How the conversion ended (OutputFailed also when OUT could not be opened or put in place).
    vswpgconv::Status converted = vswpgconv::Status::OutputFailed;
};

// Why OUT is refused when it is the input file itself.
std::string SameAsInput(const std::string &inPath);

// Converts inPath ("-": standard input) into outPath ("-": standard output) with options, through
// the filter's entry table. With outDir, outPath lies inside that folder (a batch's DIR), and no
// symbolic link below it is followed.
FileOutcome ConvertFile(const VwRtns &rtns, const std::string &inPath, const std::string &outPath,
                        const vswpgconv::ConvertOptions &options, const std::string &outDir = "");

// The same for a picture already open as source, called inPath in the messages: what ConvertFile
// does once it has found that OUT is not the input itself.
FileOutcome ConvertSource(const VwRtns &rtns, vswpghost::FileSource &source, const std::string &inPath,
                          const std::string &outPath, const vswpgconv::ConvertOptions &options,
                          const std::string &outDir = "");

}  // namespace wpgconv
