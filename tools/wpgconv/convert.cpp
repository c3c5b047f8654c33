// wpgconv convert: the main job, a WPG picture turned into SVG, PNG or PDF. The filter reads the
// picture through its entry table; the host builds its picture model from the output routine
// calls (host/picture.h) and a writer turns the model into the file.
#include <cstdio>
#include <string>

#include <unistd.h>

#include "all_pages.h"
#include "batch_command.h"
#include "batch_hint.h"
#include "convert/pixels/glyph_outline.h"
#include "convert/convert.h"
#include "convert_file.h"
#include "convert_options.h"
#include "driver.h"
#include "progress_bar.h"
#include "time_limit.h"

namespace wpgconv {

namespace {

// The help, in parts around the numbers of the converter's table of limits.
const char kHelpHead[] =
    "Usage: wpgconv convert FILE OUT [--format svg|png|pdf] [--scale S | --dpi N]\n"
    "                                [--width W] [--height H] [--background COLOUR|none] [--page N]\n"
    "                                [--type N] [--strict] [--timeout S] [--compression N]\n"
    "                                [--max-output B] [--max-pixels N] [--max-pages N]\n"
    "                                [--max-bitmap-pixels N] [--max-elements N] [--max-work N]\n"
    "       wpgconv convert -o DIR [options] FILE|FOLDER...  (many files: see 'wpgconv convert -o . --help')\n"
    "\n"
    "Reads the picture in FILE through the filter and writes it to OUT as SVG, PNG or PDF. The\n"
    "format comes from OUT's extension (.svg, .png, .pdf) unless --format names it. FILE '-' reads\n"
    "standard input; OUT '-' writes to standard output (with --format).\n"
    "\n"
    "OUT appears only when the picture is complete: it is written into a temporary file beside it,\n"
    "which then replaces it (keeping its permissions). A device, a FIFO or another file that is not\n"
    "a regular one, and any path under /dev or /proc, is written in place; /dev/stdout and\n"
    "/dev/fd/N are the descriptors they name. OUT naming FILE itself (also when FILE is '-' and\n"
    "standard input comes from OUT) is refused, as is OUT that is a WPG picture or ends in .wpg:\n"
    "to convert several pictures, give a folder with -o.\n"
    "\n"
    "Options:\n"
    "  --format F  svg, png or pdf\n"
    "  --scale S   size factor, above 0 and at most 100 (default 1): a vector picture at 96 pixels\n"
    "              an inch times S, a bitmap at S output pixels per bitmap pixel; PDF pages measure\n"
    "              3/4 point per pixel, as at 96 pixels an inch. A bitmap at a whole S repeats\n"
    "              each pixel S x S times; at any other S it is resampled: by area averaging\n"
    "              when reduced, to the nearest pixel when enlarged (pixels stay crisp)\n"
    "  --dpi N     a resolution, N pixels an inch (1 to 9600), where --scale is a zoom: a PNG has\n"
    "              the pixels of --scale N/96 and says N pixels an inch (pHYs), so that it prints\n"
    "              at the picture's size; a PDF page keeps the picture's size in inches and draws\n"
    "              its bitmaps at N pixels an inch; an SVG is as at --scale N/96\n"
    "  --width W   a size in pixels instead of a scale: the picture fitted inside W pixels wide, or\n"
    "  --height H  H high, or with both inside W x H, its aspect kept (so one side may come out\n"
    "              smaller); a bitmap is resampled as for --scale. PDF pages measure 3/4 point per\n"
    "              pixel\n"
    "  --background COLOUR|none  what a vector picture is drawn on: none (a PNG with alpha, an SVG\n"
    "              and a PDF page without a ground), white, black, #RRGGBB or #RGB. Default: the\n"
    "              background colour the picture's header names, so that the picture looks as it\n"
    "              did where it was made (its opaque hatches are filled with that colour too); clip\n"
    "              art for another page wants none. A bitmap picture covers its whole frame\n"
    "  --page N    write page N only; an end record in a vector picture closes a page, and what\n"
    "              follows it is the next page. Default: the first page (PDF: every page), and\n"
    "              a note on standard error when the picture has more\n"
    "  --page all  every page: a PDF holds them all; an SVG or a PNG is written a file a page,\n"
    "              OUT's name with the page number before the extension (out-1.png, out-2.png)\n"
    "  --type N    open with file-type number N instead of the one the file's first bytes announce\n"
    "  --strict    refuse a picture whose file ends before the picture does (by default it is\n"
    "              written with what the file holds, and a warning)\n"
    "  --timeout S give up after S seconds (default: no limit but the bounds below)\n"
    "  --compression N     PNG compression level, 0 (none) to 9 (smallest); the default, 4, is\n"
    "              fast and near the smallest\n"
    "  --max-output BYTES  the largest SVG or PDF written (default ";
// This part and the next ones each begin by closing the sentence in which the number before them
// stands, and end where the next number goes: "(default ", the number, ")". Their order and that
// of the numbers in Help() belong together.
const char kHelpPixels[] =
    ")\n"
    "  --max-pixels N      the largest PNG raster, width x height (default ";
const char kHelpPages[] =
    ")\n"
    "  --max-pages N       the most pages a PDF is written with (default ";
const char kHelpBitmapPixels[] =
    ")\n"
    "  --max-bitmap-pixels N  the output pixels the bitmaps of a vector picture are drawn in,\n"
    "              all together (default ";
const char kHelpElements[] =
    "): a bitmap fills its box, however small it is\n"
    "  --max-elements N    the most elements an SVG holds (default ";
const char kHelpWork[] =
    ", the most librsvg\n"
    "              opens)\n"
    "  --max-work N        the steps of drawing a PNG of a vector picture may take, as estimated\n"
    "              before it is drawn, at the PNG's size (a step is about a nanosecond of one\n"
    "              core); default ";
// The #if chooses the paragraph about formats when the file is built. Where VSWPG_HAVE_CAIRO is
// not defined the preprocessor takes it as 0, and the help says that only SVG is written.
const char kHelpTail[] =
    " and more for a bigger file or PNG (see Bounds)\n"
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
    "about FILE that names the option raising it, where one does, and exit status 1; \"cannot write\n"
    "the file\" is said about OUT only when its bytes could not be written, in the system's words.\n"
    "\n"
    "Bounds:\n";
const char kHelpExit[] =
    "\n"
    "Exit status 0 on success (also for a picture cut short, with a warning); 1 when the file cannot\n"
    "be read as a picture, a bound or the time is reached, or the output cannot be written (one\n"
    "line on standard error says why; OUT is then not left behind); 2 for a usage error or an OUT\n"
    "that would destroy a picture.\n";

using vswpgconv::Format;

// Puts the parts and the converter's limits together once, at the first call, and gives out the
// same string ever after.
const std::string &Help() {
    static const std::string help = [] {
        const auto number = [](uint64_t value) { return std::to_string(value); };
        return kHelpHead + number(vswpgconv::kMaxOutputBytes) + kHelpPixels + number(vswpgconv::kMaxPixels) +
               kHelpPages + number(vswpgconv::kMaxPages) + kHelpBitmapPixels +
               number(vswpgconv::kMaxBitmapBoxPixels) + kHelpElements + number(vswpgconv::kMaxSvgElements) +
               kHelpWork + number(static_cast<uint64_t>(vswpgconv::kMaxPngWork)) + kHelpTail + vswpgconv::LimitLines(96) + kHelpExit;
    }();
    return help;
}

// Takes the format from what follows the last dot, if that dot lies in the file's name: "a.b.svg"
// gives "svg", while in "dir.d/out" the dot (3) comes before the slash (5) and starts no
// extension. On false the caller asks for --format.
bool FormatFromPath(const std::string &path, Format &format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return FormatFromName(path.substr(dot + 1), format);
}

// The one-file form from arguments to exit status: checks the usage, loads the filter, converts
// under a bar and perhaps a time limit, then reports. The usage errors found in this function end
// it before the filter is loaded, so they leave OUT untouched.
int Run(const std::vector<std::string> &args) {
    // Has to come before the test below: with -o given, options such as -r and --jobs are in their
    // place.
    if (IsBatch(args)) return RunBatch(args);
    // Asked before ParseArgs, because the table built below does not hold these options; this way
    // the user gets the message that names -o.
    if (const std::string batchOnly = BatchOnlyOption(args); !batchOnly.empty())
        return UsageError("convert", BatchOnlyMessage(batchOnly));
    ParsedArgs parsed;
    std::string error;
    // A copy, since the shared table also serves the batch, which lists --strict and --timeout
    // among options of its own.
    std::vector<OptionEntry> table = kConversionOptions;
    table.push_back({"--strict", false});
    table.push_back({"--timeout", true});
    if (!ParseArgs(args, table, parsed, error))
        return UsageError("convert", error);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        std::fputs("\n", stdout);
        std::fputs(BatchHelp(), stdout);
        return kExitOk;
    }
    if (parsed.positional.size() != 2)
        return UsageError("convert", parsed.positional.empty()    ? "no FILE and OUT given"
                                     : parsed.positional.size() == 1 ? "no OUT given"
                                                                     : "only one FILE and one OUT, please");
    const std::string &path = parsed.positional[0];
    const std::string &outPath = parsed.positional[1];
    const bool toStdout = outPath == "-";

