// Pages of a picture that holds several (each end record closes one): `--page all` writes each
// into a file of its own for the formats that hold one page (SVG, PNG), and a conversion that was
// given no --page says on standard error when it wrote only the first of several.
#pragma once

#include <cstddef>
#include <string>

#include "convert/convert.h"
#include "convert_file.h"

namespace wpgconv {

// OUT with the page number before its extension: "out.png", 3 -> "out-3.png"; "out" -> "out-3".
std::string PagePath(const std::string &outPath, size_t page);

// Converts every page of inPath into PagePath(outPath, page), the first page first (its result
// tells how many there are). Stops at the first page that fails; the outcome is that page's, or
// the last page's when all were written, with pages set to the count written.
FileOutcome ConvertAllPages(const VwRtns &rtns, const std::string &inPath, const std::string &outPath,
                            vswpgconv::ConvertOptions options);

// The notice for a conversion of page 1 of a picture of pages, given without --page into a format
// of one page; empty when there was nothing left out.
std::string FirstPageNotice(const std::string &inPath, size_t pages);

}  // namespace wpgconv
