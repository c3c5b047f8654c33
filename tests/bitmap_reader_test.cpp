// The bitmap reader: scan-line delivery, repeats, the ends of a picture, and above all that a
// stop at any break, or a restore into another Proc, never changes the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fake_stream.h"
#include "host/file_source.h"
#include "host/read_loop.h"
#include "reader/palette.h"
#include "reader/record_reader.h"
#include "wpg_builder.h"

namespace {

using wpgtest::Bytes;
using wpgtest::Concat;
using wpgtest::RleFill;
using wpgtest::RleLiteral;
using wpgtest::RleRepeat;
using wpgtest::RleRun;

// Where reading stands at a break: the SaveData fields the reader keeps and the stream position.
struct BreakState {
    uint32_t remaining;
    int16_t pending;
    uint16_t lineNumber;
    uint32_t linePosition;
    uint32_t position;
    bool operator==(const BreakState &) const = default;
};

std::ostream &operator<<(std::ostream &os, const BreakState &s) {
    return os << "{remaining " << s.remaining << ", pending " << s.pending << ", line "
              << s.lineNumber << ", line position " << s.linePosition << ", position "
              << s.position << "}";
}

// Where the reader of proc stands.
BreakState StateOf(Proc *proc, CharFile *chars) {
    const SaveData &s = proc->save;
    return {s.remainingLength, s.pendingRepeats, s.lineNumber, s.linePosition, WpgTell(chars, proc)};
}

// One stream of a bitmap picture driven call by call, for the tests that stop, save and restore at
// points of their choosing (whole reads go through the hosts' read loop, below): open, section,
// then read calls. Records every scan line (its bytes per line bytes), every break and the state at
// each break with code 8.
class BitmapHost {
public:
    explicit BitmapHost(const Bytes &file) : file_(file) {
        proc_ = VwAllocProc();
        VwLocalUp(file_.block(), &chars_, proc_);
        VwSetSoRtn(SO_SCAN_LINE, reinterpret_cast<SoRtn>(&OnScanLine), proc_);
        VwSetSoRtn(SO_BREAK, reinterpret_cast<SoRtn>(&OnBreak), proc_);
        const auto self = reinterpret_cast<uintptr_t>(this);
        VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 16 >> 16), proc_);
    }
    ~BitmapHost() {
        VwStreamClose(chars_, proc_);
        BlockFile *back = nullptr;
        VwLocalDown(chars_, &back, proc_);
        VwFreeProc(proc_);
    }
    BitmapHost(const BitmapHost &) = delete;
    BitmapHost &operator=(const BitmapHost &) = delete;

    // Opens the stream and scans for its section; true when a bitmap section was announced.
    bool open() {
        const bool header = file_.data.size() >= 4 && file_.data[0] == 0xFF && file_.data[1] == 'W';
        if (VwStreamOpen(chars_, header ? VW_TYPE_WPG : VW_TYPE_WPG_DATA, 0, &info_, proc_) != 0)
            return false;
        return VwStreamSection(chars_, proc_) == 0 && proc_->bitmapSectionFlag == 1;
    }
    int32_t read() {
        ++calls;
        return VwStreamRead(chars_, proc_);
    }
    SaveData save() {
        SaveData data{};
        VwStreamTell(chars_, proc_);
        VwGetData(&data, proc_);
        return data;
    }
    void restore(const SaveData &data) {
        VwSetData(&data, proc_);
        VwStreamSeek(chars_, proc_);
    }
    BreakState state() { return StateOf(proc_, chars_); }
    Proc *proc() { return proc_; }

    // What SO_BREAK answers: by default 0, going on.
    std::function<int32_t(int32_t code)> answer = [](int32_t) { return 0; };
    // Where the host's records go; a host may share them with another (a resumed read).
    std::vector<std::string> *lines = &ownLines;
    std::vector<std::string> *events = &ownEvents;
    std::vector<BreakState> *states = &ownStates;
    std::vector<std::string> ownLines, ownEvents;
    std::vector<BreakState> ownStates;
    bool ended = false;  // SO_BREAK 2 came
    int calls = 0;

