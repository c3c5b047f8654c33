// The read loop and the output routines it installs. Every output routine reaches the loop's
// state through the user words, and the listener through it; the routines whose call form says
// nothing of the user words reach the loop of this thread.
#include "host/read_loop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "host/stream.h"

namespace vswpghost {

namespace {

// The state the output routines share with the loop.
struct LoopState {
    LoopState(ReadListener &l, BreakPolicy p) : listener(l), policy(p) {}

    ReadListener &listener;
    BreakPolicy policy;
    bool swapping = false;  // a resume swap: calls go to OnSwapCall only
    bool asOneCall = false;
    bool callOpening = false;  // no output call yet in this read call, and it is not the first
    bool stopped = false;   // the listener asked to stop

    int32_t sectionKind = 0;
    bool gaveUp = false;
    bool bitmapEnded = false;
    uint8_t bitmapHeader[20] = {};
    bool haveBitmapHeader = false;

    // Vector pictures: whether objects came after the last end record, and whether one came at
    // all, as they stood before the last break with code 2 (which is the end of the data when
    // the read call then returns -1, and an end record otherwise).
    bool objectSinceEnd = false;
    bool endRecordSeen = false;
    bool objectSinceEndBeforeLastTwo = false;
    bool endRecordSeenBeforeLastTwo = false;

    // Forgets what one reading of the picture learnt, to read it again.
    void ReadAgain() {
        bitmapEnded = false;
        objectSinceEnd = endRecordSeen = false;
        objectSinceEndBeforeLastTwo = endRecordSeenBeforeLastTwo = false;
    }

    bool Stopping() {
        if (!stopped && listener.WantsStop()) stopped = true;
        return stopped;
    }

