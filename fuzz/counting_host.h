// A lean host for fuzzing and for hostile-file tests: it drives the filter through the entry table
// over an in-memory file, in the three host modes of `wpgconv trace` and a fourth that goes back to
// points it passed, and instead of printing the calls it counts them and folds them into a hash. Two runs that make the same calls with the same
// arguments and payloads give the same hash, so the hash stands in for a trace that is too large to
// print.
//
// The host bounds its own work: once a budget is spent it answers 1 to every break and stops
// calling VwStreamRead. A read call then ends at the next break (after one object or one scan
// line), so every input ends in bounded time unless the filter itself fails to come back. The
// budget is in units of work the host can see: an output call is one unit; a VOBJ_TEXT is worth
// kTextUnits, since a record 24 may read up to 32767 characters (and go back) for a text that
// shows at most 506 of them; a resume swap is worth kSwapUnits (a new Proc, an open and a section
// scan). Scan-line bytes and vector payload bytes have budgets of their own.
//
// Header-only, so that the fuzz targets and the tests can share it without a library of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/memory_file.h"
#include "host/stream.h"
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
    uint32_t readCalls = 20000;           // VwStreamRead calls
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
    int32_t openResult = 0;
    int32_t sectionResult = 0;
    int32_t lastReadResult = 0;
    int32_t sectionKind = 0;      // what SO_SECTION_KIND announced (0: nothing)
    uint16_t height = 0;          // of the bitmap header, when one was sent
    uint64_t lineBytes = 0;       // bytes of one scan line of that header
    bool gaveUp = false;          // SO_GIVE_UP was called
    bool ended = false;           // the picture ended by itself (read -1, or bitmap break 2)
    bool budgetSpent = false;     // the host stopped on its own budget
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
    uint64_t hash = 0;            // of every call outside the resume swaps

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

struct HostState {
    Settings settings;
    Outcome out;
    bool muted = false;  // during a resume swap: count, but do not hash
    bool exhausted = false;
    uint8_t bitmapHeader[20] = {};
    bool haveBitmapHeader = false;

    void Mix(const void *bytes, size_t size) {
        if (muted) return;
        const auto *p = static_cast<const uint8_t *>(bytes);
        uint64_t h = out.hash;
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kFnvPrime;
        out.hash = h;
    }
    void MixWord(int64_t value) { Mix(&value, sizeof value); }

    void Spend(uint64_t units) {
        out.units += units;
        if (out.units >= settings.limits.units) exhausted = true;
    }

    void Call(int id) {
        ++out.outputCalls;
        Spend(1);
        MixWord(id);
    }

    // Bytes of one scan line of the picture the bitmap header announced.
    uint64_t LineBytes() const {
        if (!haveBitmapHeader) return 0;
        uint16_t width = 0;
        uint16_t bits = 0;
        std::memcpy(&width, bitmapHeader + 4, 2);
        std::memcpy(&bits, bitmapHeader + 12, 2);
        return (uint64_t{width} * bits + 7) / 8;
    }

    int32_t Answer() const {
        if (exhausted) return 1;
        return settings.mode == Mode::Default ? 0 : 1;
    }
};

inline HostState *From(uint32_t user1, uint32_t user2) {
    return vswpghost::JoinPointer<HostState>(user1, user2);
}

inline int32_t OnBreak(int32_t code, int32_t zero, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_BREAK);
    const int32_t answer = s->Answer();
    s->MixWord(code);
    s->MixWord(zero);
    s->MixWord(answer);
    if (!s->muted) {
        ++s->out.breaks;
        if (code == SO_BREAK_END && s->out.sectionKind == SO_SECTION_BITMAP) s->out.ended = true;
    }
    return answer;
}

inline int32_t OnSectionKind(int32_t kind, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_SECTION_KIND);
    s->MixWord(kind);
    if (!s->muted) s->out.sectionKind = kind;
    return 0;
}

inline int32_t OnGiveUp(int32_t value, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_GIVE_UP);
    s->MixWord(value);
    if (!s->muted) s->out.gaveUp = true;
    return 0;
}

inline int32_t OnVectorHeader(const void *data, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_VECTOR_HEADER);
    s->Mix(data, sizeof(WpgVectorHeader));
    return 0;
}

