// The batch form of wpgconv convert. The parent process finds the inputs, hands each to a worker
// process of its own (convert/batch/) and gathers what they report; the workers convert through
// ConvertFile, as `wpgconv convert FILE OUT` does. The parent loads the filter once before the
// workers are forked, and never draws: Cairo lives in the workers only.
#include "batch_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "convert/batch/batch_run.h"
#include "convert/batch/stop_signals.h"
#include "convert/batch/summary.h"
#include "convert_file.h"
#include "convert_options.h"
#include "driver.h"

namespace wpgconv {

namespace {

// Shown alone by "convert -o DIR --help" and after the one-file help by "convert --help". It
// states defaults that the code below applies, so an option changed in one has to change in the
// other.
const char kBatchHelp[] =
    "Usage: wpgconv convert -o DIR [options] FILE|FOLDER...\n"
    "\n"
    "Converts every FILE, and every .wpg file (any case) in each FOLDER, into DIR as NAME.EXT: NAME\n"
    "is the file's name without .wpg, EXT that of the format. With -r the folders are read to the\n"
    "bottom and the tree below each FOLDER is mirrored in DIR (links to folders are not followed).\n"
    "Only regular files are read: a FIFO or device named as FILE fails at once, and one in a FOLDER\n"
    "is passed over, as are links to nothing and loops of links, each with a line of the report.\n"
    "Each file is converted in a worker process of its own: a file that crashes, reaches a bound or\n"
    "runs out of time fails alone and the batch goes on. No output is written over an input, nor two\n"
    "inputs into one output; each output appears only when complete. Nothing is written outside DIR:\n"
    "a symbolic link inside DIR (to a file or a folder) is not followed, and its input fails with the\n"
    "reason. What a worker killed outright leaves behind is removed by the batch, or by the next run\n"
    "into DIR.\n"
    "\n"
    "Options:\n"
    "  -o, --output DIR    the folder of the outputs (made when missing)\n"
    "  -r, --recursive     read the folders' sub-folders too\n"
    "  -j, --jobs N        N worker processes at once (default: as many as the processors wpgconv\n"
    "                      may run on)\n"
    "  --timeout S         a file that takes more than S seconds fails (default: no limit)\n"
    "  --update            skip an input whose output exists and is not older than the input\n"
    "  --shard K/N         convert only the inputs whose place in the sorted list of all inputs is\n"
    "                      K modulo N (0 <= K < N): N machines given the same arguments share the\n"
    "                      work and convert each file once\n"
    "  --report FILE       write one JSON object per input into FILE (JSON Lines): input, output,\n"
    "                      status (ok, partial, failed, skipped), reason, level (1, 2, or null\n"
    "                      when no header was read), seconds, input_bytes, output_bytes; each\n"
    "                      line as soon as its input is done, so that FILE holds every finished\n"
    "                      input whatever stops the batch. '-' is standard output. With\n"
    "                      --update, a picture the earlier report called partial stays partial\n"
    "  --strict            a picture whose data ends early fails instead of being written in part\n"
    "  --progress          draw the progress bar even when standard error is not a terminal\n"
    "  --quiet             no progress bar and no summary line; failures are still listed\n"
    "\n"
    "The options of the conversion itself (--format, --scale, --dpi, --width, --height,\n"
    "--background, --page, --type, --max-output, --max-pixels, --max-pages, --max-bitmap-pixels,\n"
    "--max-elements, --max-work, --compression) are those of one file (see 'wpgconv convert\n"
    "--help'); the format defaults to svg.\n"
    "\n"
    "On a terminal a progress bar shows on standard error. At the end one line counts the files\n"
    "converted, partial, failed and skipped, and the first 20 failed files follow with their reasons.\n"
    "\n"
    "SIGINT, SIGTERM and SIGHUP stop the batch: its workers stop and remove what they half wrote,\n"
    "and wpgconv ends by the signal. A signal ignored when wpgconv starts (SIGHUP under nohup) stays\n"
    "ignored.\n"
    "\n"
    "Exit status 0 when every input was converted or skipped; 1 when any failed (or was partial,\n"
    "with --strict), or DIR or the report cannot be written; 2 for a usage error.\n";

// The batch's own options; the conversion's follow them.
std::vector<OptionEntry> BatchOptions() {
    // The flag tells ParseArgs whether the option takes a value. An option added here that one
    // file does not take belongs in kBatchOnly (batch_hint.cpp) too, or the one-file form will not
    // point its user to -o.
    std::vector<OptionEntry> table = {
        {"-o", true},        {"--output", true},  {"-r", false},      {"--recursive", false}, {"-j", true},
        {"--jobs", true},    {"--timeout", true}, {"--update", false}, {"--shard", true},     {"--report", true},
        {"--strict", false}, {"--progress", false}, {"--quiet", false}};
    table.insert(table.end(), kConversionOptions.begin(), kConversionOptions.end());
    return table;
}

int Usage(const std::string &message) { return UsageError("convert", message); }

// The value of an option given in a short and a long form.
bool Either(const ParsedArgs &parsed, const char *shortName, const char *longName, std::string &value) {
    // The long form wins when both are given, whatever their order. With neither, value keeps what
    // it held, so that a caller can set a default first.
    const auto found = parsed.values.find(parsed.has(longName) ? longName : shortName);
    if (found == parsed.values.end()) return false;
    value = found->second;
    return true;
}

// Runs in a worker for one input: converts it through ConvertFile and puts the outcome into the
// terms of the batch's report.
vswpgbatch::WorkResult ConvertOne(const VwRtns &rtns, const std::string &input, const std::string &output,
                                  const std::string &outDir, const vswpgconv::ConvertOptions &options) {
    const FileOutcome outcome = ConvertFile(rtns, input, output, options, outDir);
    vswpgbatch::WorkResult result;
    // Every status but Ok and Partial becomes Failed, a usage refusal too: what ends the one-file
    // command with a usage status is here one failed input among others.
    result.status = outcome.status == FileStatus::Ok        ? vswpgbatch::Status::Ok
                    : outcome.status == FileStatus::Partial ? vswpgbatch::Status::Partial
                                                            : vswpgbatch::Status::Failed;
    // The report's line is about the input; a failure of the output says which file it was.
    result.reason = outcome.subject == output && !outcome.message.empty() ? output + ": " + outcome.message
                                                                          : outcome.message;
    result.outputBytes = outcome.outputBytes;
    result.level = outcome.level;
    // A batch writes one file a picture: without --page, an SVG or PNG holds the first page only (a
    // PDF holds them all), and the report's line says so beside any warning.
    if (result.status != vswpgbatch::Status::Failed && options.page == 0 && options.format != vswpgconv::Format::Pdf &&
        outcome.pages > 1) {
        result.pagesLeftOut = true;
        // For a picture of three pages with a warning W the reason becomes "W; wrote page 1 of 3
        // (--page N writes another)". The status stays as it was, since pages left out are no
        // failure.
        const std::string note = "wrote page 1 of " + std::to_string(outcome.pages) + " (--page N writes another)";
        result.reason = result.reason.empty() ? note : result.reason + "; " + note;
    }
    return result;
}

}  // namespace

const char *BatchHelp() { return kBatchHelp; }

// Looks at the raw arguments, before any parsing, because the answer decides which table of
// options they are parsed with.
bool IsBatch(const std::vector<std::string> &args) {
    for (const std::string &arg : args) {
        // What follows "--" is a file name, even when it reads "-o".
        if (arg == "--") return false;
        // rfind with start 0 can match only at the very beginning, so it tests for a prefix:
        // "--output=pics" counts, "--output-x" does not.
        if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0 || arg.rfind("-o=", 0) == 0) return true;
    }
    return false;
}

