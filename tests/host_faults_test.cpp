// A host that fails under the filter: its file object's reads or seeks fail from the N-th call on
// (for every N the picture needs), or give short blocks; its memory runs out at the N-th
// allocation the filter makes. The filter must never crash, the picture must still end, a failed
// allocation must show as -6 from the open or a null Proc, and nothing may be left allocated.
//
// The filter's allocations reach malloc and calloc through the linker's --wrap (see
// host_faults.cmake), so this program alone sees them; the wrappers below pass every call on
// unless a test has armed them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/counting_host.h"
#include "host/memory_file.h"
#include "host/stream.h"
#include "reader/palette.h"
#include "wpg_builder.h"

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void __real_free(void *pointer);
void *__wrap_malloc(size_t size);
void *__wrap_calloc(size_t count, size_t size);
void __wrap_free(void *pointer);
}

namespace {

// The armed state of the allocation wrappers. Calls are counted only while armed; the failing call
// is the failAt-th (and with failFromThenOn every later one too). Blocks handed out while armed are
// remembered until freed, so that a test can see what was left.
struct AllocationFaults {
    bool armed = false;
    uint32_t calls = 0;
    uint32_t failAt = 0;  // 0: none fails
    bool failFromThenOn = false;
    std::set<void *> live;

    bool FailNow() {
        if (!armed) return false;
        ++calls;
        return failAt != 0 && (calls == failAt || (failFromThenOn && calls > failAt));
    }
    void Track(void *p) {
        if (armed && p != nullptr) live.insert(p);
    }
};

AllocationFaults &Faults() {
    static AllocationFaults faults;
    return faults;
}

}  // namespace

extern "C" {

void *__wrap_malloc(size_t size) {
    if (Faults().FailNow()) return nullptr;
    void *p = __real_malloc(size);
    Faults().Track(p);
    return p;
}

void *__wrap_calloc(size_t count, size_t size) {
    if (Faults().FailNow()) return nullptr;
    void *p = __real_calloc(count, size);
    Faults().Track(p);
    return p;
}

void __wrap_free(void *pointer) {
    if (pointer != nullptr) Faults().live.erase(pointer);
    __real_free(pointer);
}

}  // extern "C"

namespace {

namespace fs = std::filesystem;
using vswpgfuzz::Mode;
using vswpgfuzz::Outcome;
using vswpgfuzz::Settings;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

Bytes ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A vector picture of several blocks (so that the reader refills and seeks between blocks), with
// a colour map, attributes, shapes and text.
Bytes VectorPicture() {
    WpgBuilder w;
    w.start(2000, 2000).colorMap(0, {0x102030, 0x405060});
    w.record(1, Body().u8(3).u8(1)).record(2, Body().u8(2).u8(0).u16(4));
    for (int i = 0; i < 40; ++i) {
        Body poly;
        poly.i16(60);
        for (int p = 0; p < 60; ++p) poly.i16(static_cast<int16_t>(p * i)).i16(static_cast<int16_t>(p));
        w.record(i % 2 ? 6 : 8, poly);
        w.line(static_cast<int16_t>(i), 0, 0, static_cast<int16_t>(i));
    }
    w.record(12, Body().i16(5).i16(1).i16(2).text("fault")).end();
    return w.bytes();
}

// A bitmap of several blocks: literal lines, runs and repeats, 8 bits a pixel.
Bytes BitmapPicture() {
    std::vector<Bytes> lines;
    for (int y = 0; y < 30; ++y) {
        Bytes line(300);
        for (int x = 0; x < 300; ++x) line[static_cast<size_t>(x)] = static_cast<uint8_t>(x * y);
        lines.push_back(line);
    }
    Bytes encoded = wpgtest::RleEncodeLiteral(lines);
    encoded = wpgtest::Concat({encoded, wpgtest::RleRepeat(5), wpgtest::RleRun(127, 9),
                               wpgtest::RleRun(127, 9), wpgtest::RleRun(46, 9)});
    return WpgBuilder().start(300, 36).bitmap(300, 36, 8, encoded).bytes();
}

struct Picture {
    std::string name;
    Bytes bytes;
};

std::vector<Picture> Pictures() {
    std::vector<Picture> out = {{"built vector", VectorPicture()}, {"built bitmap", BitmapPicture()}};
    for (const char *sample : {"sample.wpg", "bitmap.wpg"}) {
        const fs::path path = fs::path(VSWPG_SOURCE_DIR) / "samples" / sample;
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) out.push_back({sample, ReadFile(path)});
    }
    return out;
}

