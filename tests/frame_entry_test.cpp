// The entry table, the information requests, the output routine slots and the small routines of
// the filter frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "fake_stream.h"
#include "frame/proc.h"
#include "reader/palette.h"
#include "wpg_builder.h"

namespace {

using fakes::Stream;
using wpgtest::WpgBuilder;

// ---- VwGetRtns ----

struct LevelCase {
    // Wider than the 16 bits that count, so a case can set the high half too: 0x10013 acts as
    // 0x13, which is 19, while 0x10012 acts as 18 and 0x30000 as 0.
    uint32_t level;
    bool writesSlot18;
};

class GetRtnsLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(GetRtnsLevel, FillsTheTableAndSlot18OnlyFromLevel19) {
    VwRtns table;
    // Filling with 0xAB first tells a slot left alone from one set to null: the two reserved slots
    // must be written as null, while slot 18 must keep the pattern below level 19.
    std::memset(&table, 0xAB, sizeof table);
    void *untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);

    VwGetRtns(&table, GetParam().level);

    EXPECT_EQ(table.StreamOpen, &VwStreamOpen);
    EXPECT_EQ(table.StreamSection, &VwStreamSection);
    EXPECT_EQ(table.StreamRead, &VwStreamRead);
    EXPECT_EQ(table.StreamTell, &VwStreamTell);
    EXPECT_EQ(table.StreamSeek, &VwStreamSeek);
    EXPECT_EQ(table.GetInfo, &VwGetInfo);
    EXPECT_EQ(table.GetData, &VwGetData);
    EXPECT_EQ(table.SetData, &VwSetData);
    EXPECT_EQ(table.LocalUp, &VwLocalUp);
    EXPECT_EQ(table.LocalDown, &VwLocalDown);
    EXPECT_EQ(table.AllocProc, &VwAllocProc);
    EXPECT_EQ(table.FreeProc, &VwFreeProc);
    EXPECT_EQ(table.SetUser, &VwSetUser);
    EXPECT_EQ(table.SetSoRtn, &VwSetSoRtn);
    EXPECT_EQ(table.StreamClose, &VwStreamClose);
    EXPECT_EQ(table.reserved15, nullptr);
    EXPECT_EQ(table.reserved16, nullptr);
    EXPECT_EQ(table.StreamReadRecord, &VwStreamReadRecord);
    if (GetParam().writesSlot18) {
        EXPECT_EQ(table.DoSpecial, &VwDoSpecial);
    } else {
        // Compared as bytes, because the slot then holds the fill pattern and not the address of
        // any function.
        EXPECT_EQ(std::memcmp(&table.DoSpecial, &untouched, sizeof untouched), 0);
    }
}

// The level is 16-bit: only its low half counts.
INSTANTIATE_TEST_SUITE_P(Levels, GetRtnsLevel,
                         ::testing::Values(LevelCase{0, false}, LevelCase{18, false},
                                           LevelCase{19, true}, LevelCase{20, true},
                                           LevelCase{0xFFFF, true}, LevelCase{0x10013, true},
                                           LevelCase{0x10012, false}, LevelCase{0x30000, false}));

// ---- VwGetInfo ----

struct InfoCase {
    uint32_t id;
    // Its length is part of the expectation: the bytes of the buffer after it must still hold the
    // fill value.
    std::vector<uint8_t> expected;  // the bytes written, in the machine's order (little-endian here)
};

class GetInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(GetInfo, WritesExactlyItsAnswer) {
    uint8_t dest[32];
    std::memset(dest, 0xCC, sizeof dest);
    const InfoCase &c = GetParam();
    EXPECT_EQ(VwGetInfo(dest, c.id, nullptr), 1);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + c.expected.size()), c.expected);
    for (size_t i = c.expected.size(); i < sizeof dest; ++i) ASSERT_EQ(dest[i], 0xCC) << i;
}