private:
    static BitmapHost *Self(uint32_t u1, uint32_t u2) {
        return reinterpret_cast<BitmapHost *>(static_cast<uintptr_t>(u1) |
                                              (static_cast<uintptr_t>(u2) << 16 << 16));
    }
    static int32_t OnScanLine(const void *data, uint32_t u1, uint32_t u2) {
        BitmapHost *h = Self(u1, u2);
        h->lines->push_back(fakes::Hex(data, h->proc_->bitmap.bytesPerLine));
        h->events->push_back("line");
        return 0;
    }
    static int32_t OnBreak(int32_t code, int32_t, uint32_t u1, uint32_t u2) {
        BitmapHost *h = Self(u1, u2);
        h->events->push_back("break " + std::to_string(code));
        if (code == SO_BREAK_END) h->ended = true;
        if (code == SO_BREAK_SCAN_LINE) h->states->push_back(h->state());
        return h->answer(code);
    }

    fakes::CountingFile file_;
    Proc *proc_ = nullptr;
    CharFile *chars_ = nullptr;
    FilterInfo info_{};
};

// What a whole read delivered.
struct Picture {
    std::vector<std::string> lines;
    std::vector<std::string> events;
    std::vector<BreakState> states;
    uint64_t calls = 0;
    bool ended = false;
};

// Hears a read through the hosts' read loop: every scan line, every break, the state at each
// break with code 8 (taken from whichever Proc is reading), and that every read call returns 0.
class PictureRecorder : public vswpghost::ReadListener {
public:
    Picture picture;
    bool bitmap = false;

    void OnStream(Proc *proc, CharFile *file) override {
        proc_ = proc;
        chars_ = file;
    }
    void OnSectionKind(int32_t kind) override { bitmap = kind == SO_SECTION_BITMAP; }
    void OnScanLine(const void *line, size_t bytes) override {
        picture.lines.push_back(fakes::Hex(line, bytes));
        picture.events.push_back("line");
    }
    void OnBreak(int32_t code, int32_t) override {
        picture.events.push_back("break " + std::to_string(code));
        if (code == SO_BREAK_SCAN_LINE) picture.states.push_back(StateOf(proc_, chars_));
    }
    void OnRead(int32_t result, bool) override { EXPECT_EQ(result, 0); }

private:
    Proc *proc_ = nullptr;
    CharFile *chars_ = nullptr;
};

constexpr uint64_t kReadLimit = 100000;

// The whole picture as a host reads it; empty unless it is a bitmap.
Picture Read(const Bytes &file, vswpghost::BreakPolicy policy) {
    static const VwRtns rtns = [] {
        VwRtns t{};
        VwGetRtns(&t, VW_LEVEL_DO_SPECIAL);
        return t;
    }();
    vswpghost::MemorySource source(file);
    vswpghost::ReadOptions options;
    options.fileType = vswpghost::DetectFileType(file.data(), file.size());
    options.policy = policy;
    options.maxReadCalls = kReadLimit;
    PictureRecorder recorder;
    const vswpghost::ReadOutcome out = vswpghost::ReadPicture(rtns, source, options, recorder);
    if (out.openResult != 0 || out.sectionResult != 0 || !recorder.bitmap) return {};
    recorder.picture.calls = out.readCalls;
    recorder.picture.ended = out.end == vswpghost::ReadEnd::Ended;
    return std::move(recorder.picture);
}

// In one read call.
Picture ReadOnce(const Bytes &file) { return Read(file, vswpghost::BreakPolicy::Continue); }
// Answering 1 to every break, so that each read call delivers one line.
Picture ReadWithStops(const Bytes &file) { return Read(file, vswpghost::BreakPolicy::Stop); }
// As ReadWithStops, but after every read call the point is saved and given back to a freshly
// opened Proc, which makes the next call.
Picture ReadWithResume(const Bytes &file) { return Read(file, vswpghost::BreakPolicy::Resume); }

