// The call recorder: a listener of the read loop that prints each call as trace.md words it.
#include "host/trace_recorder.h"

#include <charconv>
#include <cstring>
#include <ostream>
#include <utility>

#include "host/memory_file.h"

namespace vswpghost {

namespace {

// Text gathered beyond this goes to the sink.
constexpr size_t kFlushSize = 1 << 16;

// The longest int64_t takes 20 characters with its sign, so 24 always suffice and the error code
// of to_chars need not be looked at. No terminating zero is written, hence the append by range.
void AppendNumber(std::string &out, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

BreakPolicy PolicyOf(HostMode mode) {
    switch (mode) {
    case HostMode::Default: return BreakPolicy::Continue;
    case HostMode::Stop: return BreakPolicy::Stop;
    case HostMode::Resume: return BreakPolicy::Resume;
    }
    // Reached only by a value outside the enumerators, which is then traced like Default.
    return BreakPolicy::Continue;
}

// Prints every call it hears, one line each.
class Recorder : public ReadListener {
public:
    // The sink is borrowed and may be null; the text then stays in text_ until TakeText.
    explicit Recorder(std::ostream *sink) : sink_(sink) {}

    void Flush() {
        if (sink_ == nullptr || text_.empty()) return;
        sink_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }
    // The exchange leaves text_ empty, not merely moved from, so the recorder could go on
    // gathering.
    std::string TakeText() { return std::exchange(text_, {}); }

    void OnSectionKind(int32_t kind) override { Line("SO_SECTION_KIND", kind); }
    void OnGiveUp(int32_t value) override { Line("SO_GIVE_UP", value); }
    void OnVectorHeader(const void *header) override { LineHex("SO_VECTOR_HEADER", header, sizeof(WpgVectorHeader)); }
    void OnBitmapHeader(const void *header) override { LineHex("SO_BITMAP_HEADER", header, sizeof(WpgBitmapHeader)); }
    void OnPaletteBegin() override { Line("SO_PALETTE_BEGIN"); }
    void OnPaletteEnd() override { Line("SO_PALETTE_END"); }
    void OnPaletteEntry(int32_t red, int32_t green, int32_t blue) override {
        text_.append("SO_PALETTE_ENTRY ");
        AppendNumber(text_, red);
        text_.push_back(' ');
        AppendNumber(text_, green);
        text_.push_back(' ');
        AppendNumber(text_, blue);
        Gathered();
    }
    void OnScanLine(const void *line, size_t bytes) override { LineHex("SO_SCAN_LINE", line, bytes); }
    void OnDrawObject(int32_t code, int32_t size, const void *payload) override {
        Draw("SO_DRAW_OBJECT ", code, size, payload);
    }
    void OnDrawAttr(int32_t code, int32_t size, const void *payload) override {
        Draw("SO_DRAW_ATTR ", code, size, payload);
    }
    void OnBreak(int32_t code, int32_t answer) override {
        text_.append("SO_BREAK ");
        AppendNumber(text_, code);
        text_.push_back(' ');
        AppendNumber(text_, answer);
        Gathered();
    }
    void OnOtherRoutine(int id) override { Line("SO", id); }
    void OnOpen(int32_t result) override { Line("open", result); }
    void OnSection(int32_t result) override { Line("section", result); }
    // The second argument is dropped: it has a meaning only with trackEnd, which Trace leaves off.
    void OnRead(int32_t result, bool) override { Line("read", result); }
    void OnSave(const SaveData &data) override { LineHex("save", &data, sizeof data); }
    void OnRestore(const SaveData &data) override { LineHex("restore", &data, sizeof data); }
    void OnClose() override { Line("close"); }

private:
    // Ends every line. Flushing is considered only after the newline, so the sink gets whole
    // lines, and text_ outgrows kFlushSize by less than one line.
    void Gathered() {
        text_.push_back('\n');
        if (sink_ != nullptr && text_.size() >= kFlushSize) Flush();
    }
    void Line(std::string_view line) {
        text_.append(line);
        Gathered();
    }
    void Line(std::string_view word, int32_t value) {
        text_.append(word);
        text_.push_back(' ');
        AppendNumber(text_, value);
        Gathered();
    }
    void LineHex(std::string_view word, const void *bytes, size_t size) {
        text_.append(word);
        // With no bytes the word stands alone, without a trailing space, as for a scan line heard
        // before any bitmap header.
        if (size != 0) {
            text_.push_back(' ');
            AppendHex(text_, bytes, size);
        }
        Gathered();
    }
    // Here word brings its own trailing space, unlike in Line and LineHex. Code 5 with size 2 and
    // the bytes 0a ff gives "SO_DRAW_OBJECT 5 2 0aff".
    void Draw(std::string_view word, int32_t code, int32_t size, const void *payload) {
        text_.append(word);
        AppendNumber(text_, code);
        text_.push_back(' ');
        AppendNumber(text_, size);
        // The size is printed as it came, even when negative, but the bytes only when there are
        // some: a negative size cast to size_t would become a huge count.
        if (size > 0 && payload != nullptr) {
            text_.push_back(' ');
            AppendHex(text_, payload, static_cast<size_t>(size));
        }
        Gathered();
    }

    std::ostream *sink_;
    std::string text_;
};

}  // namespace

// Grows out once and fills the new part in place. With 5 characters in out and 2 bytes to add, it
// becomes 9 long and the digits go to places 5 to 8.
void AppendHex(std::string &out, const void *bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto *p = static_cast<const uint8_t *>(bytes);
    const size_t at = out.size();
    out.resize(at + 2 * size);
    // Taken after the resize, which may move the characters.
    char *dst = out.data() + at;
    for (size_t i = 0; i < size; ++i) {
        dst[2 * i] = kDigits[p[i] >> 4];
        dst[2 * i + 1] = kDigits[p[i] & 15];
    }
}

int32_t ChooseFileType(const uint8_t *bytes, size_t size, const TraceOptions &options) {
    return options.forceType ? options.fileType : DetectFileType(bytes, size);
}

TraceResult Trace(const VwRtns &rtns, FileSource &source, int32_t fileType, HostMode mode, std::ostream *sink) {
    Recorder recorder(sink);
    ReadOptions options;
    options.fileType = fileType;
    options.policy = PolicyOf(mode);
    // A source that does not know its size counts as 0 bytes, which leaves the bound at its
    // minimum.
    options.maxReadCalls = ReadCallBound(source.Size().value_or(0));
    const ReadOutcome outcome = ReadPicture(rtns, source, options, recorder);
    TraceResult result;
    switch (outcome.end) {
    case ReadEnd::ReadLimit:
        result.status = TraceStatus::ReadLimit;
        result.error = "read limit";
        break;
    case ReadEnd::HostError:
        result.status = TraceStatus::HostError;
        result.error = outcome.hostError;
        break;
    // Every other end, a refusal or a picture not found included, keeps the status Ok and an empty
    // error.
    default: break;
    }
    // With a sink this writes the last lines, and the result's text is empty; without one it does
    // nothing, and TakeText returns the whole trace.
    recorder.Flush();
    result.text = recorder.TakeText();
    return result;
}

std::string TraceBytes(const VwRtns &rtns, const std::vector<uint8_t> &file, const TraceOptions &options,
                       TraceStatus *status) {
    MemorySource source(file);
    const int32_t type = ChooseFileType(file.data(), file.size(), options);
    // No sink is given, so the whole trace is gathered in memory. Of a failure the caller learns
    // only the status; the error line is dropped.
    TraceResult result = Trace(rtns, source, type, options.mode);
    if (status != nullptr) *status = result.status;
    // A member of a local is not moved by a plain return, so without std::move the text would be
    // copied.
    return std::move(result.text);
}

std::string TraceBytes(const VwRtns &rtns, const std::vector<uint8_t> &file, const TraceOptions &options) {
    return TraceBytes(rtns, file, options, nullptr);
}

}  // namespace vswpghost
