/*
 * Writes a picture of several pages as one file a page: the output path gets the page number put
 * in, the first conversion tells how many pages there are, and the rest follow in order until one
 * fails.
 */
#include "all_pages.h"

#include <cstdint>

namespace wpgconv {

std::string PagePath(const std::string &outPath, size_t page) {
    const size_t slash = outPath.rfind('/');
    size_t dot = outPath.rfind('.');
    // A dot that starts the name (".png") or lies in a folder's name is no extension.
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Without an extension the number goes at the end: "dir.d/out" with page 3 has its dot at 3
    // and its name at 6, which gives "dir.d/out-3".
    if (dot == std::string::npos || dot <= nameStart) dot = outPath.size();
    return outPath.substr(0, dot) + "-" + std::to_string(page) + outPath.substr(dot);
}

FileOutcome ConvertAllPages(const VwRtns &rtns, const std::string &inPath, const std::string &outPath,
                            vswpgconv::ConvertOptions options) {
    options.page = 1;
    FileOutcome outcome = ConvertFile(rtns, inPath, PagePath(outPath, 1), options);
    if (outcome.status == FileStatus::Failed || outcome.status == FileStatus::Usage) return outcome;
    // A count of 0 is taken as one page: the loop is then skipped and page 1's result stands.
    const size_t pages = outcome.pages == 0 ? 1 : outcome.pages;
    uint64_t bytes = outcome.outputBytes;
    for (size_t page = 2; page <= pages; ++page) {
        options.page = page;
        FileOutcome next = ConvertFile(rtns, inPath, PagePath(outPath, page), options);
        if (next.status == FileStatus::Failed || next.status == FileStatus::Usage) return next;
        // A picture cut short says so on every page: its warning is kept once.
        if (next.status == FileStatus::Partial) outcome = next;
        bytes += next.outputBytes;
    }
    outcome.outputBytes = bytes;
    outcome.pages = pages;
    return outcome;
}

std::string FirstPageNotice(const std::string &inPath, size_t pages) {
    if (pages <= 1) return {};
    return "wpgconv: " + inPath + ": wrote page 1 of " + std::to_string(pages) +
           " (--page N writes another, --page all each into a file of its own)\n";
}

}  // namespace wpgconv
