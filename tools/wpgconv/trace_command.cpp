// wpgconv trace: every call between the host and the filter, one line per call, in the order the
// calls happen. The project's golden-file format; its output must stay byte for byte as defined.
#include <cstdio>
#include <cstring>

#include <ostream>

#include <unistd.h>

#include "convert/level2/picture_level.h"
#include "convert/sink/output_sink.h"
#include "driver.h"
#include "host/trace_recorder.h"
#include "input_file.h"

namespace wpgconv {

namespace {

// Serves both --help here and "wpgconv help trace", which prints it from the table entry.
const char kHelp[] =
    "Usage: wpgconv trace FILE [--type N] [--stop | --resume]\n"
    "\n"
    "Drives the filter over FILE ('-': standard input) as a host would and prints every call that crosses the filter's\n"
    "boundary, one line per call: output routines when they are entered (SO_...), entry routines\n"
    "when they return (open, section, read, save, restore, close).\n"
    "\n"
    "Options:\n"
    "  --type N    open with file-type number N (a 32-bit number, passed as given) instead of\n"
    "              1507 for a file that starts with FF 57 50 43 and 5001 for any other\n"
    "  --stop      answer 1 to every SO_BREAK, so that each read call ends at the next break\n"
    "  --resume    as --stop, and after every read call that returned 0 save the position, read\n"
    "              on from a fresh stream and restore it (the swap itself prints nothing)\n"
    "  -h, --help  show this help\n"
    "\n"
    "The trace shows the calls of the level-1 filter: a level-2 picture (byte 10 of its header is\n"
    "2) is not read through it, so it has no trace (one line says so; 'wpgconv info' describes it).\n"
    "\n"
    "A refusal of the filter is part of the trace (exit status 0). Exit status 1 when the file\n"
    "cannot be opened, is a level-2 picture, the picture does not end within 1,000,000 read calls\n"
    "or standard output cannot be written, 2 for a usage error.\n";

// Checks the options, opens and probes the file, turns away level-2 pictures, and only then loads
// the filter and lets Trace drive it. The errors found up to that point leave standard output
// empty.
int Run(const std::vector<std::string> &args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {{"--type", true}, {"--stop", false}, {"--resume", false}}, parsed, error))
        return UsageError("trace", error);
    if (parsed.help) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (parsed.positional.size() != 1)
        return UsageError("trace", parsed.positional.empty() ? "no FILE given" : "only one FILE, please");
    // Checked before the mode is chosen, because the choice below would otherwise let --resume win
    // silently.
    if (parsed.has("--stop") && parsed.has("--resume"))
        return UsageError("trace", "--stop and --resume exclude each other");
    vswpghost::TraceOptions options;
    // forceType records that a number was given, so any 32-bit value, 0 included, can be forced;
    // fileType alone could not tell that from no option.
    if (parsed.has("--type")) {
        options.forceType = true;
        if (!ParseFileType(parsed.values["--type"], options.fileType))
            return UsageError("trace", "--type needs a 32-bit number, not '" + parsed.values["--type"] + "'");
    }
    options.mode = parsed.has("--resume") ? vswpghost::HostMode::Resume
                   : parsed.has("--stop") ? vswpghost::HostMode::Stop
                                          : vswpghost::HostMode::Default;

    const std::string &path = parsed.positional[0];
    InputFile input;
    if (!input.Open(path, error)) return FileError(path, error);
    int32_t detected = 0;
    // Runs even when --type is given, so a file that cannot be probed fails here; the detected
    // number is then not used.
    if (!ProbeFile(input.readPath(), detected, error)) return FileError(path, error);
    // Applies only without --type: a forced number sends a level-2 picture through the filter as
    // well, as the info command does.
    if (!options.forceType && vswpgconv::PictureLevel(input.source()) == 2)
        return FileError(path, "a level-2 picture: the trace shows the calls of the level-1 filter, and level-2 "
                               "pictures are not read through it (wpgconv info describes the picture)");
    vswpghost::Loader loader;
    if (!LoadFilter(loader)) return kExitPicture;

    const int32_t type = options.forceType ? options.fileType : detected;
    // Every byte goes through a sink on standard output, which keeps the system's words for a
    // failed write (a full disk, a closed pipe).
    vswpgconv::FdSink out(STDOUT_FILENO);
    // buf refers to out and stream to buf, so the three are declared in this order and destroyed
    // in reverse.
    vswpgconv::SinkStreamBuf buf(out);
    std::ostream stream(&buf);
    // Trace gets the stream to write to while it runs; whatever text the result still holds is
    // written after that, which keeps the output in order.
    vswpghost::TraceResult result = vswpghost::Trace(loader.rtns(), input.source(), type, options.mode, &stream);
    stream.write(result.text.data(), static_cast<std::streamsize>(result.text.size()));
    stream.flush();
    // stream.flush hands the bytes on to the sink and this call pushes them out to the descriptor.
    // A failed write is reported ahead of the trace's own status, so a truncated trace does not
    // exit with 0.
    if (!out.Flush()) return StdoutError(out.error());
    switch (result.status) {
    case vswpghost::TraceStatus::Ok: return kExitOk;
    // The calls traced up to the limit have already been written by now; the error line goes to
    // standard error and leaves the trace format untouched.
    case vswpghost::TraceStatus::ReadLimit:
        std::fputs("error: read limit\n", stderr);
        return kExitPicture;
    case vswpghost::TraceStatus::HostError:
        // As in the info command, the system's words are used when the source kept an error
        // number, and the trace's own error text otherwise.
        if (input.source().error() != 0)
            return FileError(path, std::string("cannot open the file: ") + std::strerror(input.source().error()));
        return FileError(path, result.error);
    }
    // Reached only for a status that none of the cases names, which counts as a failure.
    return kExitPicture;
}

}  // namespace

// main finds this entry by its name and calls Run with the arguments that follow the command word.
const Command kTraceCommand = {"trace", "print every call between the host and the filter, one line per call",
                               kHelp, &Run};

}  // namespace wpgconv