// Two Procs that have each read the whole picture before take turns: each point saved on one is
// given back to the other, whose line buffer holds some other line.
Picture ReadPingPong(const Bytes &file) {
    Picture p;
    BitmapHost a(file), b(file);
    if (!a.open() || !b.open()) return p;
    a.read();
    b.read();
    BitmapHost *hosts[2] = {&a, &b};
    // The first point is the one right after the section, at the first encoded byte.
    BitmapHost fresh(file);
    fresh.open();
    SaveData at = fresh.save();
    for (int turn = 0;; ++turn) {
        BitmapHost *h = hosts[turn & 1];
        h->restore(at);
        h->ended = false;
        h->lines = &p.lines;
        h->states = &p.states;
        h->answer = [](int32_t) { return 1; };
        EXPECT_EQ(h->read(), 0);
        ++p.calls;
        if (h->ended) {
            p.ended = true;
            break;
        }
        if (p.calls >= kReadLimit) break;
        at = h->save();
    }
    return p;
}

// The lines of a picture as hex, for expectations.
std::string HexOf(const Bytes &b) { return fakes::Hex(b.data(), b.size()); }

Bytes BitmapFile(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded) {
    return wpgtest::WpgBuilder().bitmap(width, height, depth, encoded).end().endOfData().bytes();
}

class BitmapReader : public ::testing::Test {
protected:
    void SetUp() override { vswpg::ResetPalette(); }
    void TearDown() override { vswpg::ResetPalette(); }
};

// ---- delivery ----

TEST_F(BitmapReader, HeightThreeAllDecoded) {
    const Bytes file = BitmapFile(4, 3, 8, Concat({RleRun(4, 1), RleRun(4, 2), RleRun(4, 3)}));
    const Picture p = ReadOnce(file);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"01010101", "02020202", "03030303"}));
    EXPECT_EQ(p.events, (std::vector<std::string>{"line", "break 8", "line", "break 8", "line",
                                                  "break 2"}));
    EXPECT_EQ(p.calls, 1u);
}

TEST_F(BitmapReader, RepeatCopiesTheLineBefore) {
    // Line 0, then 0x00 0x02: lines 1 and 2 are copies, the line position stays at line 0.
    const Bytes encoded = Concat({RleRun(4, 7), RleRepeat(2), RleRun(4, 9)});
    const Bytes file = BitmapFile(4, 4, 8, encoded);
    const Picture p = ReadOnce(file);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"07070707", "07070707", "07070707", "09090909"}));
    const uint32_t line0 = 16 + 2 + 10;  // file header, record header, bitmap fields
    ASSERT_EQ(p.states.size(), 3u);
    for (const BreakState &s : p.states) EXPECT_EQ(s.linePosition, line0);
    // After line 0, then after each copy: pending repeats count only the copies still owed.
    EXPECT_EQ(p.states[0].pending, 0);
    EXPECT_EQ(p.states[1].pending, 1);
    EXPECT_EQ(p.states[2].pending, 0);
}

TEST_F(BitmapReader, StopInsideTheCopies) {
    // The host stops at the break after the first of three copies: two are still pending, the
    // next call delivers them from the line buffer and then decodes the next line.
    const Bytes file = BitmapFile(2, 6, 8, Concat({RleRun(2, 5), RleRepeat(3), RleRun(2, 6),
                                                   RleRun(2, 7)}));
    BitmapHost host(file);
    ASSERT_TRUE(host.open());
    int breaks = 0;
    host.answer = [&](int32_t code) { return code == SO_BREAK_SCAN_LINE && ++breaks == 2; };
    host.read();
    ASSERT_EQ(host.ownLines.size(), 2u);
    EXPECT_EQ(host.state().pending, 2);
    host.read();
    EXPECT_EQ(host.ownLines, (std::vector<std::string>{"0505", "0505", "0505", "0505", "0606",
                                                       "0707"}));
    EXPECT_TRUE(host.ended);
}

