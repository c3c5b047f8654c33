// The whole trace path, as `wpgconv trace` runs it over a file in memory (vswpghost::TraceBytes):
// open, section, reads, close and the trace text. Beside each, the same picture from open to
// close through the same loop with a listener that only counts, so that the difference is the
// recorder's share.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_host.h"
#include "host/trace_recorder.h"

using namespace vswpgbench;

namespace {

constexpr VectorMix kMidVector{
    .polylines = 50, .lines = 1000, .rectangles = 1000, .texts = 300, .attributes = true};

Bytes MidBitmap() { return MakeBitmap(BitmapKind::Mixed8, 400, 300); }

void BM_TraceBytes(benchmark::State &state, bool bitmap, vswpghost::HostMode mode) {
    const Bytes file = bitmap ? MidBitmap() : VectorPicture(kMidVector);
    vswpghost::TraceOptions options;
    options.mode = mode;
    size_t textSize = 0;
    for (auto _ : state) {
        vswpghost::TraceStatus status = vswpghost::TraceStatus::Ok;
        const std::string text = vswpghost::TraceBytes(Rtns(), file, options, &status);
        if (status != vswpghost::TraceStatus::Ok) return state.SkipWithError("trace failed");
        textSize = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["trace_MB"] = static_cast<double>(textSize) / 1e6;
}
BENCHMARK_CAPTURE(BM_TraceBytes, vector, false, vswpghost::HostMode::Default)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TraceBytes, bitmap, true, vswpghost::HostMode::Default)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TraceBytes, bitmap_resume, true, vswpghost::HostMode::Resume)
    ->Unit(benchmark::kMicrosecond);

// The same pictures from open to close through the same read loop, the listener only counting.
void BM_CountingWhole(benchmark::State &state, bool bitmap) {
    const Bytes file = bitmap ? MidBitmap() : VectorPicture(kMidVector);
    vswpghost::MemorySource source(file);
    vswpghost::ReadOptions options;
    options.fileType = FileTypeOf(file);
    for (auto _ : state) {
        CountingListener listener;
        if (vswpghost::ReadPicture(Rtns(), source, options, listener).end != vswpghost::ReadEnd::Ended)
            return state.SkipWithError("the picture was not read to its end");
        benchmark::DoNotOptimize(listener.counts.breaks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK_CAPTURE(BM_CountingWhole, vector, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CountingWhole, bitmap, true)->Unit(benchmark::kMicrosecond);

}  // namespace
