// wpgconv info: what a user wants to know about a picture at a glance: the file type it was opened
// with, vector or bitmap, the frame or the bitmap size and depth, the units, the palette, and how
// many objects and attributes of each kind (or scan lines) the filter delivered.
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "convert/level2/level2_facts.h"
#include "convert/level2/picture_level.h"
#include "convert/page_count.h"
#include "convert/sink/output_sink.h"
#include "driver.h"
#include "host/disk_file.h"
#include "host/picture_facts.h"
#include "info_files.h"
#include "input_file.h"

namespace wpgconv {

namespace {

// Printed by Run for --help and also handed to the command's table entry below, so "wpgconv help
// info" shows the same text.
const char kHelp[] =
    "Usage: wpgconv info FILE... [--json] [--type N]\n"
    "\n"
    "Reads the picture in FILE through the filter and describes it: the file-type number used,\n"
    "whether it is a vector picture or a bitmap, the frame (vector) or the size and bits per pixel\n"
    "(bitmap), the units, the palette the filter sent, the count of objects and attributes by\n"
    "kind (vector) or of scan lines (bitmap), and the pages (those --page of convert takes).\n"
    "Several files are described one after another: a block of lines each, a blank line between,\n"
    "or with --json one object a line (JSON Lines). A file that fails is reported and the others\n"
    "are still described.\n"
    "\n"
    "Options:\n"
    "  --json      print one JSON object instead of text\n"
    "  --type N    open with file-type number N instead of the one the file's first bytes announce\n"
    "  -h, --help  show this help\n"
    "\n"
    "FILE '-' reads standard input.\n"
    "\n"
    "Exit status 0 on success; 1 when a file cannot be read as a picture or standard output\n"
    "cannot be written (one line on standard error says why); 2 for a usage error.\n";

// A level-2 picture, read by the converter's level-2 reader.
int Level2Info(const std::string &path, vswpghost::DiskSource &source, bool json) {
    vswpgconv::Level2Facts facts;
    const vswpgconv::Level2Result read = vswpgconv::GatherLevel2Facts(source, facts);
    // A host error is told in the system's words when the source kept an error number. With number
    // 0 it falls through to the next line, which reports the reader's own text like any other end
    // short of Ended.
    if (read.end == vswpgconv::Level2End::HostError && source.error() != 0)
        return FileError(path, std::string("cannot open the file: ") + std::strerror(source.error()));
    if (read.end != vswpgconv::Level2End::Ended) return FileError(path, read.error);
    const std::string text = json ? vswpgconv::Level2FactsJson(path, facts) : vswpgconv::Level2FactsText(path, facts);
    // The text is complete before the first byte goes out, so a picture that fails while being
    // read leaves nothing on standard output.
    vswpgconv::FdSink out(STDOUT_FILENO);
    if (!out.Put(text) || !out.Flush()) return StdoutError(out.error());
    return kExitOk;
}

// Describes a single file itself and passes several to EachFile, which calls back here with one
// path at a time, so the recursion is one level deep.
int Run(const std::vector<std::string> &args) {
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {{"--json", false}, {"--type", true}}, parsed, error)) return UsageError("info", error);
    if (parsed.help) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (parsed.positional.empty()) return UsageError("info", "no FILE given");
    // This comes before the value of --type is checked: with two files and "--type x" the first
    // inner call finds the bad value, and its usage status stops the loop, so the message appears
    // once.
    if (parsed.positional.size() > 1) return EachFile(parsed, &Run);
    int32_t forced = 0;
    if (parsed.has("--type") && !ParseFileType(parsed.values["--type"], forced))
        return UsageError("info", "--type needs a 32-bit number, not '" + parsed.values["--type"] + "'");

    const std::string &path = parsed.positional[0];
    InputFile input;
    if (!input.Open(path, error)) return FileError(path, error);
    int32_t type = 0;
    // The probe also runs with --type, so a file it cannot read fails here whatever type is
    // forced.
    if (!ProbeFile(input.readPath(), type, error)) return FileError(path, error);
    vswpghost::DiskSource &source = input.source();
    const int level = vswpgconv::PictureLevel(source);
    // An empty string means the level is accepted. The test stands before any use of --type, so
    // forcing a type does not get a picture of an unknown level through.
    if (const std::string why = vswpgconv::UnknownLevel(level); !why.empty()) return FileError(path, why);
    // Level-2 pictures branch off before the filter is loaded, so describing one does not need
    // libvswpg.so. With --type even a level-2 picture goes on to the filter under the forced
    // number.
    if (level == 2 && !parsed.has("--type")) return Level2Info(path, source, parsed.has("--json"));
    if (parsed.has("--type")) type = forced;
    vswpghost::Loader loader;
    if (!LoadFilter(loader)) return kExitPicture;

    vswpghost::PictureFacts facts;
    const vswpghost::ReadOutcome read = vswpghost::GatherFacts(loader.rtns(), source, type, facts);
    if (read.end == vswpghost::ReadEnd::HostError && source.error() != 0)
        return FileError(path, std::string("cannot open the file: ") + std::strerror(source.error()));
    if (read.end != vswpghost::ReadEnd::Ended) return FileError(path, vswpghost::ReadFailure(read));

    std::string text = parsed.has("--json") ? vswpghost::FactsJson(path, type, facts)
                                            : vswpghost::FactsText(path, type, facts);
    // The test is for the presence of a count, not its value: without one the text stays as it is,
    // while a count of 0 would still be added.
    if (const std::optional<size_t> pages = vswpgconv::CountPages(loader.rtns(), source, type))
        text = vswpgconv::WithPages(text, *pages, parsed.has("--json"));
    vswpgconv::FdSink out(STDOUT_FILENO);
    if (!out.Put(text) || !out.Flush()) return StdoutError(out.error());
    return kExitOk;
}

}  // namespace

const Command kInfoCommand = {"info", "describe the picture: type, frame or bitmap size, palette, object counts",
                              kHelp, &Run};

}  // namespace wpgconv