    size_t LineBytes() const {
        if (!haveBitmapHeader) return 0;
        uint16_t width = 0, bits = 0;
        std::memcpy(&width, bitmapHeader + 4, 2);
        std::memcpy(&bits, bitmapHeader + 12, 2);
        return static_cast<size_t>(BitmapLineBytes(width, bits));
    }
};

thread_local LoopState *tActive = nullptr;

LoopState *From(uint32_t user1, uint32_t user2) { return JoinPointer<LoopState>(user1, user2); }

int32_t OnBreakCall(int32_t code, int32_t, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    const int32_t answer = (s->policy != BreakPolicy::Continue || s->Stopping()) ? 1 : 0;
    if (s->swapping) {
        s->listener.OnSwapCall(SO_BREAK);
        return answer;
    }
    s->callOpening = false;
    if (s->sectionKind == SO_SECTION_BITMAP) {
        if (code == SO_BREAK_END) s->bitmapEnded = true;
    } else if (code == SO_BREAK_END) {
        s->objectSinceEndBeforeLastTwo = s->objectSinceEnd;
        s->endRecordSeenBeforeLastTwo = s->endRecordSeen;
        s->objectSinceEnd = false;
        s->endRecordSeen = true;
    } else {
        s->objectSinceEnd = true;
    }
    s->listener.OnBreak(code, answer);
    return answer;
}

int32_t OnSectionKindCall(int32_t kind, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(SO_SECTION_KIND), 0;
    s->sectionKind = kind;
    s->listener.OnSectionKind(kind);
    return 0;
}

int32_t OnGiveUpCall(int32_t value, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(SO_GIVE_UP), 0;
    s->gaveUp = true;
    s->listener.OnGiveUp(value);
    return 0;
}

int32_t OnVectorHeaderCall(const void *data, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(SO_VECTOR_HEADER), 0;
    s->listener.OnVectorHeader(data);
    return 0;
}

int32_t OnBitmapHeaderCall(const void *data, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(SO_BITMAP_HEADER), 0;
    std::memcpy(s->bitmapHeader, data, sizeof s->bitmapHeader);
    s->haveBitmapHeader = true;
    s->listener.OnBitmapHeader(data);
    return 0;
}

int32_t OnScanLineCall(const void *data, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(SO_SCAN_LINE), 0;
    s->listener.OnScanLine(data, s->LineBytes());
    return 0;
}

template <int Id>
int32_t OnNoArgCall(uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(Id), 0;
    if (Id == SO_PALETTE_BEGIN)
        s->listener.OnPaletteBegin();
    else
        s->listener.OnPaletteEnd();
    return 0;
}

int32_t OnPaletteEntryCall(int32_t red, int32_t green, int32_t blue, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(SO_PALETTE_ENTRY), 0;
    s->listener.OnPaletteEntry(red, green, blue);
    return 0;
}

template <int Id>
int32_t OnDrawCall(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2) {
    LoopState *s = From(user1, user2);
    if (s->swapping) return s->listener.OnSwapCall(Id), 0;
    const bool opening = std::exchange(s->callOpening, false);
    if (opening && Id == SO_DRAW_ATTR && code == VATTR_MODE) return 0;
    if (Id == SO_DRAW_OBJECT)
        s->listener.OnDrawObject(code, size, payload);
    else
        s->listener.OnDrawAttr(code, size, payload);
    return 0;
}

template <int Id>
void OnOtherCall() {
    LoopState *s = tActive;
    if (s == nullptr) return;
    if (s->swapping)
        s->listener.OnSwapCall(Id);
    else
        s->listener.OnOtherRoutine(Id);
}

template <int... Ids>
constexpr auto MakeOtherTable(std::integer_sequence<int, Ids...>) {
    return std::array<SoRtn, sizeof...(Ids)>{&OnOtherCall<Ids + 1>...};
}

const auto kOtherRoutines = MakeOtherTable(std::make_integer_sequence<int, SO_COUNT>{});

SoRtn RoutineFor(int id) {
    switch (id) {
    case SO_BREAK: return reinterpret_cast<SoRtn>(&OnBreakCall);
    case SO_SECTION_KIND: return reinterpret_cast<SoRtn>(&OnSectionKindCall);
    case SO_GIVE_UP: return reinterpret_cast<SoRtn>(&OnGiveUpCall);
    case SO_BITMAP_HEADER: return reinterpret_cast<SoRtn>(&OnBitmapHeaderCall);
    case SO_VECTOR_HEADER: return reinterpret_cast<SoRtn>(&OnVectorHeaderCall);
    case SO_SCAN_LINE: return reinterpret_cast<SoRtn>(&OnScanLineCall);
    case SO_PALETTE_BEGIN: return reinterpret_cast<SoRtn>(&OnNoArgCall<SO_PALETTE_BEGIN>);
    case SO_PALETTE_END: return reinterpret_cast<SoRtn>(&OnNoArgCall<SO_PALETTE_END>);
    case SO_PALETTE_ENTRY: return reinterpret_cast<SoRtn>(&OnPaletteEntryCall);
    case SO_DRAW_OBJECT: return reinterpret_cast<SoRtn>(&OnDrawCall<SO_DRAW_OBJECT>);
    case SO_DRAW_ATTR: return reinterpret_cast<SoRtn>(&OnDrawCall<SO_DRAW_ATTR>);
    default: return kOtherRoutines[static_cast<size_t>(id - 1)];
    }
}

void Install(Stream &stream, LoopState &state) {
    for (int id = SO_FIRST_ID; id <= SO_LAST_ID; ++id) stream.SetRoutine(id, RoutineFor(id));
    stream.SetUserPointer(&state);
    state.listener.OnStream(stream.proc(), stream.file());
}

// Makes the loop of this thread known to the routines without user words, for one reading.
class ActiveScope {
public:
    explicit ActiveScope(LoopState *state) : previous_(tActive) { tActive = state; }
    ~ActiveScope() { tActive = previous_; }
    ActiveScope(const ActiveScope &) = delete;
    ActiveScope &operator=(const ActiveScope &) = delete;

private:
    LoopState *previous_;
};

}  // namespace

std::string WithThousands(uint64_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

uint64_t ReadCallBound(uint64_t fileBytes) { return std::max(kMinReadCallBound, fileBytes); }

ReadOptions ShowingOptions(int32_t fileType, FileSource &source) {
    ReadOptions options;
    options.fileType = fileType;
    options.policy = BreakPolicy::Stop;
    options.trackEnd = true;
    options.asOneCall = true;
    options.maxReadCalls = ReadCallBound(source.Size().value_or(0));
    return options;
}

int32_t DetectFileType(const uint8_t *bytes, size_t size) {
    static constexpr uint8_t kMagic[4] = {0xFF, 0x57, 0x50, 0x43};
    if (size >= 4 && std::memcmp(bytes, kMagic, 4) == 0) return VW_TYPE_WPG;
    return VW_TYPE_WPG_DATA;
}

std::string OpenRefusal(int32_t result, int32_t fileType) {
    switch (result) {
    case VW_ERR_FILE_TYPE:
        return "file type " + std::to_string(fileType) +
               " is not one this filter reads (it reads 1507, a WPG file with its header, and 5001, "
               "WPG records without a header)";
    case VW_ERR_PROTECTED: return "protected (encrypted) file: the filter cannot read it";
    case VW_ERR_NO_MEMORY: return "out of memory: the filter could not allocate its line buffer";
    case VW_ERR_UNSUPPORTED: return "unsupported WPG file (its second type byte is 48)";
    default: return "the filter refused the file (open result " + std::to_string(result) + ")";
    }
}

// Plain words for a file in which the filter finds no picture, or whose protection word it reads
// from beyond the end of a short file: empty when the filter's own reason should stand.
std::string NotAPicture(const ReadOutcome &outcome) {
    // The signature, the data offset, two type bytes, the version and the protection word.
    constexpr uint64_t kHeaderBytes = 16;
    if (outcome.fileBytes && *outcome.fileBytes < kHeaderBytes)
        return "too short to be a WPG picture (" + std::to_string(*outcome.fileBytes) +
               (*outcome.fileBytes == 1 ? " byte)" : " bytes)");
    if (outcome.end != ReadEnd::Refused && !outcome.wpgHeader) return "not a WPG picture";
    return {};
}

std::string ReadFailure(const ReadOutcome &outcome) {
    const std::string plain = outcome.end == ReadEnd::NoPicture || outcome.end == ReadEnd::GaveUp ||
                                      (outcome.end == ReadEnd::Refused && outcome.openResult == VW_ERR_PROTECTED)
                                  ? NotAPicture(outcome)
                                  : std::string();
    if (!plain.empty()) return plain;
    switch (outcome.end) {
    case ReadEnd::Ended: return {};
    case ReadEnd::Refused: return OpenRefusal(outcome.openResult, outcome.fileType);
    case ReadEnd::NoPicture: return "no picture found: the data ends before any drawing or bitmap record";
    case ReadEnd::GaveUp:
        return "the picture was given up: its frame is empty (no start record before the first drawing "
               "record, or a width or height of 0 or 32768 or more)";
    case ReadEnd::ReadLimit:
        return "the picture does not end within " + WithThousands(outcome.maxReadCalls) + " read calls";
    case ReadEnd::Stopped: return "reading was stopped";
    case ReadEnd::HostError: return outcome.hostError;
    }
    return {};
}

std::string TruncationWarning(const ReadOutcome &outcome) {
    const std::string words = "the file ends before the picture does";
    if (outcome.sectionKind == SO_SECTION_BITMAP)
        return words + ": " + WithThousands(outcome.linesFromFile) + " of " + WithThousands(outcome.linesAnnounced) +
               " lines";
    if (outcome.objectBeyondEnd) return words + ": the last object reaches past the end of the data and is left out";
    return words + ": no end record follows the last object";
}

ReadOutcome ReadPicture(const VwRtns &rtns, FileSource &source, const ReadOptions &options,
                        ReadListener &listener) {
    ReadOutcome out;
    out.fileType = options.fileType;
    out.maxReadCalls = options.maxReadCalls;
    LoopState state(listener, options.policy);
    state.asOneCall = options.asOneCall;
    ActiveScope active(&state);
    Stream stream(rtns);
    // The end of the data, when tracked and known (UINT64_MAX otherwise, where nothing lies beyond).
    const std::optional<uint64_t> known = options.trackEnd ? source.Size() : std::nullopt;
    const bool tracking = known.has_value();
    const uint64_t dataEnd = known.value_or(UINT64_MAX);

    const auto finish = [&](ReadEnd end) {
        out.end = end;
        out.sectionKind = state.sectionKind;
        if (end == ReadEnd::Refused || end == ReadEnd::NoPicture || end == ReadEnd::GaveUp) {
            // Only a file that holds no picture is looked at once more, from a file object of its own.
            out.fileBytes = source.Size();
            if (BlockFile *probe = source.Open()) {
                uint8_t head[4] = {};
                uint32_t got = 0;
                if (probe->read(probe, head, sizeof head, &got) == 0) out.wpgHeader = DetectFileType(head, got) == VW_TYPE_WPG;
                source.Release(probe);
            }
        }
        if (end != ReadEnd::Ended && end != ReadEnd::Refused && end != ReadEnd::NoPicture && end != ReadEnd::GaveUp) {
            // A silent clean-up: the listener heard the end already.
            state.swapping = true;
        }
        const bool open = stream.isOpen();
        BlockFile *held = stream.End();
        if (open && !state.swapping) listener.OnClose();
        if (held != nullptr) source.Release(held);
        return out;
    };
    const auto hostError = [&](const char *what) {
        out.hostError = what;
        return finish(ReadEnd::HostError);
    };

    BlockFile *file = source.Open();
    if (file == nullptr) return hostError("cannot open the file");
    if (!stream.Begin(file)) {
        source.Release(file);
        return hostError("out of memory: the filter could not start a stream");
    }
    Install(stream, state);

    out.openResult = stream.Open(options.fileType);
    listener.OnOpen(out.openResult);
    if (out.openResult < 0) return finish(ReadEnd::Refused);
    out.sectionResult = stream.Section();
    listener.OnSection(out.sectionResult);
    if (out.sectionResult == -1) return finish(ReadEnd::NoPicture);
    if (state.gaveUp) return finish(ReadEnd::GaveUp);

    const bool bitmap = state.sectionKind == SO_SECTION_BITMAP;
    if (bitmap && state.haveBitmapHeader) {
        uint16_t height = 0;
        std::memcpy(&height, state.bitmapHeader + 6, 2);
        out.linesAnnounced = height;
    }
    std::vector<SaveData> marks;  // Rewind: the point after the section and after each read call
    const SaveData start = options.policy == BreakPolicy::Rewind || options.mayReadAgain ? stream.Save() : SaveData{};
    if (options.policy == BreakPolicy::Rewind) marks.push_back(start);
    for (;;) {
        if (state.Stopping()) return finish(ReadEnd::Stopped);
        if (out.readCalls >= options.maxReadCalls) return finish(ReadEnd::ReadLimit);
        state.callOpening = state.asOneCall && out.readCalls != 0;
        ++out.readCalls;
        const int32_t read = stream.Read();
        out.lastRead = read;
        const bool over = bitmap ? state.bitmapEnded : read == -1;

        // Where the reader stands after a call that ended at a break tells whether what it
        // delivered came from the data: past its end the filter reads bytes of 255. At the end of a
        // vector picture the reader has read the 255 that ends the data, one byte past it.
        bool beyond = false;
        if (tracking && read != -1) {
            const SaveData at = stream.Save();
            beyond = at.savedPosition > dataEnd;
            if (options.progress && out.readCalls % 1024 == 0 && dataEnd != 0)
                options.progress(std::min(1.0, static_cast<double>(at.savedPosition) / static_cast<double>(dataEnd)));
        }
        listener.OnRead(read, beyond);
        if (beyond) {
            out.truncated = true;
            out.objectBeyondEnd = !bitmap;
            if (bitmap) return finish(ReadEnd::Ended);
        } else if (bitmap) {
            ++out.linesFromFile;
        }
        if (over) {
            if (!bitmap && tracking)
                out.truncated = out.truncated || state.objectSinceEndBeforeLastTwo || !state.endRecordSeenBeforeLastTwo;
            if (!options.mayReadAgain || !listener.ReadAgain()) break;
            stream.Restore(start);
            listener.OnRestore(start);
            state.ReadAgain();
            out.readCalls = 0;
            out.truncated = out.objectBeyondEnd = false;
            out.linesFromFile = 0;
            marks.resize(std::min<size_t>(marks.size(), 1));
            continue;
        }
        if (state.Stopping()) continue;

        if (options.policy == BreakPolicy::Rewind) {
            marks.push_back(stream.Save());
            const uint64_t n = out.readCalls;
            if (n >= 2 && (n & (n - 1)) == 0) {
                const SaveData &back = marks[n / 2 - 1];
                stream.Restore(back);
                listener.OnRestore(back);
            }
            continue;
        }
        if (options.policy != BreakPolicy::Resume) continue;

        // The swap: save, end this stream, read on from a fresh Proc over a fresh file object.
        const SaveData saved = stream.Save();
        listener.OnSave(saved);
        state.swapping = true;
        source.Release(stream.End());
        file = source.Open();
        if (file == nullptr) return hostError("cannot open the file again");
        if (!stream.Begin(file)) {
            source.Release(file);
            return hostError("out of memory: the filter could not start a stream");
        }
        Install(stream, state);
        if (stream.Open(options.fileType) < 0 || stream.Section() == -1)
            return hostError("the file could not be opened again to resume");
        state.swapping = false;
        stream.Restore(saved);
        listener.OnRestore(saved);
    }
    return finish(ReadEnd::Ended);
}

}  // namespace vswpghost
