#include "bench_host.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/loader.h"
#include "wpg_builder.h"

namespace vswpgbench {

namespace {

Counts &CountsOf(uint32_t user1, uint32_t user2) {
    return *vswpghost::JoinPointer<Counts>(user1, user2);
}

int32_t OnBreak(int32_t code, int32_t, uint32_t user1, uint32_t user2) {
    Counts &c = CountsOf(user1, user2);
    ++c.breaks;
    if (code == SO_BREAK_END) ++c.ends;
    if (code == SO_BREAK_OBJECT) ++c.drawn;
    return c.breakAnswer;
}

int32_t OnScanLine(const void *, uint32_t user1, uint32_t user2) {
    ++CountsOf(user1, user2).lines;
    return 0;
}

int32_t OnSectionKind(int32_t kind, uint32_t user1, uint32_t user2) {
    CountsOf(user1, user2).sectionKind = kind;
    return 0;
}

int32_t OnDrawObject(int32_t, int32_t size, const void *, uint32_t user1, uint32_t user2) {
    Counts &c = CountsOf(user1, user2);
    ++c.objects;
    c.payloadBytes += static_cast<uint32_t>(size);
    return 0;
}

int32_t OnDrawAttr(int32_t, int32_t size, const void *, uint32_t user1, uint32_t user2) {
    Counts &c = CountsOf(user1, user2);
    ++c.attrs;
    c.payloadBytes += static_cast<uint32_t>(size);
    return 0;
}

template <typename F>
SoRtn AsSlot(F *routine) {
    return reinterpret_cast<SoRtn>(routine);
}

}  // namespace

const VwRtns &Rtns() {
    static const VwRtns table = [] {
        VwRtns t;
        std::memset(&t, 0, sizeof t);
        VwGetRtns(&t, VW_LEVEL_DO_SPECIAL);
        return t;
    }();
    return table;
}

const VwRtns *SharedRtns() {
    static vswpghost::Loader loader;
    static const bool loaded = loader.Load(VSWPG_LIBRARY_PATH);
    return loaded ? &loader.rtns() : nullptr;
}

void InstallCounters(vswpghost::Stream &stream, Counts &counts) {
    stream.SetRoutine(SO_BREAK, AsSlot(&OnBreak));
    stream.SetRoutine(SO_SCAN_LINE, AsSlot(&OnScanLine));
    stream.SetRoutine(SO_SECTION_KIND, AsSlot(&OnSectionKind));
    stream.SetRoutine(SO_DRAW_OBJECT, AsSlot(&OnDrawObject));
    stream.SetRoutine(SO_DRAW_ATTR, AsSlot(&OnDrawAttr));
    stream.SetUserPointer(&counts);
}

CountingStream::CountingStream(const Bytes &bytes, const VwRtns &rtns)
    : memory_(bytes), stream_(rtns) {
    if (!stream_.Begin(memory_.block())) return;
    InstallCounters(stream_, counts_);
    const bool header = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 'W';
    if (stream_.Open(header ? VW_TYPE_WPG : VW_TYPE_WPG_DATA) < 0) return;
    if (stream_.Section() != 0) return;
    start_ = stream_.Save();
    ok_ = true;
}

CountingStream::~CountingStream() { stream_.End(); }

void CountingStream::ReadPicture() {
    const uint64_t ends = counts_.ends;
    for (int calls = 0; calls < 10000000; ++calls) {
        const int32_t result = Read();
        if (result == -1) return;  // the vector reader at the end of the data
        // The bitmap reader ends its picture with a break of code 2.
        if (counts_.sectionKind == SO_SECTION_BITMAP && counts_.ends != ends) return;
    }
}

Bytes BitmapPicture(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded) {
    return wpgtest::WpgBuilder().bitmap(width, height, depth, encoded).end().endOfData().bytes();
}

uint32_t DeliveredBytesPerLine(uint16_t width, uint16_t depth) {
    const uint32_t bits = depth == 2 ? 4 : depth;
    return (uint32_t{width} * bits + 7) / 8;
}

uint16_t DepthOf(BitmapKind kind) {
    switch (kind) {
    case BitmapKind::Literals2: return 2;
    case BitmapKind::Mixed24: return 24;
    default: return 8;
    }
}

namespace {

// Encodes `count` bytes of one line as literals of `literal` bytes between runs of `run` bytes
// (either may be 0), taking the values from a sequence that depends on the line.
void EncodeLine(Bytes &out, uint32_t count, uint32_t literal, uint32_t run, uint32_t line) {
    uint32_t value = line * 2654435761u;
    auto next = [&value] {
        value = value * 1103515245u + 12345u;
        return static_cast<uint8_t>(value >> 24);
    };
    uint32_t at = 0;
    while (at < count) {
        if (literal != 0) {
            const uint32_t n = std::min(literal, count - at);
            out.push_back(static_cast<uint8_t>(n));
            for (uint32_t i = 0; i < n; ++i) out.push_back(next());
            at += n;
        }
        if (run != 0 && at < count) {
            const uint32_t n = std::min(run, count - at);
            out.push_back(static_cast<uint8_t>(0x80 | n));
            out.push_back(next());
            at += n;
        }
    }
}

}  // namespace

Bytes MakeBitmap(BitmapKind kind, uint16_t width, uint16_t height) {
    const uint16_t depth = DepthOf(kind);
    // Encoded bytes of one line: in 2-bit mode each one widens to two delivered bytes.
    const uint32_t delivered = DeliveredBytesPerLine(width, depth);
    const uint32_t encoded = depth == 2 ? (delivered + 1) / 2 : delivered;
    Bytes out;
    for (uint32_t line = 0; line < height; ++line) {
        switch (kind) {
        case BitmapKind::Runs8: EncodeLine(out, encoded, 0, 127, line); break;
        case BitmapKind::Literals8:
        case BitmapKind::Literals2: EncodeLine(out, encoded, 127, 0, line); break;
        case BitmapKind::Mixed8:
        case BitmapKind::Mixed24: EncodeLine(out, encoded, 30, 50, line); break;
        case BitmapKind::Repeats8:
            if (line % 10 == 0) {
                EncodeLine(out, encoded, 127, 0, line);
                const uint32_t copies = std::min<uint32_t>(9, height - line - 1);
                if (copies != 0) out.insert(out.end(), {0x00, static_cast<uint8_t>(copies)});
            }
            break;
        }
    }
    return BitmapPicture(width, height, depth, out);
}

Bytes VectorPicture(const VectorMix &mix) {
    using wpgtest::Body;
    wpgtest::WpgBuilder b;
    b.start(20000, 20000);
    Body polyline;
    polyline.i16(300);
    for (int i = 0; i < 300; ++i) polyline.i16(10 * i).i16(7 * i % 20000);
    const std::string text(40, 'T');
    uint64_t objects = 0;
    auto attributes = [&] {
        if (mix.attributes && objects % 16 == 0) {
            b.record(1, Body().u8(1).u8(static_cast<uint32_t>(objects / 16 % 256)));
            b.record(2, Body().u8(1).u8(static_cast<uint32_t>(objects / 16 % 256)).u16(3));
        }
        ++objects;
    };
    // Interleaved, as a drawing mixes them.
    const uint32_t most = std::max({mix.polylines, mix.lines, mix.rectangles, mix.texts});
    for (uint32_t i = 0; i < most; ++i) {
        if (i < mix.polylines) {
            attributes();
            b.record(6, polyline);
        }
        if (i < mix.lines) {
            attributes();
            b.line(static_cast<int16_t>(i % 20000), 5, 300, static_cast<int16_t>(i % 15000));
        }
        if (i < mix.rectangles) {
            attributes();
            b.record(7, Body().i16(static_cast<int16_t>(i % 19000)).i16(40).i16(500).i16(300));
        }
        if (i < mix.texts) {
            attributes();
            b.record(12, Body().i16(40).i16(static_cast<int16_t>(i % 19000)).i16(200).text(text));
        }
    }
    return b.end().endOfData().bytes();
}

uint64_t VectorObjects(const VectorMix &mix) {
    return uint64_t{mix.polylines} + mix.lines + mix.rectangles + mix.texts;
}

}  // namespace vswpgbench
