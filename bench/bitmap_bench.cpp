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

// The picture read again and again on one open stream, each time from the point saved after the
// section, as a host restores a saved point.
void ReadBitmapPasses(benchmark::State &state, BitmapKind kind, vswpghost::BreakPolicy policy, bool shared) {
    const VwRtns *rtns = shared ? SharedRtns() : &Rtns();
    if (rtns == nullptr) return state.SkipWithError("libvswpg.so could not be loaded");
    const Bytes file = MakeBitmap(kind, kSide, kSide);
    const Passes p = ReadPasses(file, policy, [&state] { return state.KeepRunning(); }, *rtns);
    if (p.first.sectionKind != SO_SECTION_BITMAP || p.outcome.end != vswpghost::ReadEnd::Ended)
        return state.SkipWithError("the bitmap was not read to its end");
    if (p.again.lines != static_cast<uint64_t>(state.iterations()) * kSide)
        return state.SkipWithError("wrong number of lines");
    Report(state, p.again.lines, DeliveredBytesPerLine(kSide, DepthOf(kind)), p.allocations, file.size());
    // The shared library's allocations do not pass the counter.
    if (shared) state.counters.erase("allocs/iter"), state.counters.erase("allocs/line");
}

// The whole picture in one VwStreamRead call.
void BM_BitmapOneCall(benchmark::State &state, BitmapKind kind, bool shared) {
    ReadBitmapPasses(state, kind, vswpghost::BreakPolicy::Continue, shared);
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
    ReadBitmapPasses(state, kind, vswpghost::BreakPolicy::Stop, false);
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
    // Counts the allocations of the read calls alone: from the section or the restore before
    // each call to the call's end.
    class ReadAllocations : public CountingListener {
    public:
        uint64_t inReads = 0;
        void OnSection(int32_t) override { mark_ = Allocations(); }
        void OnRestore(const SaveData &) override { mark_ = Allocations(); }
        void OnRead(int32_t, bool) override { inReads += Allocations() - mark_; }

    private:
        uint64_t mark_ = 0;
    };
    const Bytes bytes = MakeBitmap(kind, kSide, kSide);
    ReusedSource source(bytes);
    vswpghost::ReadOptions options;
    options.fileType = FileTypeOf(bytes);
    options.policy = vswpghost::BreakPolicy::Resume;
    ReadAllocations listener;
    bool failed = false;
    const AllocationScope allocations;
    for (auto _ : state) {
        if (vswpghost::ReadPicture(Rtns(), source, options, listener).end != vswpghost::ReadEnd::Ended) {
            failed = true;
            break;
        }
    }
    if (failed) return state.SkipWithError("the picture was not read to its end");
    const uint64_t allocs = allocations.count();
    const uint64_t lines = listener.counts.lines;
    if (lines != static_cast<uint64_t>(state.iterations()) * kSide)
        return state.SkipWithError("wrong number of lines");
    Report(state, lines, DeliveredBytesPerLine(kSide, DepthOf(kind)), allocs, bytes.size());
    state.counters["read_allocs/line"] =
        static_cast<double>(listener.inReads) / static_cast<double>(lines);
}
BENCHMARK_CAPTURE(BM_BitmapResumeEveryLine, mixed8, BitmapKind::Mixed8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BitmapResumeEveryLine, repeats8, BitmapKind::Repeats8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
