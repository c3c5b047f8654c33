// A lean host for fuzzing and for hostile-file tests: it reads an in-memory file through the read
// loop of our hosts (host/read_loop.h), in the three break policies of `wpgconv trace` and a fourth
// that goes back to points it passed, and instead of printing the calls it counts them and folds
// them into a hash. Two runs that make the same calls with the same arguments and payloads give the
// same hash, so the hash stands in for a trace that is too large to print.
//
// The host bounds its own work: once a budget is spent it asks the loop to stop, which answers 1 to
// every break and makes no further read call. A read call then ends at the next break (after one
// object or one scan line), so every input ends in bounded time unless the filter itself fails to
// come back. The budget is in units of work the host can see: an output call is one unit; a
// VOBJ_TEXT is worth kTextUnits, since a record 24 may read up to 32767 characters (and go back)
// for a text that shows at most 506 of them; a resume swap is worth kSwapUnits (a new Proc, an open
// and a section scan). Scan-line bytes and vector payload bytes have budgets of their own.
//
// Header-only, so that the fuzz targets and the tests can share it without a library of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "host/file_source.h"
#include "host/memory_file.h"
#include "host/read_loop.h"
#include "vswpg/vswpg.h"

namespace vswpgfuzz {

// How the host answers SO_BREAK and whether it moves to a fresh Proc between read calls.
enum class Mode : uint8_t {
    Default,  // answer 0 to every break
    Stop,     // answer 1 to every break
    Resume,   // as Stop; after every read call, save, reopen on a fresh Proc and restore
    Rewind    // as Stop; saves after the section and after every read call, and after read call
              // 2^k (k >= 1) goes back, on the same Proc, to the point saved after call 2^(k-1) - 1
};

constexpr uint32_t kTextUnits = 2048;
constexpr uint32_t kSwapUnits = 3000;

struct Limits {
    uint64_t units = 200000;              // output calls, texts and swaps, weighted as above
    uint32_t readCalls = 20000;           // VwStreamRead calls (the loop's read bound)
    uint64_t scanLineBytes = 1u << 20;    // bytes of delivered scan lines
    uint64_t payloadBytes = 512u << 10;   // bytes of vector payloads
};

struct Settings {
    int32_t fileType = VW_TYPE_WPG;
    Mode mode = Mode::Default;
    vswpghost::MemoryFaults faults{};  // for every file object the host opens
    Limits limits{};
};

struct Outcome {
    vswpghost::ReadEnd end = vswpghost::ReadEnd::Ended;  // how the read loop ended
    int32_t openResult = 0;
    int32_t sectionResult = 0;
    int32_t lastReadResult = 0;
    int32_t sectionKind = 0;      // what SO_SECTION_KIND announced (0: nothing)
    uint16_t height = 0;          // of the bitmap header, when one was sent
    uint64_t lineBytes = 0;       // bytes of one scan line of that header
    bool gaveUp = false;          // SO_GIVE_UP was called
    bool ended = false;           // the picture ended by itself (read -1, or bitmap break 2)
    bool budgetSpent = false;     // the host stopped on its own budget or at its read-call bound
    bool hostError = false;       // a resume reopen failed, or no Proc/CharFile could be made
    uint32_t readCalls = 0;
    uint32_t outputCalls = 0;     // every output call the host received, swaps included
    uint64_t units = 0;           // of the work budget
    uint32_t breaks = 0;
    uint32_t scanLines = 0;
    uint64_t scanLineBytes = 0;
    uint32_t drawCalls = 0;       // SO_DRAW_OBJECT and SO_DRAW_ATTR
    uint64_t payloadBytes = 0;    // their byte counts, added up
    int32_t largestPayload = 0;   // the largest byte count of a draw call
    uint32_t largestTextCount = 0;  // the largest characters count of a VOBJ_TEXT
    uint32_t saves = 0;
    uint32_t rewinds = 0;
    uint32_t fileReads = 0;       // the most read calls one file object received
    uint32_t fileSeeks = 0;       // the most seek calls one file object received
    uint32_t objects[32] = {};    // SO_DRAW_OBJECT calls by code - 768 (VOBJ_...)
    uint32_t attributes[16] = {}; // SO_DRAW_ATTR calls by code - 256 (VATTR_...)
    uint64_t hash = 0;            // of every call outside the resume swaps, and of the results
                                  // of open, section and every read, and the points saved and
                                  // restored

    uint32_t Objects(int32_t code) const {
        return code >= 768 && code < 800 ? objects[code - 768] : 0;
    }
    uint32_t Attributes(int32_t code) const {
        return code >= 256 && code < 272 ? attributes[code - 256] : 0;
    }
};

inline const char *ModeName(Mode mode) {
    constexpr const char *kNames[] = {"default", "stop", "resume", "rewind"};
    return kNames[static_cast<int>(mode)];
}

// The entry table of the filter linked into this program (fuzz targets and tests link the static
// library), filled once.
inline const VwRtns &LinkedRtns() {
    static const VwRtns rtns = [] {
        VwRtns t{};
        VwGetRtns(&t, VW_LEVEL_DO_SPECIAL);
        return t;
    }();
    return rtns;
}

namespace detail {

// FNV-1a, 64-bit.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Counts every call the read loop passes on and folds it into the hash; spends the budget.
class Counter : public vswpghost::ReadListener {
public:
    explicit Counter(const Settings &settings) : limits_(settings.limits), rewinding_(settings.mode == Mode::Rewind) {
        out.hash = kFnvOffset;
    }

