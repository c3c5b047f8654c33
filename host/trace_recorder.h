// The call recorder: drives the filter as a host would and prints every call that crosses the
// filter's boundary, one line per call, in the order the calls happen (the format of
// `wpgconv trace`). Output routine lines print when the routine is entered, so the calls made
// inside an entry routine come before that entry routine's own line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_source.h"
#include "host/read_loop.h"
#include "vswpg/vswpg.h"

namespace vswpghost {

// How the host answers SO_BREAK and whether it swaps streams between read calls.
enum class HostMode {
    Default,  // answer 0: each picture is read in one VwStreamRead call
    Stop,     // answer 1 to every break
    Resume    // as Stop; after each read that returned 0, save, reopen on a fresh Proc, restore
};

struct TraceOptions {
    int32_t fileType = 0;     // used when forceType is set, passed through unchanged
    bool forceType = false;
    HostMode mode = HostMode::Default;
};

enum class TraceStatus {
    Ok,         // the trace ran to its end (refusals included: the trace shows them)
    ReadLimit,  // the read bound (host/read_loop.h) was reached before the picture ended
    HostError   // the host could not go on: no file object, no Proc, or a resume reopen failed
};

struct TraceResult {
    std::string text;  // every line ends in \n (what was not already written to the sink)
    TraceStatus status = TraceStatus::Ok;
    std::string error;  // for a status other than Ok: one line without \n ("read limit", ...)
};

int32_t ChooseFileType(const uint8_t *bytes, size_t size, const TraceOptions &options);

// Drives the filter through the entry table over the file objects of source and records the trace.
// fileType is passed to VwStreamOpen as given. With a sink, the text goes there as it gathers.
TraceResult Trace(const VwRtns &rtns, FileSource &source, int32_t fileType, HostMode mode,
                  std::ostream *sink = nullptr);

// Drives the filter through the entry table exactly as `wpgconv trace` does over an in-memory file
// and returns the trace text (every line ending in \n). status, when given, receives how it ended.
std::string TraceBytes(const VwRtns &rtns, const std::vector<uint8_t> &file,
                       const TraceOptions &options);
std::string TraceBytes(const VwRtns &rtns, const std::vector<uint8_t> &file,
                       const TraceOptions &options, TraceStatus *status);

// Appends two lowercase hex digits per byte, in memory order.
void AppendHex(std::string &out, const void *bytes, size_t size);

}  // namespace vswpghost
