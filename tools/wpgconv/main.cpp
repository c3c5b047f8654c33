// wpgconv: the project's command-line host for the WPG import filter. It loads libvswpg.so, gets
// the entry table from VwGetRtns and drives the filter through it, as any host would.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "driver.h"
#include "vswpg/vswpg.h"

namespace {

void PrintGlobalHelp(std::FILE *out) {
    std::fprintf(out,
                 "Usage: wpgconv COMMAND [OPTIONS] FILE\n"
                 "  or:  wpgconv --help | --version\n"
                 "\n"
                 "Reads WPG pictures (WordPerfect Graphics) through the import filter libvswpg.so.\n"
                 "\n"
                 "Commands:\n");
    // Names in a column of their own, two spaces from the summaries, as in the options below.
    int width = 0;
    for (const wpgconv::Command &c : wpgconv::Commands()) width = std::max(width, static_cast<int>(std::strlen(c.name)));
    for (const wpgconv::Command &c : wpgconv::Commands()) std::fprintf(out, "  %-*s  %s\n", width, c.name, c.summary);
    std::fprintf(out,
                 "\n"
                 "Options:\n"
                 "  -h, --help   show this help; 'wpgconv COMMAND --help' shows a command's own\n"
                 "  --version    show the version of wpgconv and the build time of the filter\n"
                 "\n"
                 "Environment:\n"
                 "  VSWPG_LIBRARY  path of libvswpg.so (default: beside wpgconv, then the\n"
                 "                 installed library folder)\n"
                 "\n"
                 "Exit status:\n"
                 "  0 success, 1 the file cannot be read as a picture, 2 usage error.\n");
}

// The version of wpgconv and the build date and time the loaded filter reports.
int PrintVersion() {
    std::printf("wpgconv %s\n", VSWPG_VERSION_STRING);
    vswpghost::Loader loader;
    if (!wpgconv::LoadFilter(loader)) return wpgconv::kExitPicture;
    // Requests 8 and 9 write "Mmm dd yyyy" (12 bytes) and "hh:mm:ss" (9 bytes) with the NUL.
    char date[32] = {};
    char time[32] = {};
    if (loader.rtns().GetInfo(date, VW_INFO_BUILD_DATE, nullptr) != 1 ||
        loader.rtns().GetInfo(time, VW_INFO_BUILD_TIME, nullptr) != 1) {
        std::fprintf(stderr, "wpgconv: the filter library does not tell its build time\n");
        return wpgconv::kExitPicture;
    }
    date[sizeof date - 1] = '\0';
    time[sizeof time - 1] = '\0';
    std::printf("filter library %s, built %s %s\n", loader.path().c_str(), date, time);
    return wpgconv::kExitOk;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintGlobalHelp(stderr);
        return wpgconv::kExitUsage;
    }
    const std::string &first = args[0];
    if (first == "-h" || first == "--help") {
        PrintGlobalHelp(stdout);
        return wpgconv::kExitOk;
    }
    if (first == "--version") return PrintVersion();
    if (first == "help") {
        if (args.size() == 1) {
            PrintGlobalHelp(stdout);
            return wpgconv::kExitOk;
        }
        for (const wpgconv::Command &c : wpgconv::Commands())
            if (args[1] == c.name) {
                std::fputs(c.help, stdout);
                return wpgconv::kExitOk;
            }
        return wpgconv::UsageError("", "unknown command '" + args[1] + "'");
    }
    for (const wpgconv::Command &c : wpgconv::Commands())
        if (first == c.name) {
            // Whatever runs out of memory unwinds to here, removing any temporary output on the way.
            try {
                return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
            } catch (const std::bad_alloc &) {
                std::fprintf(stderr, "wpgconv: out of memory while running '%s'\n", c.name);
                return wpgconv::kExitPicture;
            }
        }
    if (first.size() > 1 && first[0] == '-') return wpgconv::UsageError("", "unknown option '" + first + "'");
    return wpgconv::UsageError("", "unknown command '" + first + "'");
}
