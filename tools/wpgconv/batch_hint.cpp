#include "batch_hint.h"

namespace wpgconv {

namespace {

// The batch form's own options (batch_command.cpp), less -o and --output, which make the batch,
// and --timeout, which one file takes too.
const char *const kBatchOnly[] = {"-r",       "--recursive", "-j",       "--jobs",     "--update",
                                  "--shard",  "--report",    "--progress", "--quiet"};

}  // namespace

std::string BatchOnlyOption(const std::vector<std::string> &args) {
    for (const std::string &arg : args) {
        if (arg == "--") break;
        const std::string name = arg.substr(0, arg.find('='));
        for (const char *option : kBatchOnly)
            if (name == option) return name;
    }
    return {};
}

std::string BatchOnlyMessage(const std::string &option) {
    return "'" + option + "' is an option of the batch form, which writes into a folder: give the folder with -o DIR";
}

}  // namespace wpgconv
