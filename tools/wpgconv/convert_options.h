// The options that say how a picture is converted (--format, --scale, --dpi, --page, --type, the
// bounds --max-output, --max-pixels, --max-pages, --max-bitmap-pixels and --max-elements,
// --compression), parsed the same for one file and for a batch.
#pragma once

#include <string>
#include <vector>

#include "convert/convert.h"
#include "driver.h"

namespace wpgconv {

// The options of the conversion itself, which both forms of convert take.
extern const std::vector<OptionEntry> kConversionOptions;

// "svg", "png", "pdf" in any case.
bool FormatFromName(std::string name, vswpgconv::Format &format);

// Sets options from the values of those options in parsed (the format is the caller's). False with
// a usage message in error for a value out of range.
bool ParseConvertOptions(const ParsedArgs &parsed, vswpgconv::ConvertOptions &options, std::string &error);

// The value of --timeout (name): seconds above 0, at most a million.
bool ParseSeconds(const std::string &name, const std::string &text, double &seconds, std::string &error);

}  // namespace wpgconv