    // --format wins over the extension: "out.png" with --format svg is written as SVG. Only
    // without it is OUT's name looked at, and "-" is sorted out first because it has no extension.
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
    // PNG and PDF are binary and would garble a terminal; SVG is text and may be shown there. A
    // pipe or a redirected file is no terminal and passes.
    if (toStdout && format != Format::Svg && ::isatty(STDOUT_FILENO))
        return UsageError("convert", std::string("will not write ") + (format == Format::Png ? "PNG" : "PDF") +
                                         " to a terminal: redirect standard output (> out." +
                                         vswpgconv::FormatName(format) + ") or give OUT a file name");
    if (!vswpgconv::FormatAvailable(format)) return FileError(outPath, vswpgconv::FormatUnavailable(format));

    // Every page, each into a file of its own: a PDF holds them all already.
    const bool allPages = parsed.has("--page") && parsed.values["--page"] == "all";
    if (allPages) {
        // "all" is no page number, so it is taken out before ParseConvertOptions reads the
        // options; allPages carries it from here. For a PDF nothing more is needed: without a page
        // number it gets every page.
        parsed.values.erase("--page");
        // ConvertAllPages reads FILE again for every page, which standard input does not allow,
        // and it needs a name to put the page numbers into.
        if (format != Format::Pdf && (path == "-" || toStdout))
            return UsageError("convert", "--page all writes a file a page: it needs FILE and OUT to be files");
    }
    vswpgconv::ConvertOptions convert;
    if (!ParseConvertOptions(parsed, convert, error)) return UsageError("convert", error);
    convert.format = format;
    convert.strict = parsed.has("--strict");
    double timeout = 0;
    if (parsed.has("--timeout") && !ParseSeconds("--timeout", parsed.values["--timeout"], timeout, error))
        return UsageError("convert", error);