// The marker's bytes with the lowest first, as a little-endian machine stores the 32-bit value; on
// a big-endian one this order would not match.
constexpr uint8_t kMarker[4] = {VW_FILTER_MARKER & 0xFF, (VW_FILTER_MARKER >> 8) & 0xFF,
                                (VW_FILTER_MARKER >> 16) & 0xFF, VW_FILTER_MARKER >> 24};

// Most answers are two bytes, low byte first: {0xBC, 0x16} is 0x16BC, or 5820. IDs 10 and 11 must
// still write their zeros over the 0xCC fill, and 0x10001 is cut to 16 bits and answers as ID 1.
INSTANTIATE_TEST_SUITE_P(
    Ids, GetInfo,
    ::testing::Values(InfoCase{1, {20, 0}}, InfoCase{2, {0xBC, 0x16}}, InfoCase{3, {0x00, 0x03}},
                      InfoCase{4, {0x90, 0x01}}, InfoCase{5, {0xB8, 0x01}}, InfoCase{6, {2, 0}},
                      InfoCase{7, {0xE3, 0x05, 0x89, 0x13}}, InfoCase{10, {0, 0}},
                      InfoCase{11, {0, 0}},
                      InfoCase{12, {kMarker[0], kMarker[1], kMarker[2], kMarker[3]}},
                      InfoCase{0x10001, {20, 0}}));

