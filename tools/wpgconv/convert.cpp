// wpgconv convert: the main job, a WPG picture turned into SVG, PNG or PDF. The filter reads the
// picture through its entry table; the host builds its picture model from the output routine
// calls (host/picture.h) and a writer turns the model into the file.
#include <cstdio>
#include <string>

#include "batch_command.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/convert.h"
#include "convert_file.h"
#include "convert_options.h"
#include "driver.h"
#include "progress_bar.h"

namespace wpgconv {

namespace {

// The help, in three parts around the numbers of the converter's table of limits.
const char kHelpHead[] =
    "Usage: wpgconv convert FILE OUT [--format svg|png|pdf] [--scale S | --dpi N] [--page N]\n"
    "                                [--type N] [--strict] [--max-output B] [--max-pixels N]\n"
    "                                [--compression N]\n"
    "       wpgconv convert -o DIR [options] FILE|FOLDER...  (many files: see 'wpgconv convert -o . --help')\n"
    "\n"
    "Reads the picture in FILE through the filter and writes it to OUT as SVG, PNG or PDF. The\n"
    "format comes from OUT's extension (.svg, .png, .pdf) unless --format names it. FILE '-' reads\n"
    "standard input; OUT '-' writes to standard output (with --format).\n"
    "\n"
    "OUT appears only when the picture is complete: it is written into a temporary file beside it,\n"
    "which then replaces it (keeping its permissions). A device, a FIFO or another file that is not\n"
    "a regular one is written in place. OUT naming FILE itself is refused.\n"
    "\n"
    "Options:\n"
    "  --format F  svg, png or pdf\n"
    "  --scale S   size factor, above 0 and at most 100 (default 1): a vector picture at 96 pixels\n"
    "              an inch times S, a bitmap at S output pixels per bitmap pixel; PDF pages measure\n"
    "              3/4 point per pixel, as at 96 pixels an inch. A bitmap at a whole S repeats\n"
    "              each pixel S x S times; at any other S it is resampled: by area averaging\n"
    "              when reduced, to the nearest pixel when enlarged (pixels stay crisp)\n"
    "  --dpi N     the same as --scale N/96 (N from 1 to 9600)\n"
    "  --page N    write page N only; an end record in a vector picture closes a page, and what\n"
    "              follows it is the next page. Default: the first page (PDF: every page)\n"
    "  --type N    open with file-type number N instead of the one the file's first bytes announce\n"
    "  --strict    refuse a picture whose file ends before the picture does (by default it is\n"
    "              written with what the file holds, and a warning)\n"
    "  --max-output BYTES  the largest SVG or PDF written (default ";
const char kHelpPixels[] =
    ")\n"
    "  --max-pixels N      the largest PNG raster, width x height (default ";
const char kHelpTail[] =
    ")\n"
    "  --compression N     PNG compression level, 0 (none) to 9 (smallest); the default, 4, is\n"
    "              fast and near the smallest\n"
    "  -h, --help  show this help\n"
    "\n"
#if VSWPG_HAVE_CAIRO
    "Every format is available in this build.\n"
#else
    "This build has no Cairo (libcairo2-dev was not found when it was built): only SVG is written;\n"
    "PNG and PDF are refused.\n"
#endif
    "\n"
    "Pictures of any number of items and points are converted, drawn as they are read. What a\n"
    "hostile file could make grow is bounded; a conversion that meets a bound stops with one line\n"
    "and exit status 1.\n"
    "\n"
    "Bounds:\n";
const char kHelpExit[] =
    "\n"
    "Exit status 0 on success (also for a picture cut short, with a warning); 1 when the file cannot\n"
    "be read as a picture or the output cannot be written (one line on standard error says why; OUT\n"
    "is then not left behind); 2 for a usage error or OUT naming FILE.\n";

using vswpgconv::Format;

const std::string &Help() {
    static const std::string help = [] {
        const auto number = [](uint64_t value) { return std::to_string(value); };
        return kHelpHead + number(vswpgconv::kMaxOutputBytes) + kHelpPixels + number(vswpgconv::kMaxPixels) +
               kHelpTail + vswpgconv::LimitLines(96) + kHelpExit;
    }();
    return help;
}

bool FormatFromPath(const std::string &path, Format &format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return FormatFromName(path.substr(dot + 1), format);
}

int Run(const std::vector<std::string> &args) {
    if (IsBatch(args)) return RunBatch(args);
    ParsedArgs parsed;
    std::string error;
    std::vector<OptionSpec> specs = kConversionOptions;
    specs.push_back({"--strict", false});
    if (!ParseArgs(args, specs, parsed, error))
        return UsageError("convert", error);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    if (parsed.positional.size() != 2)
        return UsageError("convert", parsed.positional.empty()    ? "no FILE and OUT given"
                                     : parsed.positional.size() == 1 ? "no OUT given"
                                                                     : "only one FILE and one OUT, please");
    const std::string &path = parsed.positional[0];
    const std::string &outPath = parsed.positional[1];
    const bool toStdout = outPath == "-";

    Format format = Format::Svg;
    if (parsed.has("--format")) {
        if (!FormatFromName(parsed.values["--format"], format))
            return UsageError("convert", "--format takes svg, png or pdf, not '" + parsed.values["--format"] + "'");
    } else if (toStdout) {
        return UsageError("convert", "writing to standard output needs --format");
    } else if (!FormatFromPath(outPath, format)) {
        return UsageError("convert", "cannot tell the format from '" + outPath + "': give --format or end OUT in "
                                     ".svg, .png or .pdf");
    }
    if (!vswpgconv::FormatAvailable(format)) return FileError(outPath, vswpgconv::FormatUnavailable(format));

    vswpgconv::ConvertOptions convert;
    if (!ParseConvertOptions(parsed, convert, error)) return UsageError("convert", error);
    convert.format = format;
    convert.strict = parsed.has("--strict");

    vswpghost::Loader loader;
    if (!LoadFilter(loader)) return kExitPicture;

    ProgressBar bar("converting " + path);
    convert.progress = [&bar](double done) { bar.Update(done); };
    const FileOutcome outcome = ConvertFile(loader.rtns(), path, outPath, convert);
    bar.Finish();
    // Every format may have used Cairo (an SVG draws giant text as Cairo's glyph outlines).
    vswpgconv::ReleaseCairoCaches();
    if (outcome.status == FileStatus::Usage) {
        FileError(outcome.subject, outcome.message);
        return kExitUsage;
    }
    if (outcome.status == FileStatus::Failed) return FileError(outcome.subject, outcome.message);
    if (outcome.status == FileStatus::Partial)
        std::fprintf(stderr, "wpgconv: %s: warning: %s\n", outcome.subject.c_str(), outcome.message.c_str());
    return kExitOk;
}

}  // namespace

const Command kConvertCommand = {"convert", "write the picture as an SVG, PNG or PDF file", Help().c_str(), &Run};

}  // namespace wpgconv
