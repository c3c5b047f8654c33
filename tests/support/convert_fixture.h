// Converting built WPG bytes in-process, the way wpgconv does: vswpgconv::Convert through the
// linked filter's entry table, into memory, with the working palette reset before and after so
// that tests do not see each other's colours.
#pragma once

#include <cstddef>
#include <string>

#include "convert/convert.h"
#include "convert/sink/output_sink.h"
#include "wpg_builder.h"

namespace wpgtest {

struct Converted {
    vswpgconv::ConvertResult result;
    std::string out;  // what the sink took, whole or in part
};

Converted ConvertBytes(const Bytes &file, const vswpgconv::ConvertOptions &options);
vswpgconv::ConvertResult ConvertInto(const Bytes &file, const vswpgconv::ConvertOptions &options,
                                     vswpgconv::OutputSink &sink);
Converted ConvertBytes(const Bytes &file, vswpgconv::Format format, size_t page = 0, double scale = 1);

// The output of a conversion that must be written, with or without a warning (a test failure
// otherwise).
std::string Output(const Bytes &file, const vswpgconv::ConvertOptions &options);
std::string Output(const Bytes &file, vswpgconv::Format format, size_t page = 0, double scale = 1);

}  // namespace wpgtest
