/*
 * Turns a command line naming several files into one describe call per file, rebuilding the
 * arguments from the parsed options each time and folding the exit statuses into one.
 */
#include "info_files.h"

#include <algorithm>
#include <cstdio>

namespace wpgconv {

int EachFile(const ParsedArgs &parsed, int (*describe)(const std::vector<std::string> &args)) {
    std::vector<std::string> options;
    for (const auto &[name, value] : parsed.values) {
        options.push_back(name);
        // --json is a flag: a value pushed after it would reach describe as another positional
        // argument.
        if (name != "--json") options.push_back(value);
    }
    // "--" keeps a file named like an option a file.
    options.push_back("--");
    int worst = kExitOk;
    bool first = true;
    for (const std::string &path : parsed.positional) {
        if (!first && !parsed.has("--json")) {
            std::fputs("\n", stdout);
            // describe may write straight to the descriptor, past stdio's buffer, so the blank
            // line is flushed to stay ahead of the next block.
            std::fflush(stdout);
        }
        first = false;
        std::vector<std::string> args = options;
        args.push_back(path);
        const int status = describe(args);
        // A usage error lies in the shared options and would repeat for each file.
        if (status == kExitUsage) return status;
        worst = std::max(worst, status);
    }
    return worst;
}

}  // namespace wpgconv
