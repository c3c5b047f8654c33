// The read loop of every host of ours: open, section, read to the end of the picture, close. It
// owns what all of them must agree on: how SO_BREAK is answered (the break policy), when a picture
// is over (a vector read returns -1; a bitmap ends with break code 2), the bound on read calls,
// where the data ran out, and the words for each way a picture cannot be read.
//
// Its user hears every call through a ReadListener: the trace prints them, info counts them, the
// fuzz host hashes them, the converter draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/file_source.h"
#include "vswpg/vswpg.h"

namespace vswpghost {

// How the host answers SO_BREAK, and what it does between read calls.
enum class BreakPolicy : uint8_t {
    Continue,  // answer 0: each picture is read in one VwStreamRead call
    Stop,      // answer 1: each read call ends at the next break (one object, one scan line)
    Resume,    // as Stop; after each read call that did not end the picture, save, read on from
               // a fresh Proc over a fresh file object, and restore there
    Rewind,    // as Stop; saves after the section and after every read call, and after read call
               // 2^k (k >= 1) goes back, on the same Proc, to the point saved after call
               // 2^(k-1) - 1: going back at most half-way each time at most doubles the work
};

// The bound on read calls: a million, or one per byte of the file when that is more. An honest
// picture needs fewer (every read call that does not end it delivers a record of at least two
// bytes, or a scan line of a bitmap of at most 65535 lines); a picture that never ends meets it.
constexpr uint64_t kMinReadCallBound = 1000000;
uint64_t ReadCallBound(uint64_t fileBytes);

struct ReadOptions {
    int32_t fileType = VW_TYPE_WPG;
    BreakPolicy policy = BreakPolicy::Continue;
    uint64_t maxReadCalls = kMinReadCallBound;
    // Take the reader's position (VwStreamTell, VwGetData) after every read call that ends at a
    // break, to tell what was read from beyond the end of the data. Needs a source that knows
    // its size; answered by ReadListener::OnRead.
    bool trackEnd = false;
    // Pass calls on as one read call of the whole picture would make them: every read call opens
    // with VATTR_MODE 1, so a picture read in pieces would otherwise hear the mode fall back to 1
    // before each piece, and draw differently depending on how it was read.
    bool asOneCall = false;
    // trackEnd: called now and then with the share of the file read (0 to 1).
    std::function<void(double)> progress;
    // Save the point after the section, and when the picture is over ask ReadListener::ReadAgain
    // whether to read it once more from there, on the same stream. A benchmark reads one picture
    // many times over one open stream, so that it measures the reading alone.
    bool mayReadAgain = false;
};

// How a host of ours reads a picture it shows (info, the converter): one object or scan line per
// read call, the end of the data tracked, the calls passed on as one read call would make them,
// and the bound for the file's size.
ReadOptions ShowingOptions(int32_t fileType, FileSource &source);

// How reading ended.
enum class ReadEnd : uint8_t {
    Ended,      // the picture is over
    Refused,    // VwStreamOpen refused the file (openResult)
    NoPicture,  // VwStreamSection found no drawing record
    GaveUp,     // SO_GIVE_UP: the vector frame is empty
    ReadLimit,  // maxReadCalls read calls did not end the picture
    Stopped,    // the listener asked to stop
    HostError,  // no file object, no Proc, or a swap that could not open the file again
};

struct ReadOutcome {
    ReadEnd end = ReadEnd::Ended;
    int32_t fileType = 0;
    int32_t openResult = 0;
    int32_t sectionResult = 0;
    int32_t sectionKind = 0;  // what SO_SECTION_KIND announced; 0 when nothing was
    int32_t lastRead = 0;
    uint64_t readCalls = 0;
    uint64_t maxReadCalls = 0;
    // trackEnd: the data ends before the picture does. Bitmaps: a scan line was read from beyond
    // the end (reading stops there: the lines that follow hold nothing of the file). Vector
    // pictures: an object was read from beyond the end, or the data ends with objects after the
    // last end record (or with no end record at all).
    bool truncated = false;
    uint32_t linesFromFile = 0;  // bitmaps: scan lines wholly within the data
    uint32_t linesAnnounced = 0; // bitmaps: the height of the bitmap header
    bool objectBeyondEnd = false;  // vector pictures: an object reached past the end of the data
    std::string hostError;       // what failed, for HostError
    // Refused, NoPicture and GaveUp: what the words for such a file need to know of it.
    std::optional<uint64_t> fileBytes;  // its size, when the source knows it
    bool wpgHeader = false;             // it starts with the WPG signature FF 57 50 43
};

// One line, without a newline, for an outcome other than Ended: the words every host of ours
// prints ("no picture found: ...", "the picture does not end within 1,000,000 read calls").
std::string ReadFailure(const ReadOutcome &outcome);

// The warning for a truncated picture: "the file ends before the picture does: 812 of 2000 lines".
std::string TruncationWarning(const ReadOutcome &outcome);

// The bytes of one scan line of a bitmap: its pixels packed, the last byte filled up.
constexpr uint64_t BitmapLineBytes(uint64_t width, uint64_t bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

// A count as the messages write it, with commas between the thousands: 1,000,000.
std::string WithThousands(uint64_t value);

// The words for a negative result of VwStreamOpen.
std::string OpenRefusal(int32_t result, int32_t fileType);

// The file-type number a host opens with: 1507 when the bytes start with FF 57 50 43, else 5001.
int32_t DetectFileType(const uint8_t *bytes, size_t size);

// Everything a host hears while the loop reads. Each output routine call arrives as it happens;
// the entry routines' results after they return. Defaults do nothing.
class ReadListener {
public:
    virtual ~ReadListener() = default;

    virtual void OnSectionKind(int32_t kind) { (void)kind; }
    virtual void OnGiveUp(int32_t value) { (void)value; }
    virtual void OnVectorHeader(const void *header) { (void)header; }  // 20 bytes
    virtual void OnBitmapHeader(const void *header) { (void)header; }  // 20 bytes
    virtual void OnPaletteBegin() {}
    virtual void OnPaletteEntry(int32_t red, int32_t green, int32_t blue) { (void)red, (void)green, (void)blue; }
    virtual void OnPaletteEnd() {}
    // bytes: (width x bits per pixel + 7) / 8 of the last bitmap header (0 before any).
    virtual void OnScanLine(const void *line, size_t bytes) { (void)line, (void)bytes; }
    virtual void OnDrawObject(int32_t code, int32_t size, const void *payload) { (void)code, (void)size, (void)payload; }
    virtual void OnDrawAttr(int32_t code, int32_t size, const void *payload) { (void)code, (void)size, (void)payload; }
    // After the loop chose its answer.
    virtual void OnBreak(int32_t code, int32_t answer) { (void)code, (void)answer; }
    // An output routine the filter is not known to call.
    virtual void OnOtherRoutine(int id) { (void)id; }
    // Any output routine call during a resume swap (which is otherwise not heard).
    virtual void OnSwapCall(int id) { (void)id; }

    // A stream was begun: the first one, and the one of each resume swap. For a listener that
    // looks into the filter's state while it hears the calls (the tests of the readers).
    virtual void OnStream(Proc *proc, CharFile *file) { (void)proc, (void)file; }
    virtual void OnOpen(int32_t result) { (void)result; }
    virtual void OnSection(int32_t result) { (void)result; }
    // After each read call. fromBeyondEnd (trackEnd only): what this call delivered was read,
    // at least in part, from beyond the end of the data; the host should not show it.
    virtual void OnRead(int32_t result, bool fromBeyondEnd) { (void)result, (void)fromBeyondEnd; }
    virtual void OnSave(const SaveData &data) { (void)data; }
    virtual void OnRestore(const SaveData &data) { (void)data; }
    virtual void OnClose() {}

    // mayReadAgain: asked when the picture is over (not when trackEnd ends a bitmap at the end of
    // its data). True restores the point after the section (heard as OnRestore) and reads the
    // picture again; the counts of the outcome (read calls, lines, truncation) are those of the
    // last reading.
    virtual bool ReadAgain() { return false; }

    // Asked at every break and before every read call: true ends reading (the loop answers 1 to
    // the breaks from then on and makes no further read call; the outcome is Stopped).
    virtual bool WantsStop() { return false; }
};

// Reads the picture of source through rtns.
ReadOutcome ReadPicture(const VwRtns &rtns, FileSource &source, const ReadOptions &options,
                        ReadListener &listener);

}  // namespace vswpghost
