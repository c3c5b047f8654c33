/*
 * Converts one picture into one output and reports how it went as a FileOutcome; nothing is
 * printed here. ConvertFile opens the input and refuses an output that is the same file, then
 * passes the open source to ConvertSource. That refuses outputs that name a picture, opens the
 * output, runs the conversion into its descriptor, and then commits or discards it. The refusals
 * have to stay ahead of opening the output, so that a wrong request touches nothing.
 */
#include "convert_file.h"

#include <unistd.h>

#include "convert/batch/output_file.h"
#include "input_file.h"

namespace wpgconv {

namespace {

// Why OUT is refused when it names a WPG picture (or looks like one): the words of what was
// probably meant, for one picture and for a batch.
std::string PictureAtOut(const std::string &inPath, const std::string &outPath, const std::string &outDir,
                         vswpgconv::Format format) {
    const std::string extension = vswpgconv::FormatName(format);
    std::string kind = extension;
    // Shifting by the distance from 'a' to 'A' is right only for the letters a to z ('p' becomes
    // 'P'); a digit or a capital in a format name would turn into another character.
    for (char &c : kind) c = static_cast<char>(c - 'a' + 'A');
    if (!outDir.empty())
        return "is a WPG picture, which a batch does not write over: move it, or give another -o";
    // The content is asked about before the name, so a picture already at OUT gets the message
    // about replacing it. What gets past this test is refused for its extension.
    if (vswpgbatch::HoldsWpgPicture(outPath))
        return "is a WPG picture, which the " + kind + " of " + inPath +
               " would replace: nothing was written (to convert several pictures, give a folder: "
               "wpgconv convert -o DIR FILE...)";
    return "ends in .wpg, the extension of the pictures themselves: nothing was written (end OUT in ." + extension +
           ", or, to convert several pictures, give a folder: wpgconv convert -o DIR FILE...)";
}

}  // namespace

std::string SameAsInput(const std::string &inPath) {
    return inPath == "-" ? "is the input file itself (standard input comes from it): the picture would be overwritten"
                         : "is the input file itself: the picture would be overwritten";
}

FileOutcome ConvertFile(const VwRtns &rtns, const std::string &inPath, const std::string &outPath,
                        const vswpgconv::ConvertOptions &options, const std::string &outDir) {
    InputFile input;
    std::string reason;
    FileOutcome outcome;
    outcome.status = FileStatus::Failed;
    outcome.subject = inPath;
    if (!input.Open(inPath, reason)) {
        outcome.converted = vswpgconv::Status::Unreadable;
        outcome.message = reason;
        return outcome;
    }
    // Standard output has no path to compare, so its descriptor is compared instead, which covers
    // output redirected onto the input file.
    if (outPath == "-" ? input.IsSameAs(STDOUT_FILENO) : input.IsSameAs(outPath)) {
        outcome.status = FileStatus::Usage;
        outcome.subject = outPath;
        outcome.message = SameAsInput(inPath);
        return outcome;
    }
    return ConvertSource(rtns, input.source(), inPath, outPath, options, outDir);
}

FileOutcome ConvertSource(const VwRtns &rtns, vswpghost::FileSource &source, const std::string &inPath,
                          const std::string &outPath, const vswpgconv::ConvertOptions &options,
                          const std::string &outDir) {
    FileOutcome outcome;
    // Changes the shared outcome and returns a copy, so fields filled in before a failure, such as
    // level and pages, go out with it.
    auto fail = [&](FileStatus status, const std::string &subject, std::string message) {
        outcome.status = status;
        outcome.subject = subject;
        outcome.message = std::move(message);
        return outcome;
    };
    std::string reason;
    if (outPath != "-" && vswpgbatch::NamesWpgPicture(outPath))
        return fail(FileStatus::Usage, outPath, PictureAtOut(inPath, outPath, outDir, options.format));

    vswpgbatch::OutputFile output;
    // The closing slash makes the prefix test respect folder names: with outDir "out" the prefix
    // is "out/", so "output/a.svg" does not match, while "out/a.svg" leaves "a.svg" for
    // OpenInside.
    const std::string prefix = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
    // When the prefix does not match, OpenInside is not called and reason stays empty, which is
    // what selects the "is not inside" text.
    if (outDir.empty() ? !output.Open(outPath, reason)
                       : outPath.rfind(prefix, 0) != 0 || !output.OpenInside(outDir, outPath.substr(prefix.size()), reason))
        return fail(FileStatus::Failed, outPath, reason.empty() ? "is not inside " + outDir : reason);
    vswpgconv::ConvertResult result;
    {
        // The block ends the sink's life before the output is committed or discarded, so nothing
        // can write through it afterwards.
        vswpgconv::FdSink sink(output.fd());
        result = vswpgconv::Convert(rtns, source, options, sink);
    }
    outcome.converted = result.status;
    outcome.outputBytes = result.outputBytes;
    outcome.level = result.level;
    outcome.pages = result.pages;
    if (!result.written()) {
        output.Discard();
        if (result.status == vswpgconv::Status::OutputFailed)
            return fail(FileStatus::Failed, outPath, "cannot write the file: " + result.message);
        return fail(FileStatus::Failed, vswpgconv::AboutOutput(result.status) ? outPath : inPath, result.message);
    }
    // By now converted holds the status of a successful conversion, so a failed commit has to
    // overwrite it.
    if (!output.Commit(reason)) {
        outcome.converted = vswpgconv::Status::OutputFailed;
        return fail(FileStatus::Failed, outPath, "cannot write the file: " + reason);
    }
    outcome.status = result.status == vswpgconv::Status::Partial ? FileStatus::Partial : FileStatus::Ok;
    outcome.subject = inPath;
    outcome.message = result.message;
    return outcome;
}

}  // namespace wpgconv