inline int32_t OnBitmapHeader(const void *data, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_BITMAP_HEADER);
    s->Mix(data, sizeof(WpgBitmapHeader));
    std::memcpy(s->bitmapHeader, data, sizeof s->bitmapHeader);
    s->haveBitmapHeader = true;
    if (!s->muted) {
        std::memcpy(&s->out.height, s->bitmapHeader + 6, 2);
        s->out.lineBytes = s->LineBytes();
    }
    return 0;
}

inline int32_t OnScanLine(const void *data, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_SCAN_LINE);
    const uint64_t n = s->LineBytes();
    // Reading the whole line proves (under ASan) that the filter's buffer holds it.
    s->Mix(data, static_cast<size_t>(n));
    if (!s->muted) {
        ++s->out.scanLines;
        s->out.scanLineBytes += n;
    }
    // Small lines cost little to deliver but still count, so that a huge height of empty lines
    // also spends the budget.
    if (s->out.scanLineBytes + s->out.scanLines >= s->settings.limits.scanLineBytes)
        s->exhausted = true;
    return 0;
}

inline int32_t OnPaletteBegin(uint32_t u1, uint32_t u2) {
    From(u1, u2)->Call(SO_PALETTE_BEGIN);
    return 0;
}

inline int32_t OnPaletteEnd(uint32_t u1, uint32_t u2) {
    From(u1, u2)->Call(SO_PALETTE_END);
    return 0;
}

inline int32_t OnPaletteEntry(int32_t r, int32_t g, int32_t b, uint32_t u1, uint32_t u2) {
    HostState *s = From(u1, u2);
    s->Call(SO_PALETTE_ENTRY);
    s->MixWord(r);
    s->MixWord(g);
    s->MixWord(b);
    return 0;
}

inline void OnDraw(HostState *s, int id, int32_t code, int32_t size, const void *payload) {
    s->Call(id);
    s->MixWord(code);
    s->MixWord(size);
    if (size > 0 && payload != nullptr) s->Mix(payload, static_cast<size_t>(size));
    if (s->muted) return;
    ++s->out.drawCalls;
    if (id == SO_DRAW_OBJECT && code >= 768 && code < 800) ++s->out.objects[code - 768];
    if (id == SO_DRAW_ATTR && code >= 256 && code < 272) ++s->out.attributes[code - 256];
    if (size > 0) s->out.payloadBytes += static_cast<uint64_t>(size);
    // Each payload byte stands for about one byte the filter read: a budget on them bounds the
    // reading of huge point lists and texts.
    if (s->out.payloadBytes >= s->settings.limits.payloadBytes) s->exhausted = true;
    if (size > s->out.largestPayload) s->out.largestPayload = size;
    if (id == SO_DRAW_OBJECT && code == VOBJ_TEXT) s->Spend(kTextUnits - 1);
    if (id == SO_DRAW_OBJECT && code == VOBJ_TEXT && size >= 8 && payload != nullptr) {
        int16_t count = 0;
        std::memcpy(&count, static_cast<const uint8_t *>(payload) + 6, 2);
        if (count > 0 && static_cast<uint32_t>(count) > s->out.largestTextCount)
            s->out.largestTextCount = static_cast<uint32_t>(count);
    }
}

inline int32_t OnDrawObject(int32_t code, int32_t size, const void *payload, uint32_t u1,
                            uint32_t u2) {
    OnDraw(From(u1, u2), SO_DRAW_OBJECT, code, size, payload);
    return 0;
}

inline int32_t OnDrawAttr(int32_t code, int32_t size, const void *payload, uint32_t u1,
                          uint32_t u2) {
    OnDraw(From(u1, u2), SO_DRAW_ATTR, code, size, payload);
    return 0;
}

template <typename Fn>
SoRtn Slot(Fn fn) {
    return reinterpret_cast<SoRtn>(fn);
}

inline void Install(vswpghost::Stream &stream, HostState *state) {
    stream.SetRoutine(SO_BREAK, Slot(&OnBreak));
    stream.SetRoutine(SO_SECTION_KIND, Slot(&OnSectionKind));
    stream.SetRoutine(SO_GIVE_UP, Slot(&OnGiveUp));
    stream.SetRoutine(SO_BITMAP_HEADER, Slot(&OnBitmapHeader));
    stream.SetRoutine(SO_PALETTE_BEGIN, Slot(&OnPaletteBegin));
    stream.SetRoutine(SO_PALETTE_ENTRY, Slot(&OnPaletteEntry));
    stream.SetRoutine(SO_PALETTE_END, Slot(&OnPaletteEnd));
    stream.SetRoutine(SO_SCAN_LINE, Slot(&OnScanLine));
    stream.SetRoutine(SO_VECTOR_HEADER, Slot(&OnVectorHeader));
    stream.SetRoutine(SO_DRAW_OBJECT, Slot(&OnDrawObject));
    stream.SetRoutine(SO_DRAW_ATTR, Slot(&OnDrawAttr));
    stream.SetUserPointer(state);
}

