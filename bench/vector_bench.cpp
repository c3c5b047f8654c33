// The vector loop, driven through the entry table with output routines that only count: the
// filter's own cost per record. Each picture is read whole in one call on an open stream, rewound
// to its start before every read.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "alloc_counter.h"
#include "bench_host.h"

using namespace vswpgbench;

namespace {

void BM_Vector(benchmark::State &state, VectorMix mix, int32_t breakAnswer, bool shared) {
    const VwRtns *rtns = shared ? SharedRtns() : &Rtns();
    if (rtns == nullptr) return state.SkipWithError("libvswpg.so could not be loaded");
    const Bytes file = VectorPicture(mix);
    CountingStream s(file, *rtns);
    if (!s.ok() || s.counts().sectionKind != SO_SECTION_VECTOR)
        return state.SkipWithError("no vector section");
    s.counts().breakAnswer = breakAnswer;
    const uint64_t objects = s.counts().objects;
    const uint64_t attrs = s.counts().attrs;
    const AllocationScope allocations;
    for (auto _ : state) {
        s.Rewind();
        s.ReadPicture();
    }
    const uint64_t allocs = allocations.count();
    const auto iterations = static_cast<uint64_t>(state.iterations());
    const uint64_t records = iterations * VectorObjects(mix);
    state.SetItemsProcessed(static_cast<int64_t>(records));
    state.SetBytesProcessed(static_cast<int64_t>(iterations * file.size()));
    // The shared library's allocations do not pass the counter.
    if (!shared)
        state.counters["allocs/iter"] =
            benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["calls/iter"] = benchmark::Counter(
        static_cast<double>(s.counts().objects - objects + s.counts().attrs - attrs),
        benchmark::Counter::kAvgIterations);
    if (mix.polylines != 0)
        state.counters["points/s"] = benchmark::Counter(
            static_cast<double>(iterations * mix.polylines * 300), benchmark::Counter::kIsRate);
}

constexpr VectorMix kPolylines{.polylines = 2000};
constexpr VectorMix kLinesRectangles{.lines = 20000, .rectangles = 20000, .attributes = true};
constexpr VectorMix kTexts{.texts = 20000};
constexpr VectorMix kMixed{
    .polylines = 300, .lines = 5000, .rectangles = 5000, .texts = 2000, .attributes = true};

BENCHMARK_CAPTURE(BM_Vector, polylines300, kPolylines, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, lines_rectangles, kLinesRectangles, 0, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, texts40, kTexts, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, mixed, kMixed, 0, false)->Unit(benchmark::kMicrosecond);
// A stop after every object: one VwStreamRead call per object, each opening with its mode call.
BENCHMARK_CAPTURE(BM_Vector, mixed_stop_every_object, kMixed, 1, false)
    ->Unit(benchmark::kMicrosecond);
// The same through libvswpg.so, loaded as a host loads it.
BENCHMARK_CAPTURE(BM_Vector, polylines300_so, kPolylines, 0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, mixed_so, kMixed, 0, true)->Unit(benchmark::kMicrosecond);

}  // namespace
