// What the benchmarks share: a listener of the hosts' read loop that only counts, reading through
// the entry table over an in-memory file, and the pictures they read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/file_source.h"
#include "host/memory_file.h"
#include "host/read_loop.h"
#include "vswpg/vswpg.h"

namespace vswpgbench {

using Bytes = std::vector<uint8_t>;

// The entry table of the statically linked filter.
const VwRtns &Rtns();
// The entry table of libvswpg.so as a host loads it (dlopen), or null when it cannot be loaded.
// Calls inside the shared library between its exported routines (GetInt, WpgFilBuf, ...) may go
// through its procedure linkage table, which the static link does not show. Allocations made
// inside it are not counted.
const VwRtns *SharedRtns();

// What the read loop passed on. The listener only counts, so that a benchmark measures the
// filter and not a host.
struct Counts {
    uint64_t lines = 0;    // SO_SCAN_LINE
    uint64_t breaks = 0;   // SO_BREAK, any code
    uint64_t ends = 0;     // SO_BREAK with code 2
    uint64_t drawn = 0;    // SO_BREAK with code 10: a record that drew an object
    uint64_t objects = 0;  // SO_DRAW_OBJECT
    uint64_t attrs = 0;    // SO_DRAW_ATTR
    uint64_t payloadBytes = 0;
    int32_t sectionKind = 0;

    Counts operator-(const Counts &before) const;
};

class CountingListener : public vswpghost::ReadListener {
public:
    Counts counts;

    void OnSectionKind(int32_t kind) override { counts.sectionKind = kind; }
    void OnScanLine(const void *, size_t) override { ++counts.lines; }
    void OnBreak(int32_t code, int32_t) override {
        ++counts.breaks;
        if (code == SO_BREAK_END) ++counts.ends;
        if (code == SO_BREAK_OBJECT) ++counts.drawn;
    }
    void OnDrawObject(int32_t, int32_t size, const void *) override {
        ++counts.objects;
        counts.payloadBytes += static_cast<uint32_t>(size);
    }
    void OnDrawAttr(int32_t, int32_t size, const void *) override {
        ++counts.attrs;
        counts.payloadBytes += static_cast<uint32_t>(size);
    }
};

// The file type a picture of the benchmarks is opened with.
int32_t FileTypeOf(const Bytes &bytes);

// What ReadPasses saw.
struct Passes {
    vswpghost::ReadOutcome outcome;
    Counts first;              // of the first reading, the section included
    Counts again;              // of the readings after it, added up
    uint64_t readings = 0;     // after the first
    uint64_t allocations = 0;  // made by the readings after the first and the restores before them
};

// Reads the picture of `bytes` through the hosts' read loop, then again on the same open stream,
// from the point saved after the section, for as long as `again` says (a benchmark passes
// benchmark::State::KeepRunning). The readings after the first are the filter's reading alone,
// without the cost or the allocations of opening the stream.
Passes ReadPasses(const Bytes &bytes, vswpghost::BreakPolicy policy, const std::function<bool()> &again,
                  const VwRtns &rtns = Rtns());

// Hands out one MemoryFile again and again, back at its start, so that a resume swap costs what a
// host's reopening of a file costs and not a copy of the file.
class ReusedSource : public vswpghost::FileSource {
public:
    explicit ReusedSource(const Bytes &bytes) : memory_(bytes) {}
    BlockFile *Open() override;
    void Release(BlockFile *) override {}
    std::optional<uint64_t> Size() override { return memory_.data().size(); }

private:
    vswpghost::MemoryFile memory_;
};

// ---- pictures ----

// A bitmap picture (record 11) of width x height at depth whose lines are `encoded`, then an end
// record and the end of the data. The record's length takes the long form when it needs it.
Bytes BitmapPicture(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded);

// The bitmap pictures of the benchmarks. Each line is encoded the same way throughout.
enum class BitmapKind {
    Runs8,      // depth 8, runs of 127
    Literals8,  // depth 8, literals of 127 (the one-block copy path)
    Literals2,  // depth 2, literals of 127 encoded bytes, widened to 4 bits per pixel
    Mixed8,     // depth 8, literals of 30 bytes between runs of 50
    Mixed24,    // depth 24, literals of 30 bytes between runs of 50
    Repeats8,   // depth 8, one literal line then a repeat opcode asking for 9 copies
};
uint16_t DepthOf(BitmapKind kind);
Bytes MakeBitmap(BitmapKind kind, uint16_t width, uint16_t height);

// Bytes per line of a picture as the host receives it (depth 2 is widened to 4 bits per pixel).
uint32_t DeliveredBytesPerLine(uint16_t width, uint16_t depth);

// A vector picture: start record, the records, end record, end of data.
struct VectorMix {
    uint32_t polylines = 0;  // of 300 points each
    uint32_t lines = 0;
    uint32_t rectangles = 0;
    uint32_t texts = 0;      // of 40 characters each
    bool attributes = false; // a fill and a line attribute record before every 16 objects
};
Bytes VectorPicture(const VectorMix &mix);
// Records in the picture that draw an object.
uint64_t VectorObjects(const VectorMix &mix);

}  // namespace vswpgbench