TEST(GetInfoText, BuildDateAndTimeForms) {
    char dest[32];
    // 0x7F is the same value whether char is signed or not, so the check of the byte after the
    // text holds on either kind of platform; 0xCC would turn negative where char is signed.
    std::memset(dest, 0x7F, sizeof dest);
    ASSERT_EQ(VwGetInfo(dest, VW_INFO_BUILD_DATE, nullptr), 1);
    EXPECT_EQ(dest[11], '\0');
    EXPECT_EQ(dest[12], 0x7F) << "the date takes 12 bytes";
    EXPECT_TRUE(std::regex_match(std::string(dest), std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}")))
        << dest;

    // Filled again because the date's text covers byte 9, which the time must leave alone.
    std::memset(dest, 0x7F, sizeof dest);
    ASSERT_EQ(VwGetInfo(dest, VW_INFO_BUILD_TIME, nullptr), 1);
    EXPECT_EQ(dest[8], '\0');
    EXPECT_EQ(dest[9], 0x7F) << "the time takes 9 bytes";
    EXPECT_TRUE(std::regex_match(std::string(dest), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << dest;
}

TEST(GetInfoText, UnknownIdsWriteNothing) {
    // 13 is the first ID past the last numeric one tested above; 0x10000 and 0x1000D come down to
    // 0 and 13 once cut to 16 bits.
    for (uint32_t id : {0u, 13u, 0xFFFFu, 0x10000u, 0x1000Du}) {
        uint8_t dest[16];
        std::memset(dest, 0xCC, sizeof dest);
        EXPECT_EQ(VwGetInfo(dest, id, nullptr), 0) << id;
        for (uint8_t b : dest) ASSERT_EQ(b, 0xCC) << id;
    }
}

// ---- output routine slots ----

int32_t Marker(int32_t, uint32_t, uint32_t) { return 0; }
// Stands for a routine installed by the host. The slot tests tell it from SODummy by address
// alone.
const SoRtn kMarker2 = reinterpret_cast<SoRtn>(&Marker);
const SoRtn kDummy = reinterpret_cast<SoRtn>(&SODummy);

// Gives each test its own Proc and an open character file over a counting block file. VwLocalUp
// has already run, so every slot holds SODummy when a test begins.
class Slots : public ::testing::Test {
protected:
    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        VwLocalUp(file.block(), &chars, proc);
        ASSERT_NE(chars, nullptr);
    }
    void TearDown() override {
        BlockFile *back = nullptr;
        // Before VwFreeProc, since VwLocalDown is still handed the Proc.
        VwLocalDown(chars, &back, proc);
        VwFreeProc(proc);
    }
    // A copy of the slots, so that a state taken before a call can be compared with the one after
    // it.
    std::vector<SoRtn> slots() const { return {proc->soRtns, proc->soRtns + SO_COUNT}; }

    fakes::CountingFile file;
    Proc *proc = nullptr;
    CharFile *chars = nullptr;
};

TEST_F(Slots, LocalUpWrapsTheFileAndResetsEverySlot) {
    // SetUp left SODummy everywhere, so without these markers a VwLocalUp that reset nothing would
    // pass.
    for (SoRtn &s : proc->soRtns) s = kMarker2;
    CharFile *second = nullptr;
    EXPECT_EQ(VwLocalUp(file.block(), &second, proc), file.block());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->file, file.block());
    EXPECT_EQ(VwCharTell(second), 0);
    for (int i = 0; i < SO_COUNT; ++i) EXPECT_EQ(proc->soRtns[i], kDummy) << i;
    BlockFile *back = nullptr;
    EXPECT_EQ(VwLocalDown(second, &back, proc), second);
    EXPECT_EQ(back, file.block());
    // The count covers SetUp as well: wrapping the file, asking its position and unwrapping it
    // must not call the host's file routines.
    EXPECT_EQ(file.hostCalls(), 0);
}

TEST_F(Slots, IdsOutsideOneTo65ChangeNothing) {
    const std::vector<SoRtn> before = slots();
    // 0x10000 and -65536 both have a low half of 0, so they are refused like 0 itself. The return
    // value is the full ID as passed, not the cut one.
    for (int32_t id : {0, 66, -1, 0x10000, -65536, 0x7FFF}) {
        EXPECT_EQ(VwSetSoRtn(id, kMarker2, proc), id);
        EXPECT_EQ(slots(), before) << id;
    }
    // The id is 16-bit: 0x10005 is ID 5.
    VwSetSoRtn(0x10005, kMarker2, proc);
    EXPECT_EQ(proc->soRtns[4], kMarker2);
    VwSetSoRtn(5, nullptr, proc);
    EXPECT_EQ(proc->soRtns[4], kDummy) << "a null routine installs SODummy";
}

TEST_F(Slots, IdOrderExceptThat14FollowsIds15And16) {
    for (int id = 1; id <= 65; ++id) {
        // Cleared on each round so that exactly one slot can differ, which also catches an ID that
        // writes a second slot.
        for (SoRtn &s : proc->soRtns) s = kDummy;
        VwSetSoRtn(id, kMarker2, proc);
        std::vector<int> changed;
        for (int i = 0; i < SO_COUNT; ++i)
            if (proc->soRtns[i] != kDummy) changed.push_back(i);
        // Slot indexes count from 0, so an ID normally lands at ID - 1. IDs 15 and 16 move down to
        // 13 and 14, and ID 14 takes 15; ID 17 is back in step at 16.
        const int expected = id == 14 ? 15 : id == 15 ? 13 : id == 16 ? 14 : id - 1;
        EXPECT_EQ(changed, std::vector<int>{expected}) << "ID " << id;
    }
}

// Slots the host never set answer as SODummy: the whole picture is read without any routine.
TEST(NoRoutines, StreamIsReadToItsEnd) {
    WpgBuilder b;
    b.start(100, 100).colorMap(0, {0x102030}).line(0, 0, 10, 10).end().line(1, 2, 3, 4).endOfData();
    Stream s(b.bytes(), /*installRoutines=*/false);
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.section(), 0);
    EXPECT_LE(s.readToEnd(20), 20);
    // The colour map above changed entry 0 of the filter's palette, which outlives the stream and
    // would colour later tests in this process.
    vswpg::ResetPalette();
}

// ---- Proc, SaveData and the small routines ----