Outcome Read(const Bytes &file, Mode mode, const vswpghost::MemoryFaults &faults) {
    Settings s;
    s.mode = mode;
    s.fileType = VW_TYPE_WPG;
    s.faults = faults;
    // The resuming host pays for every swap; these pictures are small, so no budget may end them.
    s.limits.units = 100'000'000;
    vswpg::ResetPalette();
    const Outcome out = vswpgfuzz::Drive(vswpgfuzz::LinkedRtns(), file, s);
    vswpg::ResetPalette();
    return out;
}

// What "the picture ends" means for a host whose file fails: the filter came back each time and
// the picture ended, was refused or was given up. A resuming host cannot always go on: when the
// fresh stream of a swap cannot be opened on the failing file it stops (a host error), and when
// seeks fail the restored position is not where the reads go, so it may read on until its budget.
void ExpectEnds(const Outcome &o, Mode mode) {
    if (mode == Mode::Resume) return;
    EXPECT_FALSE(o.budgetSpent);
    EXPECT_FALSE(o.hostError);
    EXPECT_TRUE(o.openResult < 0 || o.sectionResult < 0 || o.gaveUp || o.ended);
}

TEST(HostFaults, EveryReadFailsInTurn) {
    for (const Picture &p : Pictures()) {
        for (Mode mode : {Mode::Default, Mode::Stop, Mode::Resume}) {
            const Outcome clean = Read(p.bytes, mode, {});
            ASSERT_TRUE(clean.ended) << p.name;
            ASSERT_GE(clean.fileReads, 1u) << p.name;
            for (uint32_t n = 1; n <= clean.fileReads + 1; ++n) {
                SCOPED_TRACE(p.name + " (" + vswpgfuzz::ModeName(mode) + "): reads fail from the " +
                             std::to_string(n) + "th");
                vswpghost::MemoryFaults faults;
                faults.failReadFrom = n;
                const Outcome o = Read(p.bytes, mode, faults);
                ExpectEnds(o, mode);
                // Without a single byte the header's protection word reads as 0xFFFF.
                if (n == 1) {
                    EXPECT_EQ(o.openResult, VW_ERR_PROTECTED);
                }
            }
        }
    }
}

TEST(HostFaults, EverySeekFailsInTurn) {
    for (const Picture &p : Pictures()) {
        for (Mode mode : {Mode::Default, Mode::Stop, Mode::Resume}) {
            const Outcome clean = Read(p.bytes, mode, {});
            ASSERT_TRUE(clean.ended) << p.name;
            ASSERT_GE(clean.fileSeeks, 1u) << p.name;
            for (uint32_t n = 1; n <= clean.fileSeeks + 1; ++n) {
                SCOPED_TRACE(p.name + " (" + vswpgfuzz::ModeName(mode) + "): seeks fail from the " +
                             std::to_string(n) + "th");
                vswpghost::MemoryFaults faults;
                faults.failSeekFrom = n;
                ExpectEnds(Read(p.bytes, mode, faults), mode);
            }
        }
    }
}

// A read that gives fewer bytes than asked looks like the file's last block: the data ends there.
TEST(HostFaults, ShortReadsEndTheData) {
    for (const Picture &p : Pictures()) {
        for (Mode mode : {Mode::Default, Mode::Stop, Mode::Resume}) {
            for (uint32_t most : {1u, 15u, 16u, 100u, 2048u, 4095u}) {
                SCOPED_TRACE(p.name + " (" + vswpgfuzz::ModeName(mode) + "): reads of at most " +
                             std::to_string(most) + " bytes");
                vswpghost::MemoryFaults faults;
                faults.maxReadBytes = most;
                ExpectEnds(Read(p.bytes, mode, faults), mode);
            }
        }
    }
}

// A failing tell changes nothing: the reader keeps its own position.
TEST(HostFaults, FailingTellsChangeNothing) {
    for (const Picture &p : Pictures()) {
        vswpghost::MemoryFaults faults;
        faults.failTellFrom = 1;
        const Outcome clean = Read(p.bytes, Mode::Stop, {});
        const Outcome failing = Read(p.bytes, Mode::Stop, faults);
        EXPECT_EQ(clean.hash, failing.hash) << p.name;
    }
}

// ---- allocation failures ----

// Runs one stream through the entry table as a careful host does, giving up where the filter
// reports that memory ran out, and always releasing what it holds.
struct StreamResult {
    bool procMade = false;
    bool wrapped = false;
    int32_t open = 0;
    int32_t section = 0;
    bool read = false;
};