    Outcome out;

    void OnSectionKind(int32_t kind) override {
        Call(SO_SECTION_KIND);
        MixWord(kind);
        out.sectionKind = kind;
    }
    void OnGiveUp(int32_t value) override {
        Call(SO_GIVE_UP);
        MixWord(value);
        out.gaveUp = true;
    }
    void OnVectorHeader(const void *header) override {
        Call(SO_VECTOR_HEADER);
        Mix(header, sizeof(WpgVectorHeader));
    }
    void OnBitmapHeader(const void *header) override {
        Call(SO_BITMAP_HEADER);
        Mix(header, sizeof(WpgBitmapHeader));
        WpgBitmapHeader h{};
        std::memcpy(&h, header, sizeof h);
        out.height = h.height;
        out.lineBytes = (uint64_t{h.width} * h.bitsPerPixel + 7) / 8;
    }
    void OnPaletteBegin() override { Call(SO_PALETTE_BEGIN); }
    void OnPaletteEnd() override { Call(SO_PALETTE_END); }
    void OnPaletteEntry(int32_t red, int32_t green, int32_t blue) override {
        Call(SO_PALETTE_ENTRY);
        MixWord(red);
        MixWord(green);
        MixWord(blue);
    }
    void OnScanLine(const void *line, size_t bytes) override {
        Call(SO_SCAN_LINE);
        // Reading the whole line proves (under ASan) that the filter's buffer holds it.
        Mix(line, bytes);
        ++out.scanLines;
        out.scanLineBytes += bytes;
        // Small lines cost little to deliver but still count, so that a huge height of empty
        // lines also spends the budget.
        if (out.scanLineBytes + out.scanLines >= limits_.scanLineBytes) exhausted_ = true;
    }
    void OnDrawObject(int32_t code, int32_t size, const void *payload) override {
        Draw(SO_DRAW_OBJECT, code, size, payload);
    }
    void OnDrawAttr(int32_t code, int32_t size, const void *payload) override {
        Draw(SO_DRAW_ATTR, code, size, payload);
    }
    void OnBreak(int32_t code, int32_t answer) override {
        Call(SO_BREAK);
        MixWord(code);
        MixWord(answer);
        ++out.breaks;
    }
    void OnOtherRoutine(int id) override { Call(id); }
    // A resume swap: counted and paid for, but not hashed.
    void OnSwapCall(int) override {
        ++out.outputCalls;
        Spend(1);
    }

    void OnOpen(int32_t result) override { MixWord(result); }
    void OnSection(int32_t result) override { MixWord(result); }
    void OnRead(int32_t result, bool) override { MixWord(result); }
    void OnSave(const SaveData &data) override {
        ++out.saves;
        Spend(kSwapUnits);
        Mix(&data, sizeof data);
    }
    void OnRestore(const SaveData &data) override {
        if (rewinding_) ++out.rewinds;
        Mix(&data, sizeof data);
    }

    bool WantsStop() override { return exhausted_; }

private:
    void Mix(const void *bytes, size_t size) {
        const auto *p = static_cast<const uint8_t *>(bytes);
        uint64_t h = out.hash;
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
        out.hash = h;
    }
    void MixWord(int64_t value) { Mix(&value, sizeof value); }

    void Spend(uint64_t units) {
        out.units += units;
        if (out.units >= limits_.units) exhausted_ = true;
    }

    void Call(int id) {
        ++out.outputCalls;
        Spend(1);
        MixWord(id);
    }

    void Draw(int id, int32_t code, int32_t size, const void *payload) {
        Call(id);
        MixWord(code);
        MixWord(size);
        if (size > 0 && payload != nullptr) Mix(payload, static_cast<size_t>(size));
        ++out.drawCalls;
        if (id == SO_DRAW_OBJECT && code >= 768 && code < 800) ++out.objects[code - 768];
        if (id == SO_DRAW_ATTR && code >= 256 && code < 272) ++out.attributes[code - 256];
        if (size > 0) out.payloadBytes += static_cast<uint64_t>(size);
        // Each payload byte stands for about one byte the filter read: a budget on them bounds
        // the reading of huge point lists and texts.
        if (out.payloadBytes >= limits_.payloadBytes) exhausted_ = true;
        if (size > out.largestPayload) out.largestPayload = size;
        if (id != SO_DRAW_OBJECT || code != VOBJ_TEXT) return;
        Spend(kTextUnits - 1);
        if (size >= 8 && payload != nullptr) {
            int16_t count = 0;
            std::memcpy(&count, static_cast<const uint8_t *>(payload) + 6, 2);
            if (count > 0 && static_cast<uint32_t>(count) > out.largestTextCount)
                out.largestTextCount = static_cast<uint32_t>(count);
        }
    }

