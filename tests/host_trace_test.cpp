// The call recorder against a scripted stand-in for the filter: every line form of the trace, the
// host loop (refusals, give-up, the end of a vector and of a bitmap picture, the read bound) and the
// resume swap, with the entry calls the host makes in each case.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/trace_recorder.h"
#include "vswpg/vswpg.h"

namespace {

using vswpghost::HostMode;
using vswpghost::TraceOptions;
using vswpghost::TraceStatus;

// The stand-in's per-stream record.
struct FakeProc {
    // Indexed by the IDs themselves, which start at 1, so slot 0 stays unused.
    SoRtn slots[SO_COUNT + 1];
    uint32_t user1, user2;
    SaveData save;
    BlockFile *block;
};

// section and read must be set before a run whose open succeeds, since calling an empty
// std::function throws. calls and reads run on across streams and runs until a test clears them.
struct Script {
    int32_t openResult = 0;
    std::function<int32_t(FakeProc *)> section;
    std::function<int32_t(FakeProc *, int call)> read;
    std::vector<std::string> calls;  // the entry calls, in order
    int reads = 0;
    int procsAlive = 0;
};

// The entries are plain function pointers and cannot carry state, so they reach the running test's
// script through this pointer; the fixture sets it before a test and nulls it after.
Script *gScript = nullptr;
CharFile gCharFile;

FakeProc *P(Proc *p) { return reinterpret_cast<FakeProc *>(p); }

// Slots hold one generic pointer type, so each helper casts back to the signature of its ID before
// the call. The host must have filled the slot by then. The scripted reads ignore the answer
// returned here.
int32_t Break(FakeProc *p, int32_t code) {
    return reinterpret_cast<SoBreakFn>(p->slots[SO_BREAK])(code, 0, p->user1, p->user2);
}
void Value(FakeProc *p, int id, int32_t v) {
    reinterpret_cast<SoValueFn>(p->slots[id])(v, p->user1, p->user2);
}
void Address(FakeProc *p, int id, const void *data) {
    reinterpret_cast<SoAddressFn>(p->slots[id])(data, p->user1, p->user2);
}
void NoArg(FakeProc *p, int id) { reinterpret_cast<SoNoArgFn>(p->slots[id])(p->user1, p->user2); }
void Entry(FakeProc *p, int32_t r, int32_t g, int32_t b) {
    reinterpret_cast<SoPaletteEntryFn>(p->slots[SO_PALETTE_ENTRY])(r, g, b, p->user1, p->user2);
}
void Draw(FakeProc *p, int id, int32_t code, int32_t size, const void *payload) {
    reinterpret_cast<SoDrawFn>(p->slots[id])(code, size, payload, p->user1, p->user2);
}

// Entries not assigned here stay null, so the host can use no others in these tests. SetUser and
// SetSoRtn leave nothing in calls, so the expected call strings do not show them.
VwRtns FakeRtns() {
    VwRtns t{};
    t.StreamOpen = [](CharFile *, int32_t type, int32_t, FilterInfo *, Proc *) {
        gScript->calls.push_back("open " + std::to_string(type));
        return gScript->openResult;
    };
    t.StreamSection = [](CharFile *, Proc *p) {
        gScript->calls.push_back("section");
        return gScript->section(P(p));
    };
    // Logs the first 100 reads alone, which keeps calls small in the test that makes a million.
    // The script's read gets the number of earlier reads, so the first call sees 0.
    t.StreamRead = [](CharFile *, Proc *p) {
        if (gScript->reads < 100) gScript->calls.push_back("read");
        return gScript->read(P(p), gScript->reads++);
    };
    // The position depends on the reads made so far, so a save after one read holds 0x1235: 4661
    // in the seek entry and 35120000, low byte first, in the save line.
    t.StreamTell = [](CharFile *, Proc *p) {
        gScript->calls.push_back("tell");
        P(p)->save.savedPosition = 0x1234 + static_cast<uint32_t>(gScript->reads);
        return 0;
    };
    t.StreamSeek = [](CharFile *, Proc *p) {
        gScript->calls.push_back("seek " + std::to_string(P(p)->save.savedPosition));
        return 0;
    };
    t.GetData = [](void *dest, Proc *p) {
        gScript->calls.push_back("getdata");
        std::memcpy(dest, &P(p)->save, sizeof(SaveData));
        return dest;
    };
    t.SetData = [](const void *src, Proc *p) {
        gScript->calls.push_back("setdata");
        std::memcpy(&P(p)->save, src, sizeof(SaveData));
        return src;
    };
    // Clears the slots, so routines registered before LocalUp would be lost and the first send
    // through them would crash.
    t.LocalUp = [](BlockFile *f, CharFile **wrapper, Proc *p) {
        gScript->calls.push_back("localup");
        *wrapper = &gCharFile;
        P(p)->block = f;
        for (SoRtn &s : P(p)->slots) s = nullptr;
        return f;
    };
    t.LocalDown = [](CharFile *c, BlockFile **unwrapped, Proc *p) {
        gScript->calls.push_back("localdown");
        *unwrapped = P(p)->block;
        return c;
    };
    t.AllocProc = []() {
        gScript->calls.push_back("alloc");
        ++gScript->procsAlive;
        auto *p = new FakeProc{};
        p->save.reserved = 0;
        return reinterpret_cast<Proc *>(p);
    };
    t.FreeProc = [](Proc *p) {
        gScript->calls.push_back("free");
        --gScript->procsAlive;
        delete P(p);
        return p;
    };
    t.SetUser = [](uint32_t u1, uint32_t u2, Proc *p) {
        P(p)->user1 = u1;
        P(p)->user2 = u2;
        return u1;
    };
    t.SetSoRtn = [](int32_t id, SoRtn r, Proc *p) {
        if (id >= 1 && id <= SO_COUNT) P(p)->slots[id] = r;
        return id;
    };
    t.StreamClose = [](CharFile *c, Proc *) {
        gScript->calls.push_back("close");
        return c;
    };
    return t;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override { gScript = &script; }
    // Each record allocated must have been freed by the end, after refused opens and resume swaps
    // too.
    void TearDown() override {
        EXPECT_EQ(script.procsAlive, 0);
        gScript = nullptr;
    }
    // The default bytes do not match the header that gives type 1507, hence the 5001 in the
    // expected open calls.
    std::string Run(HostMode mode, const std::vector<uint8_t> &file = {1, 2, 3, 4},
                    TraceStatus *status = nullptr) {
        TraceOptions options;
        options.mode = mode;
        return vswpghost::TraceBytes(FakeRtns(), file, options, status);
    }
    std::string Calls() const {
        std::string out;
        for (const std::string &c : script.calls) out += c + ";";
        return out;
    }
    Script script;
};

// A bitmap of width 10 at 1 bit per pixel: 2 bytes of each line are printed.
int32_t BitmapSection(FakeProc *p) {
    Value(p, SO_SECTION_KIND, SO_SECTION_BITMAP);
    const WpgBitmapHeader h{20, 4, 10, 2, 10, 1, 1, 1, 0, 0};
    Address(p, SO_BITMAP_HEADER, &h);
    NoArg(p, SO_PALETTE_BEGIN);
    Entry(p, 0, 128, 255);
    NoArg(p, SO_PALETTE_END);
    return 0;
}

// The first byte changes with the call, a0 then a1, to tell the lines apart; the 0xEE bytes lie
// past the 2 bytes that 10 pixels at 1 bit need and must not show up in the trace. The second call
// ends the bitmap.
int32_t BitmapRead(FakeProc *p, int call) {
    const uint8_t line[16] = {static_cast<uint8_t>(0xA0 + call), 0x0F, 0xEE, 0xEE};
    Address(p, SO_SCAN_LINE, line);
    Break(p, call == 0 ? SO_BREAK_SCAN_LINE : SO_BREAK_END);
    return 0;
}

TEST_F(RecorderTest, BitmapLinesAndTheEndOfTheBitmap) {
    script.section = BitmapSection;
    script.read = BitmapRead;
    EXPECT_EQ(Run(HostMode::Default),
              "open 0\n"
              "SO_SECTION_KIND 4\n"
              "SO_BITMAP_HEADER 140004000a0002000a0001000100010000000000\n"
              "SO_PALETTE_BEGIN\n"
              "SO_PALETTE_ENTRY 0 128 255\n"
              "SO_PALETTE_END\n"
              "section 0\n"
              "SO_SCAN_LINE a00f\n"
              "SO_BREAK 8 0\n"
              "read 0\n"
              "SO_SCAN_LINE a10f\n"
              "SO_BREAK 2 0\n"
              "read 0\n"
              "close\n");
    // Both reads return 0, so it is the end break that stops the loop after the second. The stream
    // is closed before the wrapper and the record are given up.
    EXPECT_EQ(Calls(), "alloc;localup;open 5001;section;read;read;close;localdown;free;");
}

TEST_F(RecorderTest, VectorLineForms) {
    script.section = [](FakeProc *p) {
        Value(p, SO_SECTION_KIND, SO_SECTION_VECTOR);
        const WpgVectorHeader h{20, 0, 50, 100, 0, 1200, 1200, 5, 0xFFFFFF};
        Address(p, SO_VECTOR_HEADER, &h);
        return 0;
    };
    script.read = [](FakeProc *p, int call) {
        // Low byte first, -2 prints as feff and 258, which is 0x0102, as 0201.
        const int16_t pen[2] = {-2, 258};
        Draw(p, SO_DRAW_ATTR, VATTR_MODE, 4, pen);
        Draw(p, SO_DRAW_OBJECT, VOBJ_POLY_END, 0, nullptr);
        // The recorder must fill this slot as well, or the call would go through a null pointer;
        // it prints the bare number.
        reinterpret_cast<void (*)()>(p->slots[20])();  // an ID the filter never calls
        Break(p, SO_BREAK_OBJECT);
        return call == 0 ? -5 : -1;  // only -1 ends a vector picture
    };
    EXPECT_EQ(Run(HostMode::Default),
              "open 0\n"
              "SO_SECTION_KIND 6\n"
              "SO_VECTOR_HEADER 14000000320064000000b004b0040500ffffff00\n"
              "section 0\n"
              "SO_DRAW_ATTR 263 4 feff0201\n"
              "SO_DRAW_OBJECT 776 0\n"
              "SO 20\n"
              "SO_BREAK 10 0\n"
              "read -5\n"
              "SO_DRAW_ATTR 263 4 feff0201\n"
              "SO_DRAW_OBJECT 776 0\n"
              "SO 20\n"
              "SO_BREAK 10 0\n"
              "read -1\n"
              "close\n");
}

TEST_F(RecorderTest, RefusedOpenEndsTheTraceWithoutClose) {
    script.openResult = -4;
    EXPECT_EQ(Run(HostMode::Default), "open -4\n");
    EXPECT_EQ(Calls(), "alloc;localup;open 5001;localdown;free;");
}

TEST_F(RecorderTest, NoSectionAndGivenUpSectionAreNotRead) {
    script.section = [](FakeProc *) { return -1; };
    EXPECT_EQ(Run(HostMode::Stop), "open 0\nsection -1\nclose\n");
    script.calls.clear();
    // The section itself succeeds with 0, so the give-up call is what keeps the host from reading;
    // read is unset and would throw.
    script.section = [](FakeProc *p) {
        Value(p, SO_SECTION_KIND, SO_SECTION_VECTOR);
        Value(p, SO_GIVE_UP, 1);
        return 0;
    };
    EXPECT_EQ(Run(HostMode::Resume), "open 0\nSO_SECTION_KIND 6\nSO_GIVE_UP 1\nsection 0\nclose\n");
    EXPECT_EQ(Calls(), "alloc;localup;open 5001;section;close;localdown;free;");
}

TEST_F(RecorderTest, FileTypeFromTheHeaderOrForced) {
    // A refused open ends each trace at once, so section and read can stay unset.
    script.openResult = -1;
    // The four bytes ff 57 50 43 give 1507; three of them, or none, give 5001.
    Run(HostMode::Default, {0xFF, 0x57, 0x50, 0x43, 0x10});
    Run(HostMode::Default, {0xFF, 0x57, 0x50});
    Run(HostMode::Default, {});
    // -1 and 0 are passed on as they are, so forceType and not the value decides whether a type is
    // forced.
    for (int32_t forced : {66043, -1, 0}) {
        TraceOptions o;
        o.forceType = true;
        o.fileType = forced;
        vswpghost::TraceBytes(FakeRtns(), {0xFF, 0x57, 0x50, 0x43}, o);
    }
    std::string opens;
    for (const std::string &c : script.calls)
        if (c.rfind("open", 0) == 0) opens += c + ";";
    EXPECT_EQ(opens, "open 1507;open 5001;open 5001;open 66043;open -1;open 0;");
}

TEST_F(RecorderTest, StopAnswersOneAndResumeSwapsSilently) {
    script.section = BitmapSection;
    script.read = BitmapRead;
    const std::string stop = Run(HostMode::Stop);
    EXPECT_EQ(stop.substr(stop.find("section 0\n")),
              "section 0\nSO_SCAN_LINE a00f\nSO_BREAK 8 1\nread 0\nSO_SCAN_LINE a10f\nSO_BREAK 2 1\n"
              "read 0\nclose\n");
    script.calls.clear();
    // Without this BitmapRead would start at call 2 and send the end break at once.
    script.reads = 0;
    const std::string resume = Run(HostMode::Resume);
    // The reopen's section sends the header and palette again: none of it is printed.
    EXPECT_EQ(resume.substr(resume.find("section 0\n")),
              "section 0\n"
              "SO_SCAN_LINE a00f\n"
              "SO_BREAK 8 1\n"
              "read 0\n"
              "save 3512000000000000000000000000000000000000\n"
              "restore 3512000000000000000000000000000000000000\n"
              "SO_SCAN_LINE a10f\n"
              "SO_BREAK 2 1\n"
              "read 0\n"
              "close\n");
    // The order of the swap matters: StreamTell sets the position that GetData copies, and the old
    // stream is torn down before the new one opens. The new section runs before SetData and
    // StreamSeek restore the place. The end break causes no second swap.
    EXPECT_EQ(Calls(),
              "alloc;localup;open 5001;section;read;"
              "tell;getdata;close;localdown;free;alloc;localup;open 5001;section;setdata;seek 4661;"
              "read;close;localdown;free;");
}

TEST_F(RecorderTest, ReadLimitStopsAPictureThatNeverEnds) {
    script.section = [](FakeProc *p) {
        Value(p, SO_SECTION_KIND, SO_SECTION_VECTOR);
        return 0;
    };
    // Gives neither -1 nor a break, so nothing but the host's own bound can stop the loop.
    script.read = [](FakeProc *, int) { return 0; };
    TraceStatus status = TraceStatus::Ok;
    const std::string text = Run(HostMode::Stop, {1}, &status);
    EXPECT_EQ(status, TraceStatus::ReadLimit);
    EXPECT_EQ(script.reads, 1000000);
    EXPECT_EQ(text.substr(text.size() - 7), "read 0\n");  // no close line after the bound
}

}  // namespace