TEST_F(BitmapReader, RestoreInsideTheCopiesRebuildsTheLine) {
    // The same stop, then the point given to a fresh Proc, whose line buffer is all zero: the line
    // is decoded again from its position and counts as the first of the two copies.
    const Bytes file = BitmapFile(2, 6, 8, Concat({RleLiteral({0x11, 0x22}), RleRepeat(3),
                                                   RleRun(2, 6), RleRun(2, 7)}));
    BitmapHost first(file);
    ASSERT_TRUE(first.open());
    int breaks = 0;
    first.answer = [&](int32_t code) { return code == SO_BREAK_SCAN_LINE && ++breaks == 2; };
    first.read();
    const SaveData saved = first.save();

    BitmapHost second(file);
    ASSERT_TRUE(second.open());
    second.restore(saved);
    second.read();
    EXPECT_EQ(second.ownLines, (std::vector<std::string>{"1122", "1122", "0606", "0707"}));
    // The rebuild went back to the line and then on from just after the repeat opcode, with the
    // remaining length it had there.
    EXPECT_EQ(second.ownStates.front().remaining, first.ownStates.back().remaining);
    EXPECT_EQ(second.ownStates.front().pending, 1);
    EXPECT_EQ(second.ownStates.front().position, first.ownStates.back().position);
    EXPECT_TRUE(second.ended);
}

TEST_F(BitmapReader, RepeatBeforeAnyLineDeliversTheZeroLine) {
    const Bytes file = BitmapFile(3, 3, 8, Concat({RleRepeat(2), RleRun(3, 4)}));
    EXPECT_EQ(ReadOnce(file).lines, (std::vector<std::string>{"000000", "000000", "040404"}));
    EXPECT_EQ(ReadWithResume(file).lines, ReadOnce(file).lines);
}

TEST_F(BitmapReader, HeightZeroDeliversOneLine) {
    const Bytes file = BitmapFile(2, 0, 8, Concat({RleRun(2, 1), RleRun(2, 2)}));
    const Picture p = ReadOnce(file);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"0101"}));
    EXPECT_EQ(p.events, (std::vector<std::string>{"line", "break 2"}));
}

TEST_F(BitmapReader, CopiesThatReachTheHeightEndThePicture) {
    const Bytes file = BitmapFile(2, 3, 8, Concat({RleRun(2, 1), RleRepeat(9), RleRun(2, 2)}));
    const Picture p = ReadOnce(file);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"0101", "0101", "0101"}));
    EXPECT_EQ(p.events.back(), "break 2");
}

TEST_F(BitmapReader, ZeroZeroEndsAtTheRecordEndAndRestartsInside) {
    // Inside the record, 0x00 0x00 starts the line over: the bytes before it are overwritten.
    const Bytes inside = BitmapFile(4, 2, 8, Concat({RleRun(2, 9), RleRepeat(0), RleRun(4, 1),
                                                     RleRun(4, 2)}));
    EXPECT_EQ(ReadOnce(inside).lines, (std::vector<std::string>{"01010101", "02020202"}));
    // As the record's last two bytes it ends the picture, even in the middle of a line.
    const Bytes atEnd = BitmapFile(4, 5, 8, Concat({RleRun(4, 1), RleRun(2, 3), RleRepeat(0)}));
    const Picture p = ReadOnce(atEnd);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"01010101"}));
    EXPECT_EQ(p.events.back(), "break 2");
    EXPECT_TRUE(p.ended);
}

TEST_F(BitmapReader, RecordShorterThanItsLines) {
    // Two lines for a height of 5: the remaining length is exactly 0 after the second line. With
    // a stop after every line the picture must end at the same place.
    const Bytes file = BitmapFile(2, 5, 8, Concat({RleRun(2, 1), RleRun(2, 2)}));
    const Picture once = ReadOnce(file);
    EXPECT_EQ(once.lines, (std::vector<std::string>{"0101", "0202"}));
    EXPECT_EQ(ReadWithStops(file).lines, once.lines);
    EXPECT_EQ(ReadWithResume(file).lines, once.lines);

    // The same when the record ends with a repeat that is served from the line buffer.
    const Bytes copies = BitmapFile(2, 9, 8, Concat({RleRun(2, 1), RleRepeat(2)}));
    const Picture c = ReadOnce(copies);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"0101", "0101", "0101"}));
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(ReadWithStops(copies).lines, c.lines);
    EXPECT_EQ(ReadWithResume(copies).lines, c.lines);
}