TEST(ProcRecord, OpenClearsTheStreamDataOnly) {
    Proc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    // Every byte is made non-zero so that clearing shows. The slots and user data then get known
    // values, because they lie outside the cleared part and must survive the open.
    std::memset(proc, 0xA5, sizeof *proc);
    for (SoRtn &s : proc->soRtns) s = kMarker2;
    VwSetUser(7, 9, proc);
    fakes::CountingFile file;
    CharFile *chars = VwBlockToChar(file.block());
    FilterInfo info;
    // The open fails here, yet the checks below still expect the stream data cleared and the rest
    // kept.
    EXPECT_EQ(VwStreamOpen(chars, 1234, 0, &info, proc), -1);
    const auto *bytes = reinterpret_cast<const uint8_t *>(proc);
    for (size_t i = 0; i < VW_STREAM_DATA_SIZE; ++i) ASSERT_EQ(bytes[i], 0) << i;
    for (SoRtn s : proc->soRtns) EXPECT_EQ(s, kMarker2);
    EXPECT_EQ(proc->userData[0], 7u);
    EXPECT_EQ(proc->userData[1], 9u);
    // Ties the size constant to the layout: the cleared part ends with the text member, so a field
    // moved across that boundary changes what an open wipes.
    EXPECT_EQ(offsetof(Proc, text) + sizeof proc->text, size_t{VW_STREAM_DATA_SIZE});
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(&proc->save), bytes);
    VwCharToBlock(chars);
    VwFreeProc(proc);
}

TEST(ProcRecord, SaveDataRoundTrip) {
    Proc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    uint8_t in[VW_SAVE_DATA_SIZE], out[VW_SAVE_DATA_SIZE + 4];
    // Gives 20 different values: 0x11, 0x22 and so on to 0xFF, then 0x110 cut to 0x10, up to 0x54.
    // A byte copied to the wrong place therefore shows.
    for (int i = 0; i < VW_SAVE_DATA_SIZE; ++i) in[i] = static_cast<uint8_t>(0x11 * (i + 1));
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(VwSetData(in, proc), in);
    EXPECT_EQ(VwGetData(out, proc), out);
    EXPECT_EQ(std::memcmp(in, out, VW_SAVE_DATA_SIZE), 0);
    EXPECT_EQ(out[VW_SAVE_DATA_SIZE], 0xEE) << "20 bytes, no more";
    uint32_t remaining;
    // The remaining length sits at offset 8 of the saved block, a layout a host's stored copy
    // relies on. Copying the bytes avoids an unaligned read and holds in either byte order.
    std::memcpy(&remaining, in + 8, 4);
    EXPECT_EQ(proc->save.remainingLength, remaining);
    VwFreeProc(proc);
}

TEST(SmallRoutines, ReturnTheirFirstArgument) {
    int anything = 0;
    EXPECT_EQ(SODummy(1234), 1234);
    // The null Proc shows that these calls return their argument without needing one.
    EXPECT_EQ(VwGetSectionData(&anything, nullptr), &anything);
    EXPECT_EQ(VwSetSectionData(&anything, nullptr), &anything);
    EXPECT_EQ(VwStreamReadRecord(77, 1, nullptr), 77);
    EXPECT_EQ(VwDoSpecial(-5, 1, 2, 3, 4, nullptr), -5);
    EXPECT_EQ(VwFreeProc(nullptr), nullptr);
    Proc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(VwSetUser(0xDEADBEEF, 42, proc), 0xDEADBEEFu);
    EXPECT_EQ(proc->userData[0], 0xDEADBEEFu);
    EXPECT_EQ(proc->userData[1], 42u);
    VwFreeProc(proc);
}

TEST(SmallRoutines, SUAllocZeroFills) {
    // Dirty the heap first so that a block that is not cleared would show it.
    void *dirty = std::malloc(4096);
    std::memset(dirty, 0x5A, 4096);
    std::free(dirty);
    auto *p = static_cast<uint8_t *>(SUAlloc(4096));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    // Released with free, so SUAlloc has to keep returning memory from the malloc family.
    std::free(p);
}

}  // namespace