    // Kept in scope until Run returns, as the conversion calls the filter through its entry table.
    vswpghost::Loader loader;
    if (!LoadFilter(loader)) return kExitPicture;

    ProgressBar bar("converting " + path);
    // The callback refers to the local bar, so neither convert nor a copy of it may report
    // progress after Run has returned. With --page all each page's conversion gets the same
    // callback.
    convert.progress = [&bar](double done) { bar.Update(done); };
    // The clock starts after the filter is loaded and runs once for the whole command: with --page
    // all, S seconds are for all the pages together, not for each.
    if (timeout > 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", timeout);
        StartTimeLimit(timeout, "wpgconv: " + path + ": timed out after " + seconds + " s (raise --timeout)");
    }
    const FileOutcome outcome = allPages && format != Format::Pdf
                                    ? ConvertAllPages(loader.rtns(), path, outPath, convert)
                                    : ConvertFile(loader.rtns(), path, outPath, convert);
    // The limit is stopped as soon as the conversion returns, so that it cannot run out during the
    // reporting, and the bar is ended before the messages below are printed.
    StopTimeLimit();
    bar.Finish();
    // Every format may have used Cairo (an SVG draws giant text as Cairo's glyph outlines).
    vswpgconv::ReleaseCairoCaches();
    // A refusal found only during the conversion, such as an OUT that would destroy a picture,
    // still ends as a usage error: FileError prints the line, but its return value is passed over
    // for kExitUsage.
    if (outcome.status == FileStatus::Usage) {
        FileError(outcome.subject, outcome.message);
        return kExitUsage;
    }
    if (outcome.status == FileStatus::Failed) return FileError(outcome.subject, outcome.message);
    // A warning only: the picture was written with what the file held, so the status is still
    // kExitOk.
    if (outcome.status == FileStatus::Partial)
        std::fprintf(stderr, "wpgconv: %s: warning: %s\n", outcome.subject.c_str(), outcome.message.c_str());
    // Said only when no page was chosen: a PDF holds every page, and --page N or --page all was a
    // choice. For a picture of one page FirstPageNotice returns an empty string and nothing is
    // printed.
    if (format != Format::Pdf && !allPages && !parsed.has("--page"))
        std::fputs(FirstPageNotice(path, outcome.pages).c_str(), stderr);
    return kExitOk;
}

}  // namespace

// Help() is called while this object is being initialised, so what it uses must not need run-time
// initialisation in another file. The pointer from c_str() stays valid because the string is a
// static that is not changed once built.
const Command kConvertCommand = {"convert", "write the picture as an SVG, PNG or PDF file", Help().c_str(), &Run};

}  // namespace wpgconv