TEST_F(BitmapReader, RecordLongerThanItsLines) {
    // Bytes the height does not reach are never read.
    const Bytes file = BitmapFile(2, 1, 8, Concat({RleRun(2, 1), RleRun(2, 2), RleRun(2, 3)}));
    EXPECT_EQ(ReadOnce(file).lines, (std::vector<std::string>{"0101"}));
}

TEST_F(BitmapReader, DataRunningPastTheRecord) {
    // The length says 10 + 3 bytes, but the literal takes 5: the remaining length wraps, the end
    // test no longer fires, and the end record and end-of-data byte are decoded as pixels, then
    // bytes past the end of the file as 0xFF, until the height.
    const Bytes encoded = RleLiteral({1, 2, 3, 4});
    wpgtest::Body body;
    body.u16(4).u16(3).u16(8).u16(75).u16(75).raw(encoded);
    const Bytes file = wpgtest::WpgBuilder()
                           .recordWithLength(11, 13, body)
                           .raw({0x82, 0x10})  // decoded as a run of 2
                           .raw({0x80, 0x02})  // and a fill of 2
                           .bytes();
    const Picture p = ReadOnce(file);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"01020304", "1010ffff", "ffffffff"}));
    EXPECT_EQ(ReadWithResume(file).lines, p.lines);
}

TEST_F(BitmapReader, LinesPastTheEndOfTheFile) {
    // The record claims 100 more bytes than the file holds: after the first line every byte
    // reads 0xFF, a run of 127 0xFF, which 2-bit mode widens to 0x33.
    auto truncated = [](uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded) {
        wpgtest::Body body;
        body.u16(width).u16(height).u16(depth).u16(75).u16(75).raw(encoded);
        return wpgtest::WpgBuilder()
            .recordWithLength(11, static_cast<uint32_t>(body.size() + 100), body)
            .bytes();
    };
    const Bytes byteMode = truncated(3, 3, 8, RleRun(3, 1));
    EXPECT_EQ(ReadOnce(byteMode).lines, (std::vector<std::string>{"010101", "ffffff", "ffffff"}));
    EXPECT_EQ(ReadWithResume(byteMode).lines, ReadOnce(byteMode).lines);
    const Bytes twoBit = truncated(8, 2, 2, RleRun(2, 0x1B));
    EXPECT_EQ(ReadOnce(twoBit).lines, (std::vector<std::string>{"01230123", "33333333"}));
}

TEST_F(BitmapReader, TwoBitModeWidensAndFillsWithFifteen) {
    // Width 5 at 4 bits is 3 bytes a line; pairs end one byte past the line, which is not carried
    // into the next line.
    const Bytes file = BitmapFile(5, 2, 2, Concat({RleLiteral({0x1B, 0xE4}), RleFill(2)}));
    EXPECT_EQ(ReadOnce(file).lines, (std::vector<std::string>{"012332", "ffffff"}));
}

// ---- repeats and restores ----

TEST_F(BitmapReader, TwoBitRepeatAfterARestoreIsRebuilt) {
    // After line 0 the point goes to a fresh Proc, whose line buffer is zero; the next opcode is
    // a repeat. Its copies are line 0, decoded again, not the zero line.
    const Bytes file = BitmapFile(8, 4, 2, Concat({RleLiteral({0x1B, 0xE4}), RleRepeat(2),
                                                   RleRun(2, 0xFF)}));
    const Picture once = ReadOnce(file);
    EXPECT_EQ(once.lines, (std::vector<std::string>{"01233210", "01233210", "01233210",
                                                    "33333333"}));
    EXPECT_EQ(ReadWithResume(file).lines, once.lines);
    EXPECT_EQ(ReadWithResume(file).states, once.states);
}