// One stream over its own file object: the first one, or the one of a resume swap.
struct Session {
    std::unique_ptr<vswpghost::MemoryFile> file;
    std::unique_ptr<vswpghost::Stream> stream;

    void Count(Outcome &out) const {
        if (!file) return;
        if (file->readCalls() > out.fileReads) out.fileReads = file->readCalls();
        if (file->seekCalls() > out.fileSeeks) out.fileSeeks = file->seekCalls();
    }
};

inline bool BeginSession(Session &session, const VwRtns &rtns, const std::vector<uint8_t> &bytes,
                         HostState *state) {
    session.file = std::make_unique<vswpghost::MemoryFile>(bytes, state->settings.faults);
    session.stream = std::make_unique<vswpghost::Stream>(rtns);
    if (!session.stream->Begin(session.file->block())) return false;
    Install(*session.stream, state);
    return true;
}

}  // namespace detail

// Reads one picture. Settings::fileType is passed to VwStreamOpen unchanged.
inline Outcome Drive(const VwRtns &rtns, const std::vector<uint8_t> &bytes,
                     const Settings &settings) {
    detail::HostState state;
    state.settings = settings;
    state.out.hash = detail::kFnvOffset;

    detail::Session session;
    const auto finish = [&]() {
        if (session.stream) session.stream->End();
        session.Count(state.out);
        return state.out;
    };
    if (!detail::BeginSession(session, rtns, bytes, &state)) {
        state.out.hostError = true;
        return finish();
    }
    state.out.openResult = session.stream->Open(settings.fileType);
    state.MixWord(state.out.openResult);
    if (state.out.openResult < 0) return finish();
    state.out.sectionResult = session.stream->Section();
    state.MixWord(state.out.sectionResult);
    if (state.out.sectionResult < 0 || state.out.gaveUp) return finish();

    const bool bitmap = state.out.sectionKind == SO_SECTION_BITMAP;
    std::vector<SaveData> marks;  // Rewind: the point after the section and after each read call
    if (settings.mode == Mode::Rewind) marks.push_back(session.stream->Save());
    for (;;) {
        if (state.exhausted || state.out.readCalls >= settings.limits.readCalls) {
            state.out.budgetSpent = true;
            break;
        }
        ++state.out.readCalls;
        const int32_t result = session.stream->Read();
        state.out.lastReadResult = result;
        state.MixWord(result);
        if (!bitmap && result == -1) state.out.ended = true;
        if (state.out.ended) break;
        if (state.exhausted) continue;
        if (settings.mode == Mode::Rewind) {
            // Going back at most half-way each time at most doubles the reading.
            marks.push_back(session.stream->Save());
            const uint32_t n = state.out.readCalls;
            if (n >= 2 && (n & (n - 1)) == 0) {
                const SaveData &back = marks[n / 2 - 1];
                session.stream->Restore(back);
                state.Mix(&back, sizeof back);
                ++state.out.rewinds;
            }
            continue;
        }
        if (settings.mode != Mode::Resume) continue;

        // Save, move to a fresh Proc on a fresh file object, and restore there.
        const SaveData saved = session.stream->Save();
        ++state.out.saves;
        state.Spend(kSwapUnits);
        state.Mix(&saved, sizeof saved);
        session.stream->End();
        session.Count(state.out);
        detail::Session fresh;
        state.muted = true;
        const bool begun = detail::BeginSession(fresh, rtns, bytes, &state);
        const bool reopened = begun && fresh.stream->Open(settings.fileType) >= 0 &&
                              fresh.stream->Section() >= 0;
        state.muted = false;
        session = std::move(fresh);
        if (!reopened) {
            state.out.hostError = true;
            break;
        }
        session.stream->Restore(saved);
        state.Mix(&saved, sizeof saved);
    }
    return finish();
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
