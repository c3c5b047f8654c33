/*
 * Builds synthetic pictures in memory and reads them through the filter's entry table. MakeBitmap
 * encodes lines with EncodeLine and hands them to BitmapPicture, while VectorPicture writes its
 * records through the same kind of builder. ReadPasses puts such bytes behind a memory source and
 * runs the host read loop; PassListener decides at the end of each reading whether another
 * follows, and splits the first reading's figures from the later ones. The generated bytes depend
 * on the arguments alone, so runs stay comparable.
 */
#include "bench_host.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "alloc_counter.h"
#include "host/loader.h"
#include "wpg_builder.h"

namespace vswpgbench {

const VwRtns &Rtns() {
    static const VwRtns table = [] {
        VwRtns t;
        // Zeroed first, so that an entry VwGetRtns leaves unset is null and not garbage.
        std::memset(&t, 0, sizeof t);
        VwGetRtns(&t, VW_LEVEL_DO_SPECIAL);
        return t;
    }();
    return table;
}

const VwRtns *SharedRtns() {
    // Both statics are initialised once: a failed load is remembered and not retried, and the
    // loader lives on so that the returned table stays valid.
    static vswpghost::Loader loader;
    static const bool loaded = loader.Load(VSWPG_LIBRARY_PATH);
    return loaded ? &loader.rtns() : nullptr;
}

// The counters are unsigned, so before must be an earlier snapshot of the same tally or the
// differences wrap. sectionKind is not subtracted and keeps the left side's value.
Counts Counts::operator-(const Counts &before) const {
    Counts d = *this;
    d.lines -= before.lines;
    d.breaks -= before.breaks;
    d.ends -= before.ends;
    d.drawn -= before.drawn;
    d.objects -= before.objects;
    d.attrs -= before.attrs;
    d.payloadBytes -= before.payloadBytes;
    return d;
}

int32_t FileTypeOf(const Bytes &bytes) { return vswpghost::DetectFileType(bytes.data(), bytes.size()); }

namespace {

// Counts, and asks `again` at the end of each reading whether to read once more.
class PassListener : public CountingListener {
public:
    PassListener(Passes &passes, const std::function<bool()> &again) : passes_(passes), again_(again) {}

    bool ReadAgain() override {
        // The baseline is taken after the first reading but before again_ runs, so opening the
        // stream stays out of the count and the restores are in it. If again_ answers true three
        // times and then false, this runs four times and readings becomes 3. The later figures are
        // stored on the false answer; a reading that breaks off before it leaves them at zero.
        if (readings_++ == 0) {
            passes_.first = counts;
            start_ = Allocations();
        }
        if (again_()) return true;
        passes_.allocations = Allocations() - start_;
        passes_.readings = readings_ - 1;
        passes_.again = counts - passes_.first;
        return false;
    }
    uint64_t readings() const { return readings_; }

private:
    Passes &passes_;
    const std::function<bool()> &again_;
    uint64_t readings_ = 0;
    uint64_t start_ = 0;
};

}  // namespace

Passes ReadPasses(const Bytes &bytes, vswpghost::BreakPolicy policy, const std::function<bool()> &again,
                  const VwRtns &rtns) {
    Passes passes;
    PassListener listener(passes, again);
    vswpghost::MemorySource source(bytes);
    vswpghost::ReadOptions options;
    options.fileType = FileTypeOf(bytes);
    options.policy = policy;
    options.mayReadAgain = true;
    passes.outcome = vswpghost::ReadPicture(rtns, source, options, listener);
    // A picture that did not end was read once.
    if (listener.readings() == 0) passes.first = listener.counts;
    return passes;
}

BlockFile *ReusedSource::Open() {
    // Every call returns the same block, so two opens share one position and the rewind disturbs
    // an earlier user.
    BlockFile *file = memory_.block();
    return file->seek(file, 0, 0) == 0 ? file : nullptr;
}

Bytes BitmapPicture(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded) {
    return wpgtest::WpgBuilder().bitmap(width, height, depth, encoded).end().endOfData().bytes();
}

uint32_t DeliveredBytesPerLine(uint16_t width, uint16_t depth) {
    // Rounds up to whole bytes: width 3 at depth 2 is 12 bits, so 2 bytes.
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
    // literal and run must not both be 0, or this never advances, and neither may exceed 127,
    // since the high bit marks a run. With count 100, literal 30 and run 50 it writes 30 literals,
    // a run of 50, then 20 literals: 54 bytes in all.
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
        // The count runs across all four kinds, so attributes precede objects 0, 16, 32 and so on,
        // whatever their kind.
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
