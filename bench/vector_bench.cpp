// The vector loop, driven through the entry table with output routines that only count: the
// filter's own cost per record. Each picture is read whole in one call on an open stream, from the
// point saved after the section every time.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_host.h"

using namespace vswpgbench;

namespace {

void BM_Vector(benchmark::State &state, VectorMix mix, vswpghost::BreakPolicy policy, bool shared) {
    const VwRtns *rtns = shared ? SharedRtns() : &Rtns();
    if (rtns == nullptr) return state.SkipWithError("libvswpg.so could not be loaded");
    const Bytes file = VectorPicture(mix);
    const Passes p = ReadPasses(file, policy, [&state] { return state.KeepRunning(); }, *rtns);
    if (p.first.sectionKind != SO_SECTION_VECTOR || p.outcome.end != vswpghost::ReadEnd::Ended)
        return state.SkipWithError("the vector picture was not read to its end");
    const uint64_t allocs = p.allocations;
    const auto iterations = static_cast<uint64_t>(state.iterations());
    const uint64_t records = iterations * VectorObjects(mix);
    if (p.again.drawn != records) return state.SkipWithError("wrong number of objects");
    state.SetItemsProcessed(static_cast<int64_t>(records));
    state.SetBytesProcessed(static_cast<int64_t>(iterations * file.size()));
    // The shared library's allocations do not pass the counter.
    if (!shared)
        state.counters["allocs/iter"] =
            benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["calls/iter"] = benchmark::Counter(
        static_cast<double>(p.again.objects + p.again.attrs),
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

BENCHMARK_CAPTURE(BM_Vector, polylines300, kPolylines, vswpghost::BreakPolicy::Continue, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, lines_rectangles, kLinesRectangles, vswpghost::BreakPolicy::Continue, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, texts40, kTexts, vswpghost::BreakPolicy::Continue, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, mixed, kMixed, vswpghost::BreakPolicy::Continue, false)->Unit(benchmark::kMicrosecond);
// A stop after every object: one VwStreamRead call per object, each opening with its mode call.
BENCHMARK_CAPTURE(BM_Vector, mixed_stop_every_object, kMixed, vswpghost::BreakPolicy::Stop, false)
    ->Unit(benchmark::kMicrosecond);
// The same through libvswpg.so, loaded as a host loads it.
BENCHMARK_CAPTURE(BM_Vector, polylines300_so, kPolylines, vswpghost::BreakPolicy::Continue, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Vector, mixed_so, kMixed, vswpghost::BreakPolicy::Continue, true)->Unit(benchmark::kMicrosecond);

}  // namespace
