#include "convert/level2/reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "convert/level2/record_types.h"

namespace vswpgconv {
namespace level2 {

namespace {

constexpr uint8_t kSignature[4] = {0xFF, 'W', 'P', 'C'};
constexpr size_t kFileHeaderBytes = 16;
constexpr size_t kMajorVersionAt = 10;
constexpr uint8_t kLevel2 = 2;
constexpr uint8_t kPageClass = 3;
constexpr double kOutputUnits = 1200;  // per inch
constexpr double kMaxFrameUnits = 32767;
constexpr uint64_t kProgressStep = 1u << 20;

std::string Number(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Inches(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The embedded data of another format, by its first bytes: what a record of a type the reader
// does not know may hold.
const char *EmbeddedFormat(const uint8_t *head, size_t n) {
    struct Signature {
        uint8_t bytes[4];
        uint8_t size;
        const char *name;
    };
    static constexpr Signature kSignatures[] = {
        {{'%', '!', 'P', 'S'}, 4, "EPS"},
        {{0xC5, 0xD0, 0xD3, 0xC6}, 4, "EPS with a preview"},
        {{0x89, 'P', 'N', 'G'}, 4, "PNG"},
        {{'G', 'I', 'F', '8'}, 4, "GIF"},
        {{0xFF, 0xD8, 0xFF, 0}, 3, "JPEG"},
        {{'I', 'I', '*', 0}, 4, "TIFF"},
        {{'M', 'M', 0, '*'}, 4, "TIFF"},
        {{0xD7, 0xCD, 0xC6, 0x9A}, 4, "WMF"},
        {{0xFF, 'W', 'P', 'C'}, 4, "WPC file"},
    };
    for (const Signature &s : kSignatures)
        if (n >= s.size && std::memcmp(head, s.bytes, s.size) == 0) return s.name;
    return nullptr;
}

}  // namespace

Reader::Reader(FileSource &source, PictureSink &sink, const Level2Options &options)
    : bytes_(source), sink_(sink), options_(options), listener_(options.listener ? *options.listener : none_) {}

void Reader::Refuse(std::string why) {
    if (stopped()) return;
    result_.end = Level2End::Refused;
    result_.error = std::move(why);
}

void Reader::Bound(const char *option, std::string words) {
    if (stopped()) return;
    result_.end = Level2End::BoundReached;
    result_.bound = option;
    result_.error = std::move(words) + " (the bound " + option + ")";
}

void Reader::SinkFailed() {
    if (stopped()) return;
    result_.end = Level2End::SinkFailed;
    const std::string why = sink_.error();
    result_.error = why.empty() ? "the output could not be written" : why;
}

void Reader::Truncated(const std::string &where) {
    result_.truncated = true;
    result_.warning = "the file ends before the picture does: " + where;
}

void Reader::PassOver(PassReason why, const std::string &name) {
    listener_.OnPassedOver(record_, why, name.empty() ? std::string(RecordName(record_.type)) : name);
}

bool Reader::ReadFileHeader() {
    uint8_t head[kFileHeaderBytes] = {};
    const size_t n = bytes_.Read(head, sizeof head);
    if (n < sizeof kSignature || std::memcmp(head, kSignature, sizeof kSignature) != 0) {
        Refuse("not a WPG picture: it does not begin with the bytes FF 57 50 43");
        return false;
    }
    if (n < kFileHeaderBytes) {
        Refuse("the WPG file header is cut short (" + std::to_string(n) + " of 16 bytes)");
        return false;
    }
    start_.majorVersion = head[kMajorVersionAt];
    start_.minorVersion = head[kMajorVersionAt + 1];
    if (start_.majorVersion != kLevel2) {
        Refuse(start_.majorVersion == 1 ? "a WPG level-1 picture, which the level-2 reader does not read"
                                        : "WPG major version " + std::to_string(start_.majorVersion) +
                                              " is neither level 1 nor level 2");
        return false;
    }
    const unsigned key = head[12] | head[13] << 8;
    if (key != 0) {
        char words[96];
        std::snprintf(words, sizeof words, "the picture is encrypted (key 0x%04X), which is not read", key);
        Refuse(words);
        return false;
    }
    start_.dataOffset = head[4] | uint32_t{head[5]} << 8 | uint32_t{head[6]} << 16 | uint32_t{head[7]} << 24;
    if (start_.dataOffset < kFileHeaderBytes || start_.dataOffset >= bytes_.size()) {
        Refuse("its first record would lie at byte " + Number(start_.dataOffset) + (start_.dataOffset < kFileHeaderBytes
                   ? std::string(", inside the file header")
                   : ", beyond the end of the file (" + Number(bytes_.size()) + " bytes)"));
        return false;
    }
    bytes_.Seek(start_.dataOffset);
    return true;
}

bool Reader::SetFrame(const Level2Start &start) {
    auto box = [](const double (&r)[4], double &l, double &b, double &rr, double &t) {
        l = std::min(r[0], r[2]), rr = std::max(r[0], r[2]), b = std::min(r[1], r[3]), t = std::max(r[1], r[3]);
    };
    double el, eb, er, et, vl, vb, vr, vt;
    box(start.extent, el, eb, er, et);
    box(start.viewport, vl, vb, vr, vt);
    const bool extentEmpty = er <= el || et <= eb;
    const bool viewportEmpty = vr <= vl || vt <= vb;
    const bool outside = !viewportEmpty && (el >= vr || er <= vl || eb >= vt || et <= vb);
    double l = el, b = eb, r = er, t = et;
    if (extentEmpty || outside) {
        if (viewportEmpty) {
            Refuse("the picture's frame is empty: neither its extent nor its viewport encloses anything");
            return false;
        }
        l = vl, b = vb, r = vr, t = vt;
        start_.frameFromViewport = true;
    }
    const double inchesWide = (r - l) / start.unitsX, inchesHigh = (t - b) / start.unitsY;
    double units = kOutputUnits;
    const double largest = std::max(inchesWide, inchesHigh);
    if (largest * units > kMaxFrameUnits) units = std::floor(kMaxFrameUnits / largest);
    if (units < 1) {
        Refuse("the picture is " + Inches(inchesWide) + " x " + Inches(inchesHigh) +
               " inches, larger than the converter draws (32,767 inches at most)");
        return false;
    }
    const double sx = units / start.unitsX, sy = units / start.unitsY;
    WpgVectorHeader &h = start_.header;
    h.size = sizeof(WpgVectorHeader);
    h.left = 0;
    h.bottom = 0;
    h.right = static_cast<int16_t>(std::clamp(std::lround((r - l) * sx), 1L, 32767L));
    h.top = static_cast<int16_t>(std::clamp(std::lround((t - b) * sy), 1L, 32767L));
    h.unitsX = h.unitsY = static_cast<uint16_t>(units);
    h.flags = VW_VECTOR_FLAGS_BASE | VW_VECTOR_FLAG_RGB;
    h.background = 0xFFFFFF;
    page_ = Affine{sx, 0, 0, sy, -l * sx, -b * sy};
    unitScale_ = (sx + sy) / 2;
    dashScale_ = units / kOutputUnits;
    return true;
}

bool Reader::ReadStart() {
    RecordHeader header;
    const HeaderRead read = ReadRecordHeader(bytes_, header);
    if (read != HeaderRead::Ok) {
        Refuse("the file ends before its start record");
        return false;
    }
    if (header.type != type::kStart) {
        Refuse(std::string("its first record is ") + RecordName(header.type) + ", not the start record");
        return false;
    }
    record_ = {header.offset, header.recordClass, header.type, header.extension, header.length, 0};
    ++records_;
    listener_.OnRecord(record_);
    RecordBody body(bytes_, header.dataStart(), header.length, false);
    start_.unitsX = body.U16();
    start_.unitsY = body.U16();
    start_.precision = body.U8();
    if (!body.shortRead() && start_.precision > 1) {
        Refuse("its start record gives precision " + std::to_string(start_.precision) +
               ", neither 0 (16-bit positions) nor 1 (32-bit)");
        return false;
    }
    body.SetDoublePrecision(start_.precision == 1);
    for (double &v : start_.viewport) v = body.Coord();
    for (double &v : start_.extent) v = body.Coord();
    if (body.shortRead()) {
        Refuse(body.cut() ? "the file ends inside its start record" : "its start record is too short for its fields");
        return false;
    }
    if (start_.unitsX == 0 || start_.unitsY == 0) {
        Refuse("its start record gives 0 units per inch");
        return false;
    }
    if (!SetFrame(start_)) return false;
    listener_.OnStart(start_);
    picture_.kind = PictureKind::Vector;
    picture_.vector.header = start_.header;
    window_.header = start_.header;
    begun_ = true;
    if (!sink_.Begin(picture_)) {
        SinkFailed();
        return false;
    }
    if (header.extension > 0) {
        framing_.Open(header.extension);
        Context settings;
        settings.holder = Holder::PageSettings;
        settings.type = header.type;
        settings.toFrame = page_;
        contexts_.push_back(std::move(settings));
    }
    bytes_.Seek(header.end());
    return true;
}

void Reader::HandleAttribute(const RecordHeader &header, RecordBody &body) {
    if (!ApplyAttribute(state_, header.type, body)) PassOver(PassReason::Damaged);
}

void Reader::PassOverUnknown(const RecordHeader &header, RecordBody &body, Context &opened) {
    uint8_t head[4] = {};
    const size_t n = body.Bytes(head, std::min<size_t>(sizeof head, header.length));
    if (const char *format = EmbeddedFormat(head, n))
        PassOver(PassReason::EmbeddedData, format);
    else
        PassOver(PassReason::UnknownType);
    opened.holder = Holder::PassedOver;
}

void Reader::Handle(const RecordHeader &header, RecordBody &body, Context &opened) {
    Context *top = Top();
    if (top != nullptr && top->holder == Holder::PassedOver) {
        PassOver(PassReason::InPassedOver);
        opened.holder = Holder::PassedOver;
        return;
    }
    // Page settings: the start record's form, ruler, grid and page brush, wherever they stand.
    if (header.recordClass == kPageClass) {
        PassOver(PassReason::PageSetting);
        opened.holder = Holder::PassedOver;
        return;
    }
    switch (header.type) {
    case type::kStart:
        // A second start record begins anew with the defaults; the frame stays the first one's.
        state_ = DrawingState();
        opened.holder = Holder::PageSettings;
        return;
    case type::kEnd: ended_ = true; return;
    case type::kFormSettings:
    case type::kRulerSettings:
    case type::kGridSettings:
    case type::kPageAttribute57: PassOver(PassReason::PageSetting); return;
    case type::kPolyline:
    case type::kPolycurve:
    case type::kRectangle:
    case type::kArc: Path(header, body); return;
    case type::kCompoundPath: OpenCompound(body, opened); return;
    case type::kBitmap: OpenBitmap(body, opened); return;
    case type::kTextLine: OpenTextLine(body, opened); return;
    case type::kGroup: OpenGroup(body, opened); return;
    case type::kBitmapData: BitmapData(body); return;
    case type::kTextData: TextData(header, body); return;
    case type::kColorPalette:
    case type::kColorPaletteDouble:
        // Inside a bitmap object the palette is that bitmap's alone.
        if (top != nullptr && top->holder == Holder::Bitmap && !top->done) {
            if (!ReadPalette(body, top->palette, header.type == type::kColorPaletteDouble))
                PassOver(PassReason::Damaged);
            return;
        }
        HandleAttribute(header, body);
        return;
    case type::kPenPattern: PassOver(PassReason::NotDrawn); return;
    default:
        if (const RecordType *known = FindRecordType(header.type); known != nullptr && known->role == RecordRole::Attribute) {
            HandleAttribute(header, body);
            return;
        }
        PassOverUnknown(header, body, opened);
        return;
    }
}

void Reader::Close(Context &context) {
    if (context.holder == Holder::Compound) CloseCompound(context);
}

void Reader::CloseAll() {
    while (!contexts_.empty() && !stopped()) {
        Close(contexts_.back());
        contexts_.pop_back();
    }
    framing_.Clear();
}

void Reader::ReadRecords() {
    const bool doublePrecision = start_.precision == 1;
    while (!stopped() && !ended_) {
        if (options_.progress && bytes_.position() >= nextProgress_ && bytes_.size() != 0) {
            options_.progress(std::min(1.0, static_cast<double>(bytes_.position()) / static_cast<double>(bytes_.size())));
            nextProgress_ = bytes_.position() + kProgressStep;
        }
        if (records_ >= options_.maxRecords) {
            Bound("maxRecords", "the picture holds more than " + Number(options_.maxRecords) + " records");
            return;
        }
        RecordHeader header;
        const HeaderRead read = ReadRecordHeader(bytes_, header);
        if (read == HeaderRead::EndOfFile) {
            Truncated("it has no end record (" + Number(bytes_.position()) + " bytes)");
            return;
        }
        if (read == HeaderRead::Cut) {
            Truncated("it ends inside the header of a record at byte " + Number(header.offset));
            return;
        }
        ++records_;
        record_ = {header.offset, header.recordClass, header.type, header.extension, header.length,
                   static_cast<uint32_t>(framing_.depth())};
        listener_.OnRecord(record_);
        RecordBody body(bytes_, header.dataStart(), header.length, doublePrecision);
        Context opened;
        opened.type = header.type;
        opened.toFrame = ParentToFrame();
        Handle(header, body, opened);
        if (stopped()) return;
        if (body.cut()) {
            Truncated(std::string("it ends inside a ") + RecordName(header.type) + " record (at byte " +
                      Number(bytes_.size()) + " of the " + Number(header.end()) + " it needs)");
            return;
        }
        if (ended_) return;
        if (header.extension > 0) {
            if (framing_.depth() >= options_.maxDepth) {
                Bound("maxDepth", "its records nest more than " + Number(options_.maxDepth) + " deep");
                return;
            }
            framing_.Open(header.extension);
            contexts_.push_back(std::move(opened));
        } else {
            for (size_t closed = framing_.Complete(); closed > 0 && !stopped(); --closed) {
                Close(contexts_.back());
                contexts_.pop_back();
            }
        }
        bytes_.Seek(header.end());
    }
}

Level2Result Reader::Run() {
    if (!bytes_.opened()) {
        result_.end = Level2End::HostError;
        result_.error = "the file cannot be opened";
    } else if (ReadFileHeader() && ReadStart()) {
        ReadRecords();
        if (bytes_.failed() && !stopped()) {
            result_.end = Level2End::HostError;
            result_.error = "the file could not be read (a read or a seek failed near byte " +
                            Number(bytes_.position()) + ")";
        }
        if (!stopped()) CloseAll();
        if (!stopped() && !sink_.End(1)) SinkFailed();
    }
    if (bytes_.failed() && result_.end == Level2End::Refused && !begun_) {
        result_.end = Level2End::HostError;
        result_.error = "the file could not be read";
    }
    switch (result_.end) {
    case Level2End::Ended: result_.status = Status::Ok; break;
    case Level2End::Refused: result_.status = Status::Refused; break;
    case Level2End::BoundReached: result_.status = Status::Bound; break;
    case Level2End::SinkFailed: result_.status = sink_.status(); break;
    case Level2End::HostError: result_.status = Status::Unreadable; break;
    }
    result_.pages = 1;
    return result_;
}

}  // namespace level2

bool IsLevel2(const uint8_t *head, size_t n) {
    return n > level2::kMajorVersionAt && std::memcmp(head, level2::kSignature, sizeof level2::kSignature) == 0 &&
           head[level2::kMajorVersionAt] == level2::kLevel2;
}

Level2Result ReadLevel2(FileSource &source, PictureSink &sink, const Level2Options &options) {
    level2::Reader reader(source, sink, options);
    return reader.Run();
}

}  // namespace vswpgconv