TEST_F(BitmapReader, RepeatInAHalfWrittenLineRepeatsTheLastWholeLine) {
    // Line 0 is 1s; line 1 has written two bytes of 9 when 0x00 0x02 comes: the copies are line 0
    // (the half-written bytes are dropped), and the line after the opcode starts at column 0.
    const Bytes file = BitmapFile(4, 4, 8, Concat({RleRun(4, 1), RleRun(2, 9), RleRepeat(2),
                                                   RleRun(4, 5)}));
    const Picture once = ReadOnce(file);
    EXPECT_EQ(once.lines, (std::vector<std::string>{"01010101", "01010101", "01010101",
                                                    "05050505"}));
    EXPECT_EQ(ReadWithStops(file).lines, once.lines);
    EXPECT_EQ(ReadWithResume(file).lines, once.lines);
    EXPECT_EQ(ReadWithResume(file).states, once.states);

    // Before any line was decoded the copies are the zero line.
    const Bytes first = BitmapFile(4, 3, 8, Concat({RleRun(2, 9), RleRepeat(2), RleRun(4, 5)}));
    const Picture f = ReadOnce(first);
    EXPECT_EQ(f.lines, (std::vector<std::string>{"00000000", "00000000", "05050505"}));
    EXPECT_EQ(ReadWithResume(first).lines, f.lines);
}

TEST_F(BitmapReader, RepeatAfterALineStartedOver) {
    // 0x00 0x00 brings the column back to 0, but the buffer already holds bytes of the abandoned
    // attempt: a repeat then still copies the last whole line.
    const Bytes file = BitmapFile(4, 3, 8, Concat({RleRun(4, 1), RleRun(3, 9), RleRepeat(0),
                                                   RleRepeat(1), RleRun(4, 5)}));
    const Picture once = ReadOnce(file);
    EXPECT_EQ(once.lines, (std::vector<std::string>{"01010101", "01010101", "05050505"}));
    EXPECT_EQ(ReadWithResume(file).lines, once.lines);
}

// Reads `file` with a stop at the n-th break with code 8 and returns the point saved there.
SaveData PointAfterBreak(const Bytes &file, int n) {
    BitmapHost host(file);
    EXPECT_TRUE(host.open());
    int breaks = 0;
    host.answer = [&](int32_t code) { return code == SO_BREAK_SCAN_LINE && ++breaks == n; };
    host.read();
    return host.save();
}

