/*
 * Gives the subcommands their common ground: splitting arguments, reporting errors, loading the
 * filter and looking at the head of a file. ParseArgs checks option names against the caller's
 * table but stores values as plain text, leaving their ranges to whoever reads ParsedArgs.
 * UsageError, FileError and StdoutError return the exit status, so a command can end by returning
 * their result.
 */
#include "driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/disk_file.h"
#include "host/read_loop.h"

namespace wpgconv {

const std::vector<Command> &Commands() {
    // Built on the first call, so the list does not depend on the order in which the files
    // defining the commands are initialised.
    static const std::vector<Command> commands = {kConvertCommand, kTraceCommand, kInfoCommand};
    return commands;
}

bool ParseArgs(const std::vector<std::string> &args, const std::vector<OptionEntry> &table,
               ParsedArgs &out, std::string &error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // The length test makes a lone "-" positional, since it stands for standard input or
        // output. After "--" even "-h" is positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            continue;
        }
        // Only the first '=' splits, so "--name=a=b" has the value "a=b". Without one, substr
        // takes the whole argument as the name.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionEntry *known = nullptr;
        for (const OptionEntry &s : table)
            if (name == s.name) known = &s;
        if (known == nullptr) {
            error = "unknown option '" + name + "'";
            return false;
        }
        if (!known->takesValue) {
            if (equals != std::string::npos) {
                error = "option '" + name + "' takes no value";
                return false;
            }
            out.values[name] = "";
        } else if (equals != std::string::npos) {
            out.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken even if it starts with a dash, so "--type -1" works.
            // Advancing i keeps it from being parsed again, and a repeated option keeps its last
            // value.
            out.values[name] = args[++i];
        } else {
            error = "option '" + name + "' needs a value";
            return false;
        }
    }
    return true;
}

int UsageError(const std::string &command, const std::string &message) {
    const std::string help = command.empty() ? "wpgconv --help" : "wpgconv " + command + " --help";
    std::fprintf(stderr, "wpgconv: %s (see '%s')\n", message.c_str(), help.c_str());
    return kExitUsage;
}

int FileError(const std::string &file, const std::string &reason) {
    std::fprintf(stderr, "wpgconv: %s: %s\n", file.c_str(), reason.c_str());
    return kExitPicture;
}

int StdoutError(const std::string &reason) {
    std::fprintf(stderr, "wpgconv: standard output: cannot write: %s\n", reason.c_str());
    return kExitPicture;
}

bool LoadFilter(vswpghost::Loader &loader) {
    if (loader.Load()) return true;
    std::fprintf(stderr, "wpgconv: cannot load the filter library: %s\n", loader.error().c_str());
    return false;
}

bool ProbeFile(const std::string &path, int32_t &detectedType, std::string &reason) {
    int error = 0;
    vswpghost::BlockFilePtr file(vswpghost::OpenDiskFile(path, &error));
    if (file == nullptr) {
        reason = std::string("cannot open the file: ") + std::strerror(error);
        return false;
    }
    uint8_t head[4] = {};
    uint32_t got = 0;
    // A file shorter than four bytes is no error here: got tells DetectFileType how many bytes
    // count.
    if (file->read(file.get(), head, sizeof head, &got) != 0) {
        reason = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    detectedType = vswpghost::DetectFileType(head, got);
    return true;
}

}  // namespace wpgconv
