// The record reader: the inline byte read over a large in-memory file, GetInt and GetLong, and
// WpgSeek to positions inside the buffered block and in other blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "alloc_counter.h"
#include "bench_host.h"
#include "host/stream.h"
#include "reader/record_reader.h"

using namespace vswpgbench;

namespace {

// Bytes that are not all alike, so that nothing downstream can guess them.
Bytes Noise(size_t size) {
    Bytes b(size);
    uint32_t x = 12345;
    for (auto &v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

// A stream over the bytes as records without a header (type 5001): open, then the reader alone.
class ReaderStream {
public:
    explicit ReaderStream(const Bytes &bytes) : memory_(bytes), stream_(Rtns()) {
        ok_ = stream_.Begin(memory_.block()) && stream_.Open(VW_TYPE_WPG_DATA) == 0;
    }
    bool ok() const { return ok_; }
    CharFile *file() const { return stream_.file(); }
    Proc *proc() const { return stream_.proc(); }

private:
    vswpghost::MemoryFile memory_;
    vswpghost::Stream stream_;
    bool ok_ = false;
};

// Hands the sum to the benchmark library without taking the address of the variable that the
// loop accumulates in (Clang would then keep it in memory throughout the loop).
void Keep(uint32_t sum) { benchmark::DoNotOptimize(sum); }

void SetAllocations(benchmark::State &state, uint64_t allocations) {
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_ReaderByteRead(benchmark::State &state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    ReaderStream s(Noise(size));
    if (!s.ok()) return state.SkipWithError("open failed");
    CharFile *file = s.file();
    Proc *proc = s.proc();
    const AllocationScope allocations;
    for (auto _ : state) {
        WpgSeek(file, 0, vswpg::kSeekAbsolute, proc);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < size; ++i) sum += vswpg::ReadByte(file, proc);
        Keep(sum);
    }
    SetAllocations(state, allocations.count());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ReaderByteRead)->Arg(64 << 10)->Arg(16 << 20);

void BM_ReaderGetInt(benchmark::State &state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    ReaderStream s(Noise(size));
    if (!s.ok()) return state.SkipWithError("open failed");
    CharFile *file = s.file();
    Proc *proc = s.proc();
    const AllocationScope allocations;
    for (auto _ : state) {
        WpgSeek(file, 0, vswpg::kSeekAbsolute, proc);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < size / 2; ++i) sum += GetInt(file, proc);
        Keep(sum);
    }
    SetAllocations(state, allocations.count());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (size / 2));
}
BENCHMARK(BM_ReaderGetInt)->Arg(16 << 20);

void BM_ReaderGetLong(benchmark::State &state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    ReaderStream s(Noise(size));
    if (!s.ok()) return state.SkipWithError("open failed");
    CharFile *file = s.file();
    Proc *proc = s.proc();
    const AllocationScope allocations;
    for (auto _ : state) {
        WpgSeek(file, 0, vswpg::kSeekAbsolute, proc);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < size / 4; ++i) sum += GetLong(file, proc);
        Keep(sum);
    }
    SetAllocations(state, allocations.count());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (size / 4));
}
BENCHMARK(BM_ReaderGetLong)->Arg(16 << 20);

// 4096 seeks to scattered positions inside the buffered block, each followed by one byte read.
// Such a seek loads nothing, but makes one host seek to keep the host file past the block.
void BM_ReaderSeekInBlock(benchmark::State &state) {
    ReaderStream s(Noise(1 << 20));
    if (!s.ok()) return state.SkipWithError("open failed");
    CharFile *file = s.file();
    Proc *proc = s.proc();
    WpgSeek(file, 8192, vswpg::kSeekAbsolute, proc);  // loads the block at 8192
    const AllocationScope allocations;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 4096; ++i) {
            WpgSeek(file, 8192 + (i * 2657u) % 4096u, vswpg::kSeekAbsolute, proc);
            sum += vswpg::ReadByte(file, proc);
        }
        Keep(sum);
    }
    SetAllocations(state, allocations.count());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_ReaderSeekInBlock);

// Relative seeks forward by 13 bytes, the way the vector loop passes over the rest of a record;
// most land in the buffered block, one in about 315 loads the next.
void BM_ReaderSeekRelative(benchmark::State &state) {
    const uint32_t size = 1 << 20;
    ReaderStream s(Noise(size));
    if (!s.ok()) return state.SkipWithError("open failed");
    CharFile *file = s.file();
    Proc *proc = s.proc();
    const uint32_t seeks = size / 14 - 1;
    const AllocationScope allocations;
    for (auto _ : state) {
        WpgSeek(file, 0, vswpg::kSeekAbsolute, proc);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < seeks; ++i) {
            sum += vswpg::ReadByte(file, proc);
            WpgSeek(file, 13, vswpg::kSeekRelative, proc);
        }
        Keep(sum);
    }
    SetAllocations(state, allocations.count());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * seeks);
}
BENCHMARK(BM_ReaderSeekRelative);

// 4096 seeks, each into another block of a 16 MiB file: every one loads 4096 bytes.
void BM_ReaderSeekAcrossBlocks(benchmark::State &state) {
    const uint32_t size = 16 << 20;
    ReaderStream s(Noise(size));
    if (!s.ok()) return state.SkipWithError("open failed");
    CharFile *file = s.file();
    Proc *proc = s.proc();
    const uint32_t blocks = size / 4096;
    const AllocationScope allocations;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 4096; ++i) {
            const uint32_t block = (i * 1237u + 1u) % blocks;
            WpgSeek(file, block * 4096u + (i * 31u) % 4096u, vswpg::kSeekAbsolute, proc);
            sum += vswpg::ReadByte(file, proc);
        }
        Keep(sum);
    }
    SetAllocations(state, allocations.count());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_ReaderSeekAcrossBlocks);

}  // namespace