    Limits limits_;
    bool rewinding_;
    bool exhausted_ = false;
};

inline vswpghost::BreakPolicy PolicyOf(Mode mode) {
    constexpr vswpghost::BreakPolicy kPolicies[] = {vswpghost::BreakPolicy::Continue, vswpghost::BreakPolicy::Stop,
                                                    vswpghost::BreakPolicy::Resume, vswpghost::BreakPolicy::Rewind};
    return kPolicies[static_cast<int>(mode)];
}

}  // namespace detail

// Each Open is a fresh MemoryFile over the same bytes (which must outlive the source) with the same
// faults. It remembers the most read and seek calls one of its file objects received.
class FaultySource : public vswpghost::FileSource {
public:
    FaultySource(const std::vector<uint8_t> &bytes, const vswpghost::MemoryFaults &faults)
        : bytes_(bytes), faults_(faults) {}
    BlockFile *Open() override { return (new vswpghost::MemoryFile(bytes_, faults_))->block(); }
    void Release(BlockFile *file) override {
        const vswpghost::MemoryFile *memory = vswpghost::MemoryFile::From(file);
        if (memory == nullptr) return;
        mostReads_ = std::max(mostReads_, memory->readCalls());
        mostSeeks_ = std::max(mostSeeks_, memory->seekCalls());
        delete memory;
    }
    std::optional<uint64_t> Size() override { return bytes_.size(); }

    uint32_t mostReads() const { return mostReads_; }
    uint32_t mostSeeks() const { return mostSeeks_; }

private:
    const std::vector<uint8_t> &bytes_;
    vswpghost::MemoryFaults faults_;
    uint32_t mostReads_ = 0;
    uint32_t mostSeeks_ = 0;
};

// Reads one picture through the host's read loop. Settings::fileType is passed to VwStreamOpen
// unchanged.
inline Outcome Drive(const VwRtns &rtns, const std::vector<uint8_t> &bytes, const Settings &settings) {
    detail::Counter counter(settings);
    FaultySource source(bytes, settings.faults);
    vswpghost::ReadOptions options;
    options.fileType = settings.fileType;
    options.policy = detail::PolicyOf(settings.mode);
    options.maxReadCalls = settings.limits.readCalls;
    const vswpghost::ReadOutcome read = vswpghost::ReadPicture(rtns, source, options, counter);

    Outcome out = counter.out;
    out.end = read.end;
    out.openResult = read.openResult;
    out.sectionResult = read.sectionResult;
    out.lastReadResult = read.lastRead;
    out.ended = read.end == vswpghost::ReadEnd::Ended;
    out.budgetSpent = read.end == vswpghost::ReadEnd::Stopped || read.end == vswpghost::ReadEnd::ReadLimit;
    out.hostError = read.end == vswpghost::ReadEnd::HostError;
    out.readCalls = static_cast<uint32_t>(read.readCalls);
    out.fileReads = source.mostReads();
    out.fileSeeks = source.mostSeeks();
    return out;
}

// The settings a fuzz input carries in its last byte (and, with a fault, the byte before it), as
// libspng's fuzzer does: bits 0-1 the host mode (0 Default, 1 Stop, 2 Resume, 3 Rewind), bit 2
// file type 5001 (else 1507), bits 3-5 a fault: 1 reads fail from the N-th call on, 2 seeks fail
// from the N-th call on, 3 reads give at most N bytes, where N is 1 + the byte before the last;
// other values no fault. Returns the size of the file part.
inline size_t SettingsFromTail(const uint8_t *data, size_t size, Settings &settings) {
    settings = Settings{};
    if (size == 0) return 0;
    const uint8_t b = data[size - 1];
    --size;
    const uint8_t mode = b & 3;
    constexpr Mode kByBits[] = {Mode::Default, Mode::Stop, Mode::Resume, Mode::Rewind};
    settings.mode = kByBits[mode];
    settings.fileType = (b & 4) ? VW_TYPE_WPG_DATA : VW_TYPE_WPG;
    const uint8_t fault = (b >> 3) & 7;
    if (fault >= 1 && fault <= 3 && size > 0) {
        const uint32_t n = 1u + data[size - 1];
        --size;
        if (fault == 1) settings.faults.failReadFrom = n;
        if (fault == 2) settings.faults.failSeekFrom = n;
        if (fault == 3) settings.faults.maxReadBytes = n;
    }
    return size;
}

// The tail byte that selects mode and file type without a fault (the inverse of the above).
inline uint8_t TailByte(Mode mode, int32_t fileType) {
    uint8_t b = static_cast<uint8_t>(mode);
    if (fileType == VW_TYPE_WPG_DATA) b |= 4;
    return b;
}

}  // namespace vswpgfuzz