StreamResult RunStream(const Bytes &bytes) {
    StreamResult r;
    vswpghost::MemoryFile file(bytes);
    const VwRtns &rtns = vswpgfuzz::LinkedRtns();
    Proc *proc = rtns.AllocProc();
    r.procMade = proc != nullptr;
    if (proc == nullptr) return r;
    CharFile *wrapper = nullptr;
    rtns.LocalUp(file.block(), &wrapper, proc);
    r.wrapped = wrapper != nullptr;
    if (wrapper != nullptr) {
        FilterInfo info{};
        r.open = rtns.StreamOpen(wrapper, VW_TYPE_WPG, 0, &info, proc);
        if (r.open == 0) {
            r.section = rtns.StreamSection(wrapper, proc);
            if (r.section == 0) {
                // Every output routine is SODummy, whose answer to a break ends the call: read
                // until a vector picture reports its end, or for a bitmap a bounded number of times.
                for (int i = 0; i < 1000 && rtns.StreamRead(wrapper, proc) != -1; ++i) {
                }
                r.read = true;
            }
            rtns.StreamClose(wrapper, proc);
        }
        BlockFile *unwrapped = nullptr;
        rtns.LocalDown(wrapper, &unwrapped, proc);
    }
    rtns.FreeProc(proc);
    return r;
}

// A bitmap whose lines need more than the 8192-byte line buffer: the section scan makes a larger
// one (every bitmap's section makes its own, with room for a copy of the last line).
Bytes LongLineBitmap() {
    return WpgBuilder().start(100, 100).bitmap(20000, 2, 8, wpgtest::RleFill(200)).bytes();
}

TEST(HostFaults, EveryAllocationFailsInTurn) {
    vswpg::ResetPalette();
    const std::vector<Picture> pictures = {{"vector", VectorPicture()},
                                           {"bitmap", BitmapPicture()},
                                           {"long-line bitmap", LongLineBitmap()}};
    for (const Picture &p : pictures) {
        AllocationFaults &faults = Faults();
        faults = AllocationFaults{};
        faults.armed = true;
        const StreamResult clean = RunStream(p.bytes);
        faults.armed = false;
        const uint32_t needed = faults.calls;
        ASSERT_TRUE(clean.read) << p.name;
        ASSERT_TRUE(faults.live.empty()) << p.name;
        // The Proc, the CharFile and the line buffer; and a bitmap's own line buffer.
        EXPECT_EQ(needed, p.name == "vector" ? 3u : 4u) << p.name;

        for (bool fromThenOn : {false, true}) {
            for (uint32_t n = 1; n <= needed; ++n) {
                SCOPED_TRACE(p.name + ": allocation " + std::to_string(n) +
                             (fromThenOn ? " and every later one" : "") + " fails");
                faults = AllocationFaults{};
                faults.armed = true;
                faults.failAt = n;
                faults.failFromThenOn = fromThenOn;
                const StreamResult r = RunStream(p.bytes);
                faults.armed = false;
                EXPECT_TRUE(faults.live.empty()) << faults.live.size() << " blocks left";
                switch (n) {
                    case 1: EXPECT_FALSE(r.procMade); break;      // VwAllocProc: a null Proc
                    case 2: EXPECT_FALSE(r.wrapped); break;       // VwLocalUp: no CharFile
                    case 3: EXPECT_EQ(r.open, VW_ERR_NO_MEMORY); break;  // the line buffer
                    default: EXPECT_EQ(r.section, -1); break;     // the bitmap's line buffer
                }
            }
        }
    }
    Faults() = AllocationFaults{};
}

TEST(HostFaults, SUAllocAndVwAllocProcGiveNullWhenMemoryRunsOut) {
    AllocationFaults &faults = Faults();
    faults = AllocationFaults{};
    faults.armed = true;
    faults.failAt = 1;
    faults.failFromThenOn = true;
    EXPECT_EQ(SUAlloc(16), nullptr);
    EXPECT_EQ(VwAllocProc(), nullptr);
    faults.armed = false;
    EXPECT_TRUE(faults.live.empty());
    Faults() = AllocationFaults{};
}

// A resuming host makes a fresh Proc at every swap; when one of them cannot be made it stops, and
// every Proc, CharFile and line buffer made before is released.
TEST(HostFaults, AllocationFailsDuringResumeSwaps) {
    for (const Bytes &bytes : {VectorPicture(), BitmapPicture()}) {
        AllocationFaults &faults = Faults();
        faults = AllocationFaults{};
        faults.armed = true;
        const Outcome clean = Read(bytes, Mode::Resume, {});
        faults.armed = false;
        const uint32_t needed = faults.calls;
        ASSERT_TRUE(clean.ended);
        for (uint32_t n = 1; n <= needed; n += 1 + needed / 64) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(needed) + " fails");
            faults = AllocationFaults{};
            faults.armed = true;
            faults.failAt = n;
            const Outcome o = Read(bytes, Mode::Resume, {});
            faults.armed = false;
            EXPECT_TRUE(faults.live.empty()) << faults.live.size() << " blocks left";
            EXPECT_TRUE(o.ended || o.hostError || o.openResult == VW_ERR_NO_MEMORY ||
                        o.sectionResult < 0);
        }
    }
    Faults() = AllocationFaults{};
}

}  // namespace
