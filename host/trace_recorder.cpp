// The call recorder and the host loop of `wpgconv trace`.
#include "host/trace_recorder.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <ostream>
#include <utility>

#include "host/memory_file.h"
#include "host/stream.h"

namespace vswpghost {

namespace {

// Guards the read loop: a picture that never ends is reported, not followed for ever.
constexpr uint64_t kReadLimit = 1000000;

// Text gathered beyond this goes to the sink.
constexpr size_t kFlushSize = 1 << 16;

thread_local Recorder *tActive = nullptr;

Recorder *RecorderOf(uint32_t user1, uint32_t user2) { return JoinPointer<Recorder>(user1, user2); }

// The output routines, one per call form.
int32_t OnBreakCall(int32_t code, int32_t, uint32_t user1, uint32_t user2) {
    Recorder *r = RecorderOf(user1, user2);
    const int32_t answer = r->breakAnswer();
    r->OnBreak(code, answer);
    return answer;
}

int32_t OnSectionKindCall(int32_t kind, uint32_t user1, uint32_t user2) {
    RecorderOf(user1, user2)->OnValue(SO_SECTION_KIND, kind);
    return 0;
}

int32_t OnGiveUpCall(int32_t value, uint32_t user1, uint32_t user2) {
    RecorderOf(user1, user2)->OnValue(SO_GIVE_UP, value);
    return 0;
}

template <int Id>
int32_t OnAddressCall(const void *data, uint32_t user1, uint32_t user2) {
    RecorderOf(user1, user2)->OnAddress(Id, data);
    return 0;
}

template <int Id>
int32_t OnNoArgCall(uint32_t user1, uint32_t user2) {
    RecorderOf(user1, user2)->OnNoArg(Id);
    return 0;
}

int32_t OnPaletteEntryCall(int32_t red, int32_t green, int32_t blue, uint32_t user1, uint32_t user2) {
    RecorderOf(user1, user2)->OnPaletteEntry(red, green, blue);
    return 0;
}

template <int Id>
int32_t OnDrawCall(int32_t code, int32_t size, const void *payload, uint32_t user1, uint32_t user2) {
    RecorderOf(user1, user2)->OnDraw(Id, code, size, payload);
    return 0;
}

// An ID the filter is not known to call: its call form says nothing of where the user words are,
// so it reaches the recorder of this thread's trace.
template <int Id>
void OnOtherCall() {
    if (Recorder *r = Recorder::Active()) r->OnOther(Id);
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
    case SO_BITMAP_HEADER: return reinterpret_cast<SoRtn>(&OnAddressCall<SO_BITMAP_HEADER>);
    case SO_VECTOR_HEADER: return reinterpret_cast<SoRtn>(&OnAddressCall<SO_VECTOR_HEADER>);
    case SO_SCAN_LINE: return reinterpret_cast<SoRtn>(&OnAddressCall<SO_SCAN_LINE>);
    case SO_PALETTE_BEGIN: return reinterpret_cast<SoRtn>(&OnNoArgCall<SO_PALETTE_BEGIN>);
    case SO_PALETTE_END: return reinterpret_cast<SoRtn>(&OnNoArgCall<SO_PALETTE_END>);
    case SO_PALETTE_ENTRY: return reinterpret_cast<SoRtn>(&OnPaletteEntryCall);
    case SO_DRAW_OBJECT: return reinterpret_cast<SoRtn>(&OnDrawCall<SO_DRAW_OBJECT>);
    case SO_DRAW_ATTR: return reinterpret_cast<SoRtn>(&OnDrawCall<SO_DRAW_ATTR>);
    default: return kOtherRoutines[static_cast<size_t>(id - 1)];
    }
}

void AppendNumber(std::string &out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

uint16_t U16At(const uint8_t *bytes, size_t offset) {
    uint16_t v = 0;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// Ends the active recorder of this thread when the trace is over, however it ends.
class ActiveScope {
public:
    explicit ActiveScope(Recorder *recorder) : previous_(Recorder::Active()) {
        Recorder::SetActive(recorder);
    }
    ~ActiveScope() { Recorder::SetActive(previous_); }
    ActiveScope(const ActiveScope &) = delete;
    ActiveScope &operator=(const ActiveScope &) = delete;

private:
    Recorder *previous_;
};

}  // namespace

void AppendHex(std::string &out, const void *bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto *p = static_cast<const uint8_t *>(bytes);
    const size_t at = out.size();
    out.resize(at + 2 * size);
    char *dst = out.data() + at;
    for (size_t i = 0; i < size; ++i) {
        dst[2 * i] = kDigits[p[i] >> 4];
        dst[2 * i + 1] = kDigits[p[i] & 15];
    }
}

int32_t DetectFileType(const uint8_t *bytes, size_t size) {
    static constexpr uint8_t kMagic[4] = {0xFF, 0x57, 0x50, 0x43};
    if (size >= 4 && std::memcmp(bytes, kMagic, 4) == 0) return VW_TYPE_WPG;
    return VW_TYPE_WPG_DATA;
}

int32_t ChooseFileType(const uint8_t *bytes, size_t size, const TraceOptions &options) {
    return options.forceType ? options.fileType : DetectFileType(bytes, size);
}

Recorder::Recorder(HostMode mode, std::ostream *sink) : mode_(mode), sink_(sink) {}

Recorder *Recorder::Active() { return tActive; }
void Recorder::SetActive(Recorder *recorder) { tActive = recorder; }

void Recorder::Install(const VwRtns &rtns, Proc *proc) {
    for (int id = SO_FIRST_ID; id <= SO_LAST_ID; ++id) rtns.SetSoRtn(id, RoutineFor(id), proc);
    uint32_t user1 = 0;
    uint32_t user2 = 0;
    SplitPointer(this, user1, user2);
    rtns.SetUser(user1, user2, proc);
}

void Recorder::Gathered() {
    text_.push_back('\n');
    if (sink_ != nullptr && text_.size() >= kFlushSize) Flush();
}

void Recorder::Line(std::string_view line) {
    text_.append(line);
    Gathered();
}

void Recorder::Line(std::string_view word, int32_t value) {
    text_.append(word);
    text_.push_back(' ');
    AppendNumber(text_, value);
    Gathered();
}

void Recorder::LineHex(std::string_view word, const void *bytes, size_t size) {
    text_.append(word);
    if (size != 0) {
        text_.push_back(' ');
        AppendHex(text_, bytes, size);
    }
    Gathered();
}

void Recorder::Flush() {
    if (sink_ == nullptr || text_.empty()) return;
    sink_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

std::string Recorder::TakeText() {
    std::string out;
    out.swap(text_);
    return out;
}

void Recorder::OnBreak(int32_t code, int32_t answer) {
    if (muted_) return;
    // In a bitmap section only the bitmap reader breaks; its code 2 ends the picture.
    if (code == SO_BREAK_END && sectionKind_ == SO_SECTION_BITMAP) bitmapEnded_ = true;
    text_.append("SO_BREAK ");
    AppendNumber(text_, code);
    text_.push_back(' ');
    AppendNumber(text_, answer);
    Gathered();
}

void Recorder::OnValue(int id, int32_t value) {
    if (muted_) return;
    if (id == SO_SECTION_KIND) {
        sectionKind_ = value;
        Line("SO_SECTION_KIND", value);
    } else {
        gaveUp_ = true;
        Line("SO_GIVE_UP", value);
    }
}

void Recorder::OnAddress(int id, const void *data) {
    if (muted_) return;
    switch (id) {
    case SO_VECTOR_HEADER:
        LineHex("SO_VECTOR_HEADER", data, sizeof(WpgVectorHeader));
        break;
    case SO_BITMAP_HEADER:
        std::memcpy(bitmapHeader_, data, sizeof bitmapHeader_);
        haveBitmapHeader_ = true;
        LineHex("SO_BITMAP_HEADER", data, sizeof bitmapHeader_);
        break;
    default: {
        // One line of the picture the last bitmap header announced, in whole bytes.
        size_t n = 0;
        if (haveBitmapHeader_) {
            const uint64_t width = U16At(bitmapHeader_, 4);
            const uint64_t bits = U16At(bitmapHeader_, 12);
            n = static_cast<size_t>((width * bits + 7) / 8);
        }
        LineHex("SO_SCAN_LINE", data, n);
        break;
    }
    }
}

void Recorder::OnNoArg(int id) {
    if (muted_) return;
    Line(id == SO_PALETTE_BEGIN ? "SO_PALETTE_BEGIN" : "SO_PALETTE_END");
}

void Recorder::OnPaletteEntry(int32_t red, int32_t green, int32_t blue) {
    if (muted_) return;
    text_.append("SO_PALETTE_ENTRY ");
    AppendNumber(text_, red);
    text_.push_back(' ');
    AppendNumber(text_, green);
    text_.push_back(' ');
    AppendNumber(text_, blue);
    Gathered();
}

void Recorder::OnDraw(int id, int32_t code, int32_t size, const void *payload) {
    if (muted_) return;
    text_.append(id == SO_DRAW_OBJECT ? "SO_DRAW_OBJECT " : "SO_DRAW_ATTR ");
    AppendNumber(text_, code);
    text_.push_back(' ');
    AppendNumber(text_, size);
    if (size > 0 && payload != nullptr) {
        text_.push_back(' ');
        AppendHex(text_, payload, static_cast<size_t>(size));
    }
    Gathered();
}

void Recorder::OnOther(int id) {
    if (muted_) return;
    Line("SO", id);
}

TraceResult Trace(const VwRtns &rtns, FileSource &source, int32_t fileType, HostMode mode,
                  std::ostream *sink) {
    TraceResult result;
    Recorder recorder(mode, sink);
    ActiveScope active(&recorder);
    Stream stream(rtns);
    BlockFile *file = source.Open();

    auto finish = [&](TraceStatus status, const char *error) {
        if (status != TraceStatus::Ok) {
            recorder.SetMuted(true);  // a silent clean-up: the trace ends here
            result.error = error;
        }
        BlockFile *held = stream.End();
        if (held != nullptr) source.Release(held);
        result.status = status;
        recorder.Flush();
        result.text = recorder.TakeText();
        return result;
    };

    if (file == nullptr) return finish(TraceStatus::HostError, "cannot open the file");
    if (!stream.Begin(file)) {
        source.Release(file);
        return finish(TraceStatus::HostError, "out of memory");
    }
    recorder.Install(rtns, stream.proc());

    const int32_t opened = stream.Open(fileType);
    recorder.Line("open", opened);
    if (opened < 0) return finish(TraceStatus::Ok, "");

    const int32_t section = stream.Section();
    recorder.Line("section", section);
    if (section != -1 && !recorder.gaveUp()) {
        const bool bitmap = recorder.sectionKind() == SO_SECTION_BITMAP;
        for (uint64_t reads = 0;; ++reads) {
            if (reads == kReadLimit) return finish(TraceStatus::ReadLimit, "read limit");
            const int32_t read = stream.Read();
            recorder.Line("read", read);
            const bool over = bitmap ? recorder.bitmapEnded() : read == -1;
            if (over) break;
            if (mode != HostMode::Resume || read != 0) continue;

            // The swap: save, end this stream, read on from a fresh Proc over a fresh file object.
            const SaveData saved = stream.Save();
            recorder.LineHex("save", &saved, sizeof saved);
            recorder.SetMuted(true);
            source.Release(stream.End());
            file = source.Open();
            if (file == nullptr) return finish(TraceStatus::HostError, "cannot open the file again");
            if (!stream.Begin(file)) {
                source.Release(file);
                return finish(TraceStatus::HostError, "out of memory");
            }
            recorder.Install(rtns, stream.proc());
            if (stream.Open(fileType) < 0 || stream.Section() == -1)
                return finish(TraceStatus::HostError, "the file could not be opened again to resume");
            recorder.SetMuted(false);
            stream.Restore(saved);
            recorder.LineHex("restore", &saved, sizeof saved);
        }
    }
    stream.Close();
    recorder.Line("close");
    return finish(TraceStatus::Ok, "");
}

std::string TraceBytes(const VwRtns &rtns, const std::vector<uint8_t> &file,
                       const TraceOptions &options, TraceStatus *status) {
    MemorySource source(file);
    const int32_t type = ChooseFileType(file.data(), file.size(), options);
    TraceResult result = Trace(rtns, source, type, options.mode);
    if (status != nullptr) *status = result.status;
    return std::move(result.text);
}

std::string TraceBytes(const VwRtns &rtns, const std::vector<uint8_t> &file,
                       const TraceOptions &options) {
    return TraceBytes(rtns, file, options, nullptr);
}

}  // namespace vswpghost
