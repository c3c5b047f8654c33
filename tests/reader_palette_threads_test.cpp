// Streams read in different threads at once share the working palette: colour maps write it, the
// section scan sends it, colour lookups read it. With maps that do not contradict each other every
// stream gets the trace it gets when read alone; under ThreadSanitizer the test also shows that
// the palette's updates and lookups are serialised.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/trace_recorder.h"
#include "reader/palette.h"
#include "wpg_builder.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Body;
using wpgtest::WpgBuilder;

std::vector<uint32_t> Colours(uint32_t seed) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < 16; ++i) out.push_back((seed * 0x10101u + i * 0x0A0B0Cu) & 0xFFFFFFu);
    return out;
}

// The pictures the threads read: vector pictures with and without a colour map (the one gets
// palette indices and the whole palette, the other looks colours up), and bitmaps with a palette.
std::vector<Bytes> Pictures() {
    std::vector<Bytes> out;
    out.push_back(WpgBuilder()
                      .start(500, 400)
                      .colorMap(0, Colours(1))
                      .record(1, Body().u8(1).u8(5))
                      .record(2, Body().u8(1).u8(7).u16(10))
                      .line(0, 0, 100, 100)
                      .end()
                      .bytes());
    out.push_back(WpgBuilder()
                      .start(500, 400)
                      .record(1, Body().u8(1).u8(3))
                      .record(2, Body().u8(1).u8(12).u16(4))
                      .line(0, 0, 100, 100)
                      .record(1, Body().u8(1).u8(105))
                      .line(5, 5, 10, 10)
                      .bytes());
    Bytes lines = wpgtest::RleEncodeLiteral({{1, 2, 3, 4}, {5, 6, 7, 8}});
    out.push_back(WpgBuilder().colorMap(100, Colours(2)).bitmap(4, 2, 8, lines).bytes());
    out.push_back(WpgBuilder().bitmap(8, 2, 2, wpgtest::RleEncodeLiteral({{0x12, 0x34}, {0x56, 0x78}}))
                      .bytes());
    return out;
}

// Reads a picture as `wpgconv trace` does and returns its trace: every call, and the results.
std::string Trace(const Bytes &picture) {
    static const VwRtns rtns = [] {
        VwRtns t{};
        VwGetRtns(&t, VW_LEVEL_DO_SPECIAL);
        return t;
    }();
    return vswpghost::TraceBytes(rtns, picture, {});
}

size_t Count(const std::string &text, const std::string &word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(PaletteThreads, ConcurrentStreamsGetTheTracesTheyGetAlone) {
    vswpg::ResetPalette();
    const std::vector<Bytes> pictures = Pictures();
    // Once every map has been applied, no later read changes the palette.
    for (const Bytes &p : pictures) Trace(p);
    std::vector<std::string> alone;
    for (const Bytes &p : pictures) alone.push_back(Trace(p));
    ASSERT_EQ(Count(alone[0], "SO_PALETTE_ENTRY "), 256u) << "the palette is sent";

    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                const size_t which = static_cast<size_t>(t + r) % pictures.size();
                if (Trace(pictures[which]) != alone[which])
                    mismatches[t].push_back("round " + std::to_string(r) + ", picture " +
                                            std::to_string(which));
            }
        });
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(mismatches[t].empty()) << "thread " << t;
    vswpg::ResetPalette();
}

}  // namespace
