// Opening a stream, the working palette, the section scan and its announcements, and marking and
// returning to a point of the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_stream.h"
#include "reader/palette.h"
#include "reader/record_reader.h"
#include "wpg_builder.h"

// This program is linked with --wrap=calloc (tests/CMakeLists.txt), so that a test can make one
// allocation of a chosen size fail: the line buffer of the open, or the larger one of a section.
extern "C" void *__real_calloc(size_t count, size_t size);

namespace {
// Holds the byte size, count times size, of the allocation to refuse, and 0 refuses none. While it
// is set, a matching calloc fails wherever in the program it comes from, so a test sets it just
// before the call it wants to fail.
std::atomic<size_t> gFailCallocOfSize{0};
}

extern "C" void *__wrap_calloc(size_t count, size_t size) {
    // The size is read once into a local, so the test for 0 and the comparison see the same value
    // even if another thread changes it in between.
    const size_t fail = gFailCallocOfSize.load();
    if (fail != 0 && count * size == fail) return nullptr;
    return __real_calloc(count, size);
}

namespace {

using fakes::Bytes;
using fakes::Hex;
using fakes::Stream;
using wpgtest::Body;
using wpgtest::WpgBuilder;

// Every test here may change the process-wide working palette.
class PaletteGuard : public ::testing::Test {
protected:
    void SetUp() override { vswpg::ResetPalette(); }
    // Runs even when an ASSERT leaves a test early, so neither a changed palette nor a size still
    // set to fail reaches the next test.
    void TearDown() override {
        vswpg::ResetPalette();
        gFailCallocOfSize = 0;
    }
};

// Builds the announcement expected for the first `count` entries from the palette as it stands at
// the time of the call. Call it after section(), when the colour maps of the stream have been
// applied; called earlier it would give the old colours. A count of 16 gives 18 lines, with the
// begin and end lines.
std::vector<std::string> PaletteLines(int count) {
    const vswpg::Palette p = vswpg::PaletteSnapshot();
    std::vector<std::string> out{"SO_PALETTE_BEGIN"};
    for (int i = 0; i < count; ++i)
        out.push_back("SO_PALETTE_ENTRY " + std::to_string(p[i * 3]) + " " +
                      std::to_string(p[i * 3 + 1]) + " " + std::to_string(p[i * 3 + 2]));
    out.push_back("SO_PALETTE_END");
    return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- VwStreamOpen ----

struct OpenCase {
    const char *what;
    Bytes file;
    int32_t type;
    // 0 is a successful open, -1 an unknown type number, -4 a protected or too short header, and
    // -7 a second type byte of 48.
    int32_t result;
};

class Open : public PaletteGuard, public ::testing::WithParamInterface<OpenCase> {};

// Each change is an offset and the byte to put there. The changes are made before the resize, so
// an offset must lie inside the built file, not just inside `size`. The resize then cuts the file
// or pads it with zeros: size 10 keeps byte 9 as the last one, size 9 drops it.
Bytes Header(std::initializer_list<std::pair<int, uint8_t>> changes, size_t size = 16) {
    Bytes b = WpgBuilder().start(10, 10).line(0, 0, 1, 1).bytes();
    for (auto [at, v] : changes) b[static_cast<size_t>(at)] = v;
    b.resize(size);
    return b;
}

TEST_P(Open, Result) {
    const OpenCase &c = GetParam();
    Stream s(c.file);
    // The fill makes each byte that the open writes visible, and shows which ones it leaves alone.
    std::memset(&s.info, 0xEE, sizeof s.info);
    EXPECT_EQ(s.open(c.type), c.result) << c.what;
    // An unknown number is refused before anything is written or read. The other failures, -4 and
    // -7, come later and still leave the type codes and the name filled in, so they share the
    // branch of the success.
    if (c.result == -1) {
        FilterInfo untouched;
        std::memset(&untouched, 0xEE, sizeof untouched);
        EXPECT_EQ(std::memcmp(&s.info, &untouched, sizeof untouched), 0) << "FilterInfo untouched";
        EXPECT_EQ(s.file.hostCalls(), 0);
    } else {
        EXPECT_EQ(s.info.typeCode1, 4);
        EXPECT_EQ(s.info.typeCode2, 3);
        EXPECT_STREQ(s.info.typeName, "WordPerfect Graphic (WPG)");
        // The name has 25 characters and its terminator is byte 25, so byte 26 is the first that
        // must keep the fill.
        EXPECT_EQ(static_cast<uint8_t>(s.info.typeName[26]), 0xEE) << "26 bytes of name, no more";
    }
    if (c.result != 0) {
        EXPECT_EQ(s.proc->bitmap.lineBuffer, nullptr) << "the line buffer is released";
    }
}

// The two large numbers show the 16-bit cut: 0x105E3 is 65536 + 1507 and 0x11389 is 65536 + 5001.
// In the 9-byte file the missing type byte does not count as 48, so the result is -4 and not -7.
INSTANTIATE_TEST_SUITE_P(
    Cases, Open,
    ::testing::Values(
        OpenCase{"a WPG file", Header({}, 40), 1507, 0},
        OpenCase{"the number is 16-bit", Header({}, 40), 0x105E3, 0},
        OpenCase{"records without header", Header({}, 40), 0x11389, 0},
        OpenCase{"unknown number", Header({}, 40), 1234, -1},
        OpenCase{"unknown number", Header({}, 40), 0, -1},
        OpenCase{"unknown number", Header({}, 40), -1, -1},
        OpenCase{"unknown number", Header({}, 40), 5002, -1},
        OpenCase{"arbitrary signature", Header({{0, 0}, {1, 0x11}, {2, 0x22}, {3, 0x33}}, 40), 1507, 0},
        OpenCase{"first type byte not checked", Header({{8, 0xAA}}, 40), 1507, 0},
        OpenCase{"second type byte 48", Header({{9, 48}}, 40), 1507, -7},
        OpenCase{"48 is tested before protection", Header({{9, 48}, {12, 1}}, 40), 1507, -7},
        OpenCase{"protected", Header({{12, 1}}, 40), 1507, -4},
        OpenCase{"protected, high byte", Header({{13, 0x80}}, 40), 1507, -4},
        OpenCase{"bytes 10, 11, 14, 15 not read", Header({{10, 9}, {11, 9}, {14, 9}, {15, 9}}, 40),
                 1507, 0},
        OpenCase{"short header: protection reads 0xFFFF", Header({}, 13), 1507, -4},
        OpenCase{"short header with byte 9 = 48", Header({{9, 48}}, 10), 1507, -7},
        OpenCase{"short header without byte 9", Header({}, 9), 1507, -4},
        OpenCase{"empty file", Bytes{}, 1507, -4},
        OpenCase{"empty file, no header read", Bytes{}, 5001, 0}));

TEST_F(PaletteGuard, RecordsWithoutHeaderReadNothingAtOpen) {
    // Under 5001 a file that does start with a header is read as records from offset 0, and its
    // first byte 0xFF is the end of the data.
    Stream s(WpgBuilder().start(10, 10).line(0, 0, 1, 1).bytes());
    EXPECT_EQ(s.open(VW_TYPE_WPG_DATA), 0);
    EXPECT_EQ(s.file.hostCalls(), 0);
    EXPECT_EQ(s.section(), -1);
    EXPECT_TRUE(s.recorder.calls.empty());

    // The same records built without the header: offset 0 is now the start record, so the scan
    // gets as far as the line and announces a vector section.
    Stream records(WpgBuilder(false).start(10, 10).line(0, 0, 1, 1).bytes());
    EXPECT_EQ(records.open(VW_TYPE_WPG_DATA), 0);
    EXPECT_EQ(records.section(), 0);
    EXPECT_EQ(records.recorder.calls.at(0), "SO_SECTION_KIND 6");
}

TEST_F(PaletteGuard, DataOffsetLeadsToTheFirstRecord) {
    WpgBuilder b;
    // The header takes 16 bytes and the raw filler 10, so the first record lies at 26. The filler
    // holds values that are also record types, among them 5 to 9, which would be taken for drawing
    // records if the offset were ignored.
    b.raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).dataOffset(26).start(10, 20).line(0, 0, 1, 1);
    Stream s(b.bytes());
    ASSERT_EQ(s.open(), 0);
    EXPECT_EQ(WpgTell(s.chars, s.proc), 26u);
    EXPECT_EQ(s.section(), 0);
    EXPECT_EQ(s.recorder.with("SO_VECTOR_HEADER").size(), 1u);

    // Beyond the end of the file: the open succeeds and the scan finds no picture.
    Stream beyond(WpgBuilder().dataOffset(100000).start(10, 20).line(0, 0, 1, 1).bytes());
    EXPECT_EQ(beyond.open(), 0);
    EXPECT_EQ(beyond.section(), -1);
    EXPECT_TRUE(beyond.recorder.calls.empty());
}

TEST_F(PaletteGuard, LineBufferThatCannotBeHadGivesMinus6) {
    Stream s(WpgBuilder().start(10, 10).bytes());
    gFailCallocOfSize = vswpg::kLineBufferSize;
    EXPECT_EQ(s.open(), -6);
    // Must be cleared before the second open below, which asks for the same size again.
    gFailCallocOfSize = 0;
    EXPECT_EQ(s.proc->bitmap.lineBuffer, nullptr);
    EXPECT_EQ(s.file.hostCalls(), 0) << "the header is not read";
    EXPECT_EQ(s.open(), 0) << "the Proc can be opened again";
}

// The close sets the pointer to null after freeing, and the second close relies on that. A failed
// open has released the buffer already, and a close after it must be harmless too.
TEST_F(PaletteGuard, CloseTwiceFreesOnce) {
    Stream s(WpgBuilder().start(10, 10).bytes());
    ASSERT_EQ(s.open(), 0);
    EXPECT_NE(s.proc->bitmap.lineBuffer, nullptr);
    EXPECT_EQ(VwStreamClose(s.chars, s.proc), s.chars);
    EXPECT_EQ(s.proc->bitmap.lineBuffer, nullptr);
    EXPECT_EQ(VwStreamClose(s.chars, s.proc), s.chars);

    Stream failed(WpgBuilder().protection(7).bytes());
    ASSERT_EQ(failed.open(), -4);
    VwStreamClose(failed.chars, failed.proc);  // and once more in the Stream's end
}

// ---- the palette ----

TEST_F(PaletteGuard, DefaultPaletteSpotChecks) {
    auto entry = [](int i) {
        return std::vector<int>{WpgInit[i * 3], WpgInit[i * 3 + 1], WpgInit[i * 3 + 2]};
    };
    EXPECT_EQ(entry(1), (std::vector<int>{0, 0, 170}));
    EXPECT_EQ(entry(6), (std::vector<int>{170, 85, 0}));
    EXPECT_EQ(entry(31), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(entry(23), (std::vector<int>{96, 96, 96}));
    EXPECT_EQ(entry(44), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(entry(65), (std::vector<int>{255, 127, 127}));
    EXPECT_EQ(entry(247), (std::vector<int>{47, 48, 64}));
    EXPECT_EQ(entry(255), (std::vector<int>{0, 0, 0}));
}

// The nine hue wheels, built here from their levels and the 24 steps.
TEST_F(PaletteGuard, HueWheelsFollowTheirRuleExceptInWheelOne) {
    // A row holds the five levels of one wheel in rising order, named L, A, B, C and H. The
    // letters of a step pick the red, green and blue level: step 0 of wheel 0 is LLH, so entry 32
    // is (0, 0, 255).
    const int levels[9][5] = {{0, 64, 127, 191, 255},   {127, 159, 191, 223, 255},
                              {181, 197, 218, 234, 255}, {0, 31, 58, 85, 112},
                              {58, 69, 85, 96, 112},     {80, 90, 96, 106, 112},
                              {0, 16, 32, 48, 64},       {32, 42, 48, 58, 64},
                              {47, 48, 53, 63, 64}};
    const char *steps[24] = {"LLH", "ALH", "BLH", "CLH", "HLH", "HLC", "HLB", "HLA",
                             "HLL", "HAL", "HBL", "HCL", "HHL", "CHL", "BHL", "AHL",
                             "LHL", "LHA", "LHB", "LHC", "LHH", "LCH", "LBH", "LAH"};
    auto level = [&](int w, char c) { return levels[w][std::string("LABCH").find(c)]; };
    for (int w = 0; w < 9; ++w)
        for (int s = 0; s < 24; ++s) {
            const int i = 32 + 24 * w + s;
            // Entries 65 to 68 are steps 9 to 12 of wheel 1, since 32 + 24 + 9 = 65. They are
            // checked against their own table below.
            if (i >= 65 && i <= 68) continue;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(WpgInit[i * 3 + k], level(w, steps[s][k])) << "entry " << i;
        }
    // Each of these holds the colour that the rule gives to the entry before it. Entry 65 repeats
    // HLL of entry 64, and 66 holds HAL, which the rule puts at 65. The shift ends at 68, so HHL
    // of this wheel, (255, 255, 127), has no entry. Correcting the table to the rule would break
    // this test.
    const uint8_t exception[4][3] = {{255, 127, 127}, {255, 159, 127}, {255, 191, 127}, {255, 223, 127}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(WpgInit[(65 + i) * 3 + k], exception[i][k]) << 65 + i;
    for (int i = 32; i < 248; ++i)
        EXPECT_FALSE(WpgInit[i * 3] == 255 && WpgInit[i * 3 + 1] == 255 && WpgInit[i * 3 + 2] == 127)
            << "(255, 255, 127) does not occur; entry " << i;
    const int grey[16] = {0, 21, 32, 47, 58, 69, 80, 96, 112, 128, 144, 160, 181, 202, 224, 255};
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(WpgInit[(16 + i) * 3 + k], grey[i]);
    // Nine wheels of 24 steps starting at 32 end at 247, and the eight entries left are black.
    for (int i = 248 * 3; i < 768; ++i) ASSERT_EQ(WpgInit[i], 0);
}

TEST_F(PaletteGuard, ColourValueForms) {
    Stream s({});
    ASSERT_EQ(s.open(VW_TYPE_WPG_DATA), 0);
    // With the flag at 0 an index is looked up and red goes into the lowest byte: entry 1 is (0,
    // 0, 170) and gives 0xAA0000. With the flag at 1 the top byte tells the form: 1 for a palette
    // index, which is passed on without a lookup, and 2 for a direct colour.
    s.proc->paletteIndexFlag = 0;
    EXPECT_EQ(vswpg::IndexColor(s.proc, 1), 0xAA0000u);
    EXPECT_EQ(vswpg::IndexColor(s.proc, 6), 0x0055AAu);
    EXPECT_EQ(vswpg::RgbColor(s.proc, 1, 2, 3), 0x030201u);
    s.proc->paletteIndexFlag = 1;
    EXPECT_EQ(vswpg::IndexColor(s.proc, 1), 0x1000001u);
    EXPECT_EQ(vswpg::IndexColor(s.proc, 255), 0x10000FFu);
    EXPECT_EQ(vswpg::RgbColor(s.proc, 1, 2, 3), 0x2030201u);
}

TEST_F(PaletteGuard, ColourMapEntriesBeyond255AreReadAndDropped) {
    Body map;
    // Starting at 250, only the first six of the ten colours have an entry. The other four must
    // still be read, or the 0x5A after them would not be the next byte. The returned count
    // includes the dropped ones.
    map.u16(250).u16(10);
    for (int k = 0; k < 10; ++k) map.u8(k).u8(k + 100).u8(k + 200);
    map.u8(0x5A);  // the next record
    Stream s(map.bytes());
    ASSERT_EQ(s.open(VW_TYPE_WPG_DATA), 0);
    const vswpg::Palette before = vswpg::PaletteSnapshot();
    EXPECT_EQ(vswpg::ApplyColorMap(s.chars, s.proc), 10u);
    EXPECT_EQ(vswpg::ReadByte(s.chars, s.proc), 0x5Au);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(vswpg::PaletteRgb(250 + k), uint32_t(k | (k + 100) << 8 | (k + 200) << 16));
    // The first 250 entries are compared to show that colours 256 to 259 do not wrap round to
    // entries 0 to 3.
    EXPECT_EQ(std::memcmp(vswpg::PaletteSnapshot().data(), before.data(), 250 * 3), 0);

    const vswpg::Palette after = vswpg::PaletteSnapshot();
    Stream empty(Body().u16(3).u16(0).u8(0x5A).bytes());
    ASSERT_EQ(empty.open(VW_TYPE_WPG_DATA), 0);
    EXPECT_EQ(vswpg::ApplyColorMap(empty.chars, empty.proc), 0u);
    // Only the two words, start and count, have been read.
    EXPECT_EQ(WpgTell(empty.chars, empty.proc), 4u);
    EXPECT_EQ(vswpg::PaletteSnapshot(), after) << "a count of 0 changes nothing";
}

TEST_F(PaletteGuard, ColourMapOfOneStreamReachesStreamsOpenedLater) {
    Stream first(WpgBuilder().start(10, 10).colorMap(0, {0x010203}).line(0, 0, 1, 1).bytes());
    ASSERT_EQ(first.open(), 0);
    ASSERT_EQ(first.section(), 0);
    first.recorder.breakAnswer = 0;
    first.readToEnd();

    // This file has no colour map of its own, so entry 0 can only come from the first stream,
    // while entry 1 is still the default. A depth of 4 sends 16 entries.
    Stream later(WpgBuilder().bitmap(2, 1, 4, wpgtest::RleLiteral({0x12})).bytes());
    ASSERT_EQ(later.open(), 0);
    ASSERT_EQ(later.section(), 0);
    const auto entries = later.recorder.with("SO_PALETTE_ENTRY");
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[0], "SO_PALETTE_ENTRY 1 2 3");
    EXPECT_EQ(entries[1], "SO_PALETTE_ENTRY 0 0 170");
}

// ---- the section scan ----

const std::string kFrame300x200 = "1400" "0000" "c800" "2c01" "0000" "b004" "b004";

TEST_F(PaletteGuard, VectorSectionWithColourMapSendsThePalette) {
    std::vector<uint32_t> map;
    // The builder takes colours as 0xRRGGBB. Colour 0 is 0x000080, hence the "0 0 128" below, and
    // the highest sum, 0x0F0F8F, carries nothing from one channel into the next.
    for (uint32_t i = 0; i < 16; ++i) map.push_back(0x010101 * i + 0x000080);
    Stream s(WpgBuilder().start(300, 200).colorMap(0, map).line(0, 0, 5, 5).bytes());
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    // The word after the frame is 6 when the scan met a colour map and 5 when it did not. The
    // frame holds little-endian words, with the height 200 (c800) before the width 300 (2c01).
    EXPECT_EQ(s.recorder.calls,
              Join({"SO_SECTION_KIND 6", "SO_VECTOR_HEADER " + kFrame300x200 + "0600" "ffffff00"},
                   PaletteLines(256)));
    EXPECT_EQ(s.recorder.calls[3], "SO_PALETTE_ENTRY 0 0 128") << "entry 0 from the map";
    EXPECT_EQ(s.proc->paletteIndexFlag, 1);
    EXPECT_EQ(s.proc->bitmapSectionFlag, 0);
    // The scan has read as far as the line record and then goes back, so that the drawing loop
    // meets the start record and the colour map again. The byte 15 read next is the type of the
    // start record.
    EXPECT_EQ(WpgTell(s.chars, s.proc), 16u) << "back at the start record";
    EXPECT_EQ(vswpg::ReadByte(s.chars, s.proc), 15u);
}

TEST_F(PaletteGuard, VectorSectionWithoutColourMap) {
    Stream s(WpgBuilder().start(300, 200).line(0, 0, 5, 5).bytes());
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{
                                    "SO_SECTION_KIND 6",
                                    "SO_VECTOR_HEADER " + kFrame300x200 + "0500" "ffffff00"}));
    EXPECT_EQ(s.proc->paletteIndexFlag, 0);
    EXPECT_EQ(WpgTell(s.chars, s.proc), 16u);
}

TEST_F(PaletteGuard, EveryVectorDrawingTypeAnnouncesAVectorSection) {
    for (uint32_t type : {5u, 6u, 7u, 8u, 9u, 12u, 13u, 19u}) {
        Stream s(WpgBuilder().start(10, 10).record(type, Body().fill(4, 0)).bytes());
        ASSERT_EQ(s.open(), 0);
        EXPECT_EQ(s.section(), 0) << type;
        EXPECT_EQ(s.recorder.with("SO_VECTOR_HEADER").size(), 1u) << type;
    }
}

// Records before the first drawing record that the scan passes over, whatever they hold.
TEST_F(PaletteGuard, ScanPassesOverOtherRecords) {
    // The start record and the colour map below are longer than the fields they need, 10 bytes for
    // 6 and 12 for 7. The bytes left over hold 5 and 15, which are record types themselves, so a
    // scan that went on after the last field instead of after the stated length would take them
    // for records.
    WpgBuilder b;
    b.record(16, Body())                                     // an end record
        .record(3, Body().fill(300, 5), wpgtest::LengthForm::Word)
        .record(1, Body().fill(3, 0))                        // fill attributes
        .recordWithLength(15, 10, Body().u8(1).u8(0).i16(300).i16(200).fill(4, 5))
        .recordWithLength(14, 12, Body().u16(0).u16(1).u8(9).u8(9).u8(9).fill(5, 15))
        .record(0, Body())
        .line(0, 0, 5, 5);
    Stream s(b.bytes());
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    EXPECT_EQ(s.recorder.calls.at(1), "SO_VECTOR_HEADER " + kFrame300x200 + "0600" "ffffff00");
    EXPECT_EQ(s.recorder.calls.at(3), "SO_PALETTE_ENTRY 9 9 9");
}

TEST_F(PaletteGuard, RecordsThatOnlyTheVectorLoopDrawsAreNeverAnnounced) {
    Stream s(WpgBuilder()
                 .start(10, 10)
                 .record(24, Body().fill(10, 0x20))
                 .record(47, Body().u16(1).u16(1).fill(4, 0))
                 .bytes());
    ASSERT_EQ(s.open(), 0);
    EXPECT_EQ(s.section(), -1);
    EXPECT_TRUE(s.recorder.calls.empty());

    // The line after the end mark would be announced if the scan went past it.
    Stream end(WpgBuilder().start(10, 10).endOfData().line(0, 0, 1, 1).bytes());
    ASSERT_EQ(end.open(), 0);
    EXPECT_EQ(end.section(), -1) << "a type byte of 255 ends the data";
    EXPECT_TRUE(end.recorder.calls.empty());
}

TEST_F(PaletteGuard, EmptyOrMissingFrameGivesUp) {
    struct Frame {
        // False leaves out the start record, so the line comes with no frame known; width and
        // height are then unused.
        bool start;
        int16_t width, height;
    };
    for (Frame f : {Frame{false, 0, 0}, Frame{true, 0, 10}, Frame{true, 10, 0}, Frame{true, -5, 10},
                    Frame{true, 10, -32768}}) {
        WpgBuilder b;
        if (f.start) b.start(f.width, f.height);
        // The usable start record after the line must not help: the frame is judged when the first
        // drawing record is met.
        b.line(0, 0, 1, 1).start(100, 100);
        Stream s(b.bytes());
        ASSERT_EQ(s.open(), 0);
        // The second start record takes 8 bytes: type, length and 6 bytes of data. Without it the
        // size is the end of the line record, and the 8 coordinate bytes before that end are still
        // unread when the section gives up.
        const uint32_t lineEnd = static_cast<uint32_t>(b.bytes().size()) - 8;
        EXPECT_EQ(s.section(), 0);
        EXPECT_EQ(s.recorder.calls, (std::vector<std::string>{"SO_SECTION_KIND 6", "SO_GIVE_UP 1"}))
            << f.width << "x" << f.height;
        EXPECT_EQ(WpgTell(s.chars, s.proc), lineEnd - 8) << "not rewound: after the line's header";
    }
}

struct BitmapCase {
    uint16_t width, depth;
    std::string header;  // the 20 bytes, hex
    // Bits per line rounded up to whole bytes, with depth 2 counted as the 4 bits that its header
    // announces: 3 pixels take 12 bits, so 2 bytes. At depth 4, 5 pixels take 20 bits, so 3 bytes.
    uint32_t bytesPerLine;
    int paletteEntries;  // 0: none sent
};

class BitmapSection : public PaletteGuard, public ::testing::WithParamInterface<BitmapCase> {};

TEST_P(BitmapSection, HeaderPaletteAndLineSize) {
    const BitmapCase &c = GetParam();
    for (bool type20 : {false, true}) {
        WpgBuilder b;
        // The 1 by 1 frame has no influence, because the announced size is that of the bitmap
        // record. Both record forms must give the same announcement.
        b.start(1, 1).bitmap(c.width, 3, c.depth, Bytes{0x7E, 0x7F}, type20);
        Stream s(b.bytes());
        ASSERT_EQ(s.open(), 0);
        ASSERT_EQ(s.section(), 0);
        std::vector<std::string> expected = {"SO_SECTION_KIND 4", "SO_BITMAP_HEADER " + c.header};
        if (c.paletteEntries) expected = Join(expected, PaletteLines(c.paletteEntries));
        EXPECT_EQ(s.recorder.calls, expected) << "type20 " << type20;
        EXPECT_EQ(s.proc->bitmapSectionFlag, 1);
        // The Proc keeps the depth of the file even where the header announces another one, as it
        // does for depth 2.
        EXPECT_EQ(s.proc->bitmap.depth, c.depth);
        EXPECT_EQ(s.proc->bitmap.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(s.proc->save.remainingLength, 2u) << "the encoded lines are left";
        EXPECT_EQ(vswpg::ReadByte(s.chars, s.proc), 0x7Eu) << "at the first encoded byte";
    }
}

// Width 10 at 1 bit per pixel takes 2 bytes a line: the lines are whole bytes, rounded up.
INSTANTIATE_TEST_SUITE_P(
    Depths, BitmapSection,
    ::testing::Values(
        BitmapCase{10, 1, "1400" "0400" "0a00" "0300" "0a00" "0100" "0100" "0100" "0000" "0000", 2, 0},
        BitmapCase{9, 1, "1400" "0400" "0900" "0300" "0900" "0100" "0100" "0100" "0000" "0000", 2, 0},
        BitmapCase{16, 1, "1400" "0400" "1000" "0300" "1000" "0100" "0100" "0100" "0000" "0000", 2, 0},
        BitmapCase{3, 2, "1400" "0800" "0300" "0300" "0300" "0100" "0400" "0100" "0000" "0000", 2, 16},
        BitmapCase{5, 4, "1400" "0800" "0500" "0300" "0500" "0100" "0400" "0100" "0000" "0000", 3, 16},
        BitmapCase{7, 8, "1400" "0800" "0700" "0300" "0700" "0100" "0800" "0100" "0000" "0000", 7, 256},
        BitmapCase{5, 24, "1400" "0800" "0500" "0300" "0500" "0100" "1800" "0100" "0000" "0000", 15, 256},
        BitmapCase{4, 3, "1400" "0800" "0400" "0300" "0400" "0100" "0300" "0100" "0000" "0000", 2, 0}));

TEST_F(PaletteGuard, OtherDepthsSendAsManyEntriesAsTheLastColourMap) {
    struct Case {
        std::vector<uint32_t> counts;  // colour maps before the bitmap
        int entries;
    };
    // The last map alone decides, so 40 followed by 2 does not send 40. Its count of 2 sends
    // nothing at all, 5 sends 5, and 300 is held to the 256 entries of the palette.
    for (const Case &c : {Case{{5}, 5}, Case{{40, 2}, 0}, Case{{2, 40}, 40}, Case{{300}, 256}}) {
        WpgBuilder b;
        for (uint32_t n : c.counts) b.colorMap(0, std::vector<uint32_t>(n, 0x334455));
        b.bitmap(4, 1, 16, Bytes{});
        Stream s(b.bytes());
        ASSERT_EQ(s.open(), 0);
        ASSERT_EQ(s.section(), 0);
        EXPECT_EQ(s.recorder.with("SO_PALETTE_ENTRY").size(), static_cast<size_t>(c.entries));
    }
}

// The line buffer holds a whole line and the 510 bytes one opcode can write past its end.
TEST_F(PaletteGuard, LongLinesGetALargerZeroFilledBuffer) {
    // The first two widths need 8192 and 8193 bytes with the overrun, one on each side of a step
    // in size.
    for (uint16_t width : {7682, 7683, 20000, 65535}) {
        Stream s(WpgBuilder().bitmap(width, 1, 8, Bytes{}).bytes());
        ASSERT_EQ(s.open(), 0);
        // Dirties the buffer of the open, so that a larger one which was not cleared, or took over
        // old contents, would show below.
        std::memset(s.proc->bitmap.lineBuffer, 0x77, s.proc->bitmap.lineBufferSize);
        ASSERT_EQ(s.section(), 0);
        const uint32_t size = s.proc->bitmap.lineBufferSize;
        if (width + 510u <= vswpg::kLineBufferSize) {
            EXPECT_EQ(size, vswpg::kLineBufferSize) << width;
            continue;
        }
        EXPECT_GE(size, width + 510u) << width;
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(s.proc->bitmap.lineBuffer[i], 0) << i;
    }
    // The widest line announced: 65,535 pixels at 32 bits.
    Stream widest(WpgBuilder().bitmap(65535, 1, 32, Bytes{}).bytes());
    ASSERT_EQ(widest.open(), 0);
    EXPECT_EQ(widest.section(), 0);
    // 65,535 pixels of 4 bytes each.
    EXPECT_EQ(widest.proc->bitmap.bytesPerLine, 262140u);
    EXPECT_GE(widest.proc->bitmap.lineBufferSize, 262140u + 510);
}

TEST_F(PaletteGuard, LinesBeyondTheLimitAreNotAnnounced) {
    // The limit lies just above the widest line accepted, 262,140 bytes: 4370 pixels at 480 bits
    // take 262,200 and are refused. The pair with 65535 twice comes to 4,294,836,225 bits, close
    // to the end of the unsigned 32-bit range, where a signed product would overflow.
    for (auto [width, depth] : {std::pair<uint16_t, uint16_t>{65535, 33}, {65535, 65535},
                                {8000, 300}, {4370, 480}}) {
        Stream s(WpgBuilder().colorMap(0, {1}).bitmap(width, 1, depth, Bytes{}).bytes());
        ASSERT_EQ(s.open(), 0);
        EXPECT_EQ(s.section(), -1) << width << " " << depth;
        EXPECT_TRUE(s.recorder.calls.empty());
        EXPECT_EQ(s.proc->bitmap.lineBufferSize, vswpg::kLineBufferSize);
    }
}

TEST_F(PaletteGuard, LargerBufferThatCannotBeHadIsNotAnnounced) {
    Stream s(WpgBuilder().bitmap(10000, 1, 8, Bytes{}).bytes());
    ASSERT_EQ(s.open(), 0);
    const uint8_t *buffer = s.proc->bitmap.lineBuffer;
    // The sum, 20510, must match the request exactly, or the allocation succeeds and the test
    // checks nothing. Whoever changes how the section sizes its buffer has to change this too.
    gFailCallocOfSize = 10000 + 510 + 10000;  // the line, the overrun and the copy of the last line
    EXPECT_EQ(s.section(), -1);
    // The buffer is therefore obtained before the first announcement, so a failure leaves no
    // half-announced section behind.
    EXPECT_TRUE(s.recorder.calls.empty());
    EXPECT_EQ(s.proc->bitmap.lineBuffer, buffer) << "the line buffer of the open stays";
    EXPECT_EQ(s.proc->bitmap.lineBufferSize, vswpg::kLineBufferSize);
}

// ---- save and restore ----

TEST_F(PaletteGuard, MarkAfterTheScanRestartsThePicture) {
    Stream s(WpgBuilder().start(100, 100).line(0, 0, 1, 1).line(2, 2, 3, 3).end().bytes());
    ASSERT_EQ(s.open(), 0);
    uint8_t mark[VW_SAVE_DATA_SIZE];
    VwGetData(mark, s.proc);
    EXPECT_EQ(std::vector<uint8_t>(mark, mark + 20), std::vector<uint8_t>(20, 0))
        << "every SaveData field is 0 after the open";
    ASSERT_EQ(s.section(), 0);
    // The tell stores the position in the Proc and returns only a status. VwGetData then copies it
    // out, so the two calls belong in this order.
    EXPECT_EQ(VwStreamTell(s.chars, s.proc), 0);
    VwGetData(mark, s.proc);
    uint32_t position;
    // The saved position is the first field of the mark. It is copied out because a byte array
    // need not be aligned for a 32-bit read.
    std::memcpy(&position, mark, 4);
    EXPECT_EQ(position, 16u) << "the scan start";

    s.recorder.breakAnswer = 1;
    s.recorder.clear();
    s.read();
    const std::vector<std::string> first = s.recorder.calls;
    ASSERT_FALSE(first.empty());
    s.recorder.breakAnswer = 0;
    EXPECT_EQ(s.readToEnd(), 1);

    s.recorder.breakAnswer = 1;
    s.recorder.clear();
    s.file.resetCounts();
    // VwSetData gets no stream and only puts the mark back into the Proc; the seek after it moves
    // the stream to the position now saved there. In the other order the seek would use the old
    // position.
    EXPECT_EQ(VwSetData(mark, s.proc), mark);
    EXPECT_EQ(VwStreamSeek(s.chars, s.proc), 0);
    EXPECT_EQ(s.file.reads, 0) << "position 16 is in the buffered block";
    s.read();
    EXPECT_EQ(s.recorder.calls, first);
}

TEST_F(PaletteGuard, RestoreBeyondTheEndEndsThePicture) {
    Stream s(WpgBuilder().start(100, 100).line(0, 0, 1, 1).bytes());
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    SaveData far{};
    // Past the end each byte reads as 255, which as a record type ends the data. The read
    // therefore finishes the picture with a break and draws nothing.
    far.savedPosition = 1000000;
    VwSetData(&far, s.proc);
    VwStreamSeek(s.chars, s.proc);
    s.recorder.clear();
    EXPECT_EQ(s.read(), -1);
    ASSERT_FALSE(s.recorder.calls.empty());
    EXPECT_EQ(s.recorder.calls.back(), "SO_BREAK 2 0");
    EXPECT_EQ(s.recorder.with("SO_DRAW_OBJECT").size(), 0u);
}

}  // namespace
