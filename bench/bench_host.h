// What the benchmarks share: a host whose output routines only count, driven through the entry
// table over an in-memory file, and the pictures they read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/memory_file.h"
#include "host/stream.h"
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

// What the output routines saw. They count and do nothing else, so that a benchmark measures the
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
    int32_t breakAnswer = 0;  // what SO_BREAK answers
};

// One open stream over a copy of `bytes`: VwAllocProc, VwLocalUp, the counting routines,
// VwStreamOpen and VwStreamSection. The point right after the section is saved, so that a
// benchmark can read the same picture again and again on one open stream (Rewind) without the
// cost, or the allocations, of opening it each time.
class CountingStream {
public:
    explicit CountingStream(const Bytes &bytes, const VwRtns &rtns = Rtns());
    CountingStream(const CountingStream &) = delete;
    CountingStream &operator=(const CountingStream &) = delete;
    ~CountingStream();

    bool ok() const { return ok_; }
    Counts &counts() { return counts_; }
    Proc *proc() const { return stream_.proc(); }
    CharFile *file() const { return stream_.file(); }

    // Back to the start of the picture, as a host restores a point it saved.
    void Rewind() { stream_.Restore(start_); }
    int32_t Read() { return stream_.Read(); }
    // Reads until the picture ends (one call when the breaks are answered with 0).
    void ReadPicture();

private:
    vswpghost::MemoryFile memory_;
    vswpghost::Stream stream_;
    Counts counts_;
    SaveData start_{};
    bool ok_ = false;
};

// Installs the counting routines on a stream and points its user words at counts.
void InstallCounters(vswpghost::Stream &stream, Counts &counts);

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
