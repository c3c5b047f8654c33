// What the subcommands of wpgconv share: the command table, exit statuses, argument parsing, the
// one-line error messages, loading the filter and probing the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/loader.h"

namespace wpgconv {

constexpr int kExitOk = 0;
constexpr int kExitPicture = 1;  // the file cannot be read as a picture (or the filter not loaded)
constexpr int kExitUsage = 2;

struct Command {
    const char *name;
    const char *summary;  // one line for the global help
    const char *help;     // the subcommand's --help text
    int (*run)(const std::vector<std::string> &args);
};

// The subcommands, one file each.
extern const Command kTraceCommand;
extern const Command kInfoCommand;
extern const Command kConvertCommand;

// Every subcommand, in the order the global help lists them.
const std::vector<Command> &Commands();

// Options of one subcommand. A value option takes "--name VALUE" or "--name=VALUE".
struct OptionEntry {
    const char *name;  // with the leading dashes
    bool takesValue;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // options seen, with their values ("" for flags)
    bool help = false;
    bool has(const std::string &name) const { return values.count(name) != 0; }
};

// Parses args against table; -h and --help are always known, "--" ends the options. False with a
// message in error for an unknown option or a missing value.
bool ParseArgs(const std::vector<std::string> &args, const std::vector<OptionEntry> &table,
               ParsedArgs &out, std::string &error);

// Prints the usage error and a pointer to the help on standard error; returns kExitUsage.
int UsageError(const std::string &command, const std::string &message);

// Prints "wpgconv: FILE: REASON" on standard error; returns kExitPicture.
int FileError(const std::string &file, const std::string &reason);

// Prints "wpgconv: standard output: cannot write: REASON" on standard error; returns kExitPicture.
int StdoutError(const std::string &reason);

// A 32-bit file-type number: decimal, -2147483648 to 4294967295; values above 2147483647 wrap
// to the same 32 bits. False when the text is not such a number.
bool ParseFileType(const std::string &text, int32_t &type);

// Loads the filter (VSWPG_LIBRARY or the default place). On failure prints one line and returns
// false.
bool LoadFilter(vswpghost::Loader &loader);

// Reads the first bytes of the file to learn which file type it announces: 1507 when it starts
// with FF 57 50 43, else 5001. On failure sets reason to the system's words.
bool ProbeFile(const std::string &path, int32_t &detectedType, std::string &reason);

}  // namespace wpgconv
