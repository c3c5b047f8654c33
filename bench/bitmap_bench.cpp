// The bitmap reader: a 2000 x 2000 picture in memory, read whole in one call on an open stream,
// in several encodings; then read a line per call on one Proc (a stop at every break) and with a
// fresh Proc after every line (the resume path). Bytes are the scan-line bytes the host receives.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_counter.h"
#include "bench_host.h"

using namespace vswpgbench;

namespace {

constexpr uint16_t kSide = 2000;

void Report(benchmark::State &state, uint64_t lines, uint32_t bytesPerLine, uint64_t allocations,
            size_t fileSize) {
    state.SetItemsProcessed(static_cast<int64_t>(lines));
    state.SetBytesProcessed(static_cast<int64_t>(lines * bytesPerLine));
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["allocs/line"] =
        static_cast<double>(allocations) / static_cast<double>(lines == 0 ? 1 : lines);
    state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
}

// The whole picture in one VwStreamRead call; the stream is rewound to the picture's start
// before each, as a host restores a saved point.
void BM_BitmapOneCall(benchmark::State &state, BitmapKind kind, bool shared) {
    const VwRtns *rtns = shared ? SharedRtns() : &Rtns();
    if (rtns == nullptr) return state.SkipWithError("libvswpg.so could not be loaded");
    const Bytes file = MakeBitmap(kind, kSide, kSide);
    CountingStream s(file, *rtns);
    if (!s.ok() || s.counts().sectionKind != SO_SECTION_BITMAP)
        return state.SkipWithError("no bitmap section");
    const uint64_t before = s.counts().lines;
    const AllocationScope allocations;
    for (auto _ : state) {
        s.Rewind();
        s.ReadPicture();
    }
    const uint64_t allocs = allocations.count();
    const uint64_t lines = s.counts().lines - before;
    if (lines != static_cast<uint64_t>(state.iterations()) * kSide)
        return state.SkipWithError("wrong number of lines");
    Report(state, lines, DeliveredBytesPerLine(kSide, DepthOf(kind)), allocs, file.size());
    // The shared library's allocations do not pass the counter.
    if (shared) state.counters.erase("allocs/iter"), state.counters.erase("allocs/line");
}
BENCHMARK_CAPTURE(BM_BitmapOneCall, runs8, BitmapKind::Runs8, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapOneCall, literals8, BitmapKind::Literals8, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapOneCall, literals2, BitmapKind::Literals2, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapOneCall, mixed8, BitmapKind::Mixed8, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapOneCall, mixed24, BitmapKind::Mixed24, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapOneCall, repeats8, BitmapKind::Repeats8, false)
    ->Unit(benchmark::kMillisecond);
// The same through libvswpg.so, loaded as a host loads it.
BENCHMARK_CAPTURE(BM_BitmapOneCall, mixed8_so, BitmapKind::Mixed8, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapOneCall, literals8_so, BitmapKind::Literals8, true)
    ->Unit(benchmark::kMillisecond);

// One line per VwStreamRead call on the same Proc: the host answers every break with a stop.
void BM_BitmapStopEveryLine(benchmark::State &state, BitmapKind kind) {
    const Bytes file = MakeBitmap(kind, kSide, kSide);
    CountingStream s(file);
    if (!s.ok() || s.counts().sectionKind != SO_SECTION_BITMAP)
        return state.SkipWithError("no bitmap section");
    s.counts().breakAnswer = 1;
    const uint64_t before = s.counts().lines;
    const AllocationScope allocations;
    for (auto _ : state) {
        s.Rewind();
        s.ReadPicture();
    }
    const uint64_t allocs = allocations.count();
    const uint64_t lines = s.counts().lines - before;
    if (lines != static_cast<uint64_t>(state.iterations()) * kSide)
        return state.SkipWithError("wrong number of lines");
    Report(state, lines, DeliveredBytesPerLine(kSide, DepthOf(kind)), allocs, file.size());
}
BENCHMARK_CAPTURE(BM_BitmapStopEveryLine, mixed8, BitmapKind::Mixed8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapStopEveryLine, repeats8, BitmapKind::Repeats8)
    ->Unit(benchmark::kMillisecond);

// After every line the host saves, ends the stream, and goes on from a fresh Proc: VwAllocProc,
// VwLocalUp, VwStreamOpen, VwStreamSection, the restore, one read. The swap allocates by design
// (the Proc, the character buffer, the line buffer); "read_allocs/line" counts only what the read
// calls themselves allocate. With repeats, every restore that lands on pending copies finds a
// line buffer that does not hold the line, and rebuilds it.
void BM_BitmapResumeEveryLine(benchmark::State &state, BitmapKind kind) {
    const Bytes bytes = MakeBitmap(kind, kSide, kSide);
    vswpghost::MemoryFile memory(bytes);
    Counts counts;
    counts.breakAnswer = 1;
    uint64_t readAllocations = 0;
    uint64_t lines = 0;
    bool failed = false;
    const AllocationScope allocations;
    for (auto _ : state) {
        const uint64_t start = counts.lines;
        const uint64_t ends = counts.ends;
        vswpghost::Stream stream(Rtns());
        SaveData saved{};
        bool first = true;
        while (counts.ends == ends) {
            if (!stream.Begin(memory.block())) {
                failed = true;
                break;
            }
            InstallCounters(stream, counts);
            if (stream.Open(VW_TYPE_WPG) != 0 || stream.Section() != 0) {
                failed = true;
                break;
            }
            if (!first) stream.Restore(saved);
            first = false;
            const AllocationScope read;
            stream.Read();
            readAllocations += read.count();
            saved = stream.Save();
        }
        stream.End();
        lines += counts.lines - start;
        if (failed) break;
    }
    if (failed) return state.SkipWithError("the stream could not be reopened");
    const uint64_t allocs = allocations.count();
    if (lines != static_cast<uint64_t>(state.iterations()) * kSide)
        return state.SkipWithError("wrong number of lines");
    Report(state, lines, DeliveredBytesPerLine(kSide, DepthOf(kind)), allocs, bytes.size());
    state.counters["read_allocs/line"] =
        static_cast<double>(readAllocations) / static_cast<double>(lines);
}
BENCHMARK_CAPTURE(BM_BitmapResumeEveryLine, mixed8, BitmapKind::Mixed8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapResumeEveryLine, repeats8, BitmapKind::Repeats8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