// Parses and checks the options first, then loads the filter, then hands the inputs to
// vswpgbatch::RunBatch and turns its records into messages and an exit status. A usage error
// therefore ends the run before any picture is converted.
int RunBatch(const std::vector<std::string> &args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, BatchOptions(), parsed, error)) return Usage(error);
    if (parsed.help) {
        std::fputs(kBatchHelp, stdout);
        return kExitOk;
    }
    vswpgbatch::BatchOptions batch;
    Either(parsed, "-o", "--output", batch.outDir);
    if (batch.outDir.empty()) return Usage("-o needs a folder");
    if (parsed.positional.empty()) return Usage("no FILE or FOLDER given");
    // An output takes its name from its input's file name, and standard input has none.
    for (const std::string &input : parsed.positional)
        if (input == "-") return Usage("standard input cannot be part of a batch");
    batch.arguments = parsed.positional;
    batch.recursive = parsed.has("-r") || parsed.has("--recursive");
    batch.update = parsed.has("--update");

    batch.workers = vswpgbatch::AvailableCores();
    std::string text;
    if (Either(parsed, "-j", "--jobs", text)) {
        unsigned jobs = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        // The whole text has to be the number: "4x" stops from_chars before the end, "-2" is no
        // unsigned number for it, and a value too large for unsigned sets ec. The lower bound also
        // keeps a 0 out of the division for convert.threads below.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > 1024)
            return Usage("-j needs a number of workers from 1 to 1024, not '" + text + "'");
        // This count also divides the cores among the workers below: 16 cores and 4 workers give
        // each 4 threads, while 4 cores and 8 workers give 0, which is raised to 1.
        batch.workers = jobs;
    }
    // ParseSeconds and ParseShard run only when their option was given; otherwise batch keeps its
    // own defaults. The has() test also comes first because the subscript would add an entry for
    // an absent option.
    if (parsed.has("--timeout") && !ParseSeconds("--timeout", parsed.values["--timeout"], batch.timeoutSeconds, error))
        return Usage(error);
    if (parsed.has("--shard") && !vswpgbatch::ParseShard(parsed.values["--shard"], batch.shard, error))
        return Usage(error);
    if (parsed.has("--report")) {
        batch.reportPath = parsed.values["--report"];
        if (batch.reportPath.empty()) return Usage("--report needs a file");
    }
    if (parsed.has("--quiet") && parsed.has("--progress")) return Usage("--quiet and --progress exclude each other");
    const bool quiet = parsed.has("--quiet");
    // --progress draws the bar into a pipe or a file too; without it the bar needs a terminal and
    // no --quiet.
    batch.progress = parsed.has("--progress") || (!quiet && ::isatty(STDERR_FILENO) == 1);

    vswpgconv::ConvertOptions convert;
    if (parsed.has("--format") && !FormatFromName(parsed.values["--format"], convert.format))
        return Usage("--format takes svg, png or pdf, not '" + parsed.values["--format"] + "'");
    if (!ParseConvertOptions(parsed, convert, error)) return Usage(error);
    convert.strict = parsed.has("--strict");
    // The workers share the cores: each draws and compresses in its share of them.
    convert.threads = static_cast<unsigned>(std::max<size_t>(1, vswpgbatch::AvailableCores() / batch.workers));
    batch.extension = vswpgconv::FormatName(convert.format);
    if (!vswpgconv::FormatAvailable(convert.format))
        return FileError(batch.outDir, vswpgconv::FormatUnavailable(convert.format));

    // Lives in this scope for the whole batch, because the entry table from rtns() serves each
    // conversion.
    vswpghost::Loader loader;
    if (!LoadFilter(loader)) return kExitPicture;
    const VwRtns &rtns = loader.rtns();
    // The callback holds rtns and convert by reference; both stay alive until vswpgbatch::RunBatch
    // has returned.
    const vswpgbatch::BatchResult result =
        vswpgbatch::RunBatch(batch, [&](const std::string &input, const std::string &output, const std::string &outDir) {
            return ConvertOne(rtns, input, output, outDir, convert);
        });
    // An error of the batch itself, not of one picture: no summary or list of failures follows.
    if (!result.error.empty()) {
        std::fprintf(stderr, "wpgconv: %s\n", result.error.c_str());
        return kExitPicture;
    }

    // A partial picture counts as failed under --strict here too, because with --update a record
    // may carry over the partial status of an earlier report.
    bool failed = false;
    for (const vswpgbatch::FileRecord &record : result.records)
        failed = failed || record.status == vswpgbatch::Status::Failed ||
                 (convert.strict && record.status == vswpgbatch::Status::Partial);
    if (!quiet) std::fprintf(stderr, "%s\n", vswpgbatch::SummaryLine(result.records, result.seconds).c_str());
    // Printed under --quiet as well, which silences only the bar and the summary line.
    for (const std::string &line : vswpgbatch::FailureLines(result.records))
        std::fprintf(stderr, "wpgconv: %s\n", line.c_str());
    if (!result.reportError.empty()) {
        std::fprintf(stderr, "wpgconv: %s: %s\n", batch.reportPath.c_str(), result.reportError.c_str());
        failed = true;
    }
    // Comes last, so that the summary and the failures have been printed. stderr is flushed first
    // because a process killed by a signal does not write out its stdio buffers.
    if (result.stopSignal != 0) {
        std::fflush(stderr);
        vswpgbatch::EndBySignal(result.stopSignal);
    }
    return failed ? kExitPicture : kExitOk;
}

}  // namespace wpgconv
