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
    ReadLimit,  // 1,000,000 read calls did not end the picture
    HostError   // the host could not go on: no file object, no Proc, or a resume reopen failed
};

struct TraceResult {
    std::string text;  // every line ends in \n (what was not already written to the sink)
    TraceStatus status = TraceStatus::Ok;
    std::string error;  // for a status other than Ok: one line without \n ("read limit", ...)
};

// The file-type number the host opens with: 1507 when the bytes start with FF 57 50 43, else 5001.
int32_t DetectFileType(const uint8_t *bytes, size_t size);
int32_t ChooseFileType(const uint8_t *bytes, size_t size, const TraceOptions &options);

// The output routines of the trace and the lines they print. Install puts a routine in every slot
// 1 to 65 and the recorder's address in the user words; IDs without a known call form print
// "SO <id>".
class Recorder {
public:
    // sink, when given, receives the text whenever enough has gathered (and at Flush).
    explicit Recorder(HostMode mode, std::ostream *sink = nullptr);
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Call after VwLocalUp, which resets every slot.
    void Install(const VwRtns &rtns, Proc *proc);

    // A host line (the newline is added).
    void Line(std::string_view line);
    void Line(std::string_view word, int32_t value);
    void LineHex(std::string_view word, const void *bytes, size_t size);

    // While muted, output routines print nothing and change no state (the resume swap).
    void SetMuted(bool muted) { muted_ = muted; }

    int32_t breakAnswer() const { return mode_ == HostMode::Default ? 0 : 1; }
    int32_t sectionKind() const { return sectionKind_; }
    bool gaveUp() const { return gaveUp_; }
    bool bitmapEnded() const { return bitmapEnded_; }

    // Writes what has gathered to the sink (if any).
    void Flush();
    std::string TakeText();

    // The output routines reach the recorder through these.
    void OnBreak(int32_t code, int32_t answer);
    void OnValue(int id, int32_t value);
    void OnAddress(int id, const void *data);
    void OnNoArg(int id);
    void OnPaletteEntry(int32_t red, int32_t green, int32_t blue);
    void OnDraw(int id, int32_t code, int32_t size, const void *payload);
    void OnOther(int id);

    // The recorder whose trace runs on this thread (for IDs whose call form says nothing of where
    // the user words are).
    static Recorder *Active();
    static void SetActive(Recorder *recorder);

private:
    void Gathered();

    HostMode mode_;
    std::ostream *sink_;
    std::string text_;
    bool muted_ = false;
    int32_t sectionKind_ = 0;
    bool gaveUp_ = false;
    bool bitmapEnded_ = false;
    uint8_t bitmapHeader_[20] = {};
    bool haveBitmapHeader_ = false;
};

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