TEST_F(BitmapReader, RestoresIntoAUsedProc) {
    // A point inside the copies, given back to a Proc that has read the whole picture, whose line
    // buffer holds something else. Each case: the file, the break to stop at, the lines the
    // restored read delivers.
    struct Case {
        const char *name;
        Bytes file;
        int stopAt;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // Copies of the zero line, with the buffer holding the picture's last line.
        {"zero line", BitmapFile(2, 3, 8, Concat({RleRepeat(2), RleRun(2, 4)})), 1,
         {"0000", "0404"}},
        // The picture ended inside a half-written line (0x00 0x00 as the record's last bytes):
        // the copies of line 0 must not come from those bytes.
        {"ended inside a line",
         BitmapFile(2, 9, 8, Concat({RleRun(2, 1), RleRepeat(2), RleRun(1, 7), RleRepeat(0)})), 2,
         {"0101"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaveData saved = PointAfterBreak(c.file, c.stopAt);
        ASSERT_EQ(saved.pendingRepeats, 1);
        BitmapHost used(c.file);
        ASSERT_TRUE(used.open());
        used.read();
        ASSERT_TRUE(used.ended);
        used.ownLines.clear();
        used.ended = false;
        used.restore(saved);
        used.read();
        EXPECT_EQ(used.ownLines, c.lines);
        EXPECT_TRUE(used.ended);
    }
}

TEST_F(BitmapReader, ARebuiltLineStaysInItsRecordAcrossBlocks) {
    // A line of 5000 bytes spans the reader's 4096-byte blocks; a restore of the copies decodes it
    // again from another block and goes back.
    Bytes line;
    for (int i = 0; i < 5000; ++i) line.push_back(static_cast<uint8_t>(i * 13 + 1));
    const Bytes encoded = Concat({wpgtest::RleEncodeLiteral({line}), RleRepeat(3), RleRun(127, 2),
                                  RleFill(255), RleFill(255)});
    const Bytes file = BitmapFile(5000, 5, 8, Concat({encoded, RleRun(127, 3)}));
    const Picture once = ReadOnce(file);
    ASSERT_EQ(once.lines.size(), 5u);
    EXPECT_EQ(once.lines[3], HexOf(line));
    EXPECT_EQ(ReadWithResume(file).lines, once.lines);
    EXPECT_EQ(ReadWithResume(file).states, once.states);
}

TEST_F(BitmapReader, ABlockThatNamesNoPointStillEnds) {
    // Saved blocks a host may hand back that no read of this file made: the read still ends,
    // within the height, and writes nothing outside the line buffer.
    const Bytes file = BitmapFile(6, 8, 2, Concat({RleRun(3, 0x1B), RleRepeat(2), RleFill(3),
                                                   RleLiteral({1, 2, 3}), RleRepeat(0)}));
    const uint32_t firstByte = 16 + 2 + 10;
    struct Case {
        const char *name;
        SaveData data;
    };
    const Case cases[] = {
        {"line position at a repeat opcode", {firstByte + 2, 0, 30, 3, 1, firstByte + 2}},
        {"line position past the end", {firstByte, 0, 30, 5, 1, 100000}},
        {"position past the end", {100000, 0, 30, 1, 1, firstByte}},
        {"negative pending repeats", {firstByte, 0, 30, -5, 1, firstByte}},
        {"line number above the height", {firstByte, 0, 30, 2, 60000, firstByte}},
        {"many copies", {firstByte + 4, 0, 0, 32767, 1, firstByte}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BitmapHost host(file);
        ASSERT_TRUE(host.open());
        host.restore(c.data);
        host.answer = [](int32_t) { return 1; };
        while (!host.ended && host.calls < 70000) host.read();
        EXPECT_TRUE(host.ended);
    }
}

// ---- the property: a stop or a restore never changes the picture ----

// A random bitmap record: lines of runs, fills and literals, with repeats at the start, between
// lines, at the end and inside lines, 0x00 0x00 inside and at the end, and heights and record
// lengths that do not match the lines.
struct Generated {
    Bytes file;
    std::string what;
};

Generated Generate(std::mt19937 &rng, int index) {
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    static const uint16_t kDepths[] = {1, 2, 4, 8, 24, 3};
    const uint16_t depth = kDepths[index % 6];
    const bool twoBit = depth == 2;
    uint16_t width = static_cast<uint16_t>(1 + pick(40));
    if (index % 2) width |= 1;
    else width = static_cast<uint16_t>(width & ~1u);
    if (width == 0) width = 2;
    if (index % 23 == 0) width = static_cast<uint16_t>(1500 + pick(2000));  // lines across blocks
    const uint32_t bpp = twoBit ? 4 : depth;
    const uint32_t bytesPerLine = (uint32_t{width} * bpp + 7) / 8;
    const uint32_t unit = twoBit ? 2 : 1;  // line bytes one encoded byte makes

    Bytes enc;
    auto repeat = [&](uint32_t n) { enc.push_back(0); enc.push_back(static_cast<uint8_t>(n)); };
    auto opcode = [&](uint32_t &column) {
        switch (pick(4)) {
            case 0: {
                const uint32_t c = 1 + pick(std::min<uint32_t>(127, 1 + bytesPerLine / unit));
                enc.push_back(static_cast<uint8_t>(0x80 | c));
                enc.push_back(static_cast<uint8_t>(rng()));
                column += c * unit;
                break;
            }
            case 1: {
                const uint32_t n = pick(std::min<uint32_t>(256, 2 + bytesPerLine / unit));
                enc.push_back(0x80);
                enc.push_back(static_cast<uint8_t>(n));
                column += n * unit;
                break;
            }
            default: {
                const uint32_t c = 1 + pick(std::min<uint32_t>(127, 1 + bytesPerLine / unit));
                enc.push_back(static_cast<uint8_t>(c));
                for (uint32_t i = 0; i < c; ++i) enc.push_back(static_cast<uint8_t>(rng()));
                column += c * unit;
                break;
            }
        }
    };

    uint32_t lines = 0;
    if (pick(4) == 0) {
        const uint32_t n = pick(3);
        repeat(n);  // at the start
        lines += n;
    }
    const uint32_t decoded = 1 + pick(8);
    for (uint32_t l = 0; l < decoded; ++l) {
        uint32_t column = 0;
        while (column < bytesPerLine) {
            opcode(column);
            const uint32_t r = pick(20);
            if (r == 0 && column < bytesPerLine) {
                repeat(1 + pick(3));  // inside a half-written line
                column = 0;
            } else if (r == 1 && column < bytesPerLine) {
                repeat(0);  // the line starts over
                column = 0;
            }
        }
        ++lines;
        if (pick(3) == 0) {
            const uint32_t n = pick(4);
            repeat(n);  // between lines
            lines += n;
        }
    }
    if (pick(5) == 0) repeat(pick(3));  // at the end (0x00 0x00 among them)

    // Heights above, at and below the lines the record holds.
    uint32_t height = lines;
    switch (pick(4)) {
        case 0: height = lines + 1 + pick(4); break;
        case 1: height = lines > 1 ? lines - 1 - pick(lines - 1) : lines; break;
        default: break;
    }
    if (pick(30) == 0) height = 0;

    wpgtest::Body body;
    const bool type20 = pick(5) == 0;
    if (type20) body.u16(0).u16(0).u16(0).u16(0).u16(0);
    body.u16(width).u16(height).u16(depth).u16(75).u16(75).raw(enc);
    const uint32_t exact = static_cast<uint32_t>(body.size());
    uint32_t length = exact;
    std::string lengthKind = "exact";
    switch (pick(6)) {
        case 0:  // extra bytes in the record
            body.fill(1 + pick(6), static_cast<uint8_t>(rng()));
            length = static_cast<uint32_t>(body.size());
            lengthKind = "longer";
            break;
        case 1:  // the length stops short of the encoded lines
            length = exact - std::min<uint32_t>(exact - (type20 ? 20 : 10), 1 + pick(6));
            lengthKind = "short";
            break;
        default: break;
    }
    wpgtest::WpgBuilder b;
    b.recordWithLength(type20 ? 20 : 11, length, body);
    const uint32_t tail = pick(4);
    if (tail == 0) {
        // the file ends with the record
    } else if (tail == 1) {
        Bytes junk;
        for (uint32_t i = 0, n = pick(40); i < n; ++i) junk.push_back(static_cast<uint8_t>(rng()));
        b.raw(junk);
    } else {
        b.end().endOfData();
    }
    Generated g;
    g.file = b.bytes();
    if (pick(12) == 0 && g.file.size() > 40) g.file.resize(g.file.size() - pick(20));  // cut
    g.what = "case " + std::to_string(index) + ": depth " + std::to_string(depth) + ", width " +
             std::to_string(width) + ", height " + std::to_string(height) + ", lines " +
             std::to_string(lines) + ", length " + lengthKind;
    return g;
}

TEST_F(BitmapReader, StopsAndRestoresNeverChangeThePicture) {
    std::mt19937 rng(20240611);
    for (int i = 0; i < 600; ++i) {
        const Generated g = Generate(rng, i);
        SCOPED_TRACE(g.what);
        const Picture once = ReadOnce(g.file);
        ASSERT_TRUE(once.ended);
        const Picture stops = ReadWithStops(g.file);
        ASSERT_TRUE(stops.ended);
        EXPECT_EQ(stops.lines, once.lines);
        EXPECT_EQ(stops.states, once.states);
        const Picture resumed = ReadWithResume(g.file);
        ASSERT_TRUE(resumed.ended);
        EXPECT_EQ(resumed.lines, once.lines);
        EXPECT_EQ(resumed.states, once.states);
        const Picture pingPong = ReadPingPong(g.file);
        ASSERT_TRUE(pingPong.ended);
        EXPECT_EQ(pingPong.lines, once.lines);
        EXPECT_EQ(pingPong.states, once.states);
        if (HasFailure()) break;
    }
}

}  // namespace
