// The wrappers round the host's BlockFile and the CharFile character buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_stream.h"

namespace {

using fakes::Bytes;
using fakes::CountingFile;

// Seven is odd, so the 256 bytes of each aligned run are all different, and i / 256 shifts every
// run against the one before it. Byte 0 is 0 but byte 2048 is 14336 + 8, which wraps to 8, so data
// taken from the wrong buffer load shows up as a wrong value.
Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return b;
}

// ---- VwBlockOpen ----

struct NameCase {
    const char *name;
    const char *baseName;  // what the mode-9 try is given
};

class BlockOpenName : public ::testing::TestWithParam<NameCase> {};

TEST_P(BlockOpenName, TriesTheFullNameThenTheBaseNameBesideTheFile) {
    CountingFile file;
    const NameCase &c = GetParam();
    // No open mode has been enabled on the file, so both tries fail and both stay recorded for the
    // checks below.
    EXPECT_EQ(VwBlockOpen(file.block(), c.name, 0), -1);
    ASSERT_EQ(file.opens.size(), 2u);
    EXPECT_EQ(file.opens[0].mode, uint32_t{VW_BLOCK_OPEN_NAME});
    EXPECT_EQ(file.opens[0].name, c.name);
    EXPECT_EQ(file.opens[1].mode, uint32_t{VW_BLOCK_OPEN_RECORD});
    EXPECT_EQ(file.opens[1].name, c.baseName);
    // The second try hands over the file itself as the reference, which is how a bare base name is
    // looked up beside it.
    EXPECT_EQ(file.opens[1].recordFile, file.block());
}

// Slash, backslash and colon all separate, and the last one found wins. A separator at index 0
// doesn't count, so "/chart.wpg" stays whole while "//chart.wpg" is cut after its second slash. A
// name that ends in a separator still gets its second try, with an empty base name.
INSTANTIATE_TEST_SUITE_P(
    Names, BlockOpenName,
    ::testing::Values(NameCase{"C:\\PICTURES\\OLD\\CHART.WPG", "CHART.WPG"},
                      NameCase{"/chart.wpg", "/chart.wpg"},  // the only slash is the first character
                      NameCase{"pics/chart.wpg", "chart.wpg"}, NameCase{"C:chart.wpg", "chart.wpg"},
                      NameCase{"a/b\\c:d.wpg", "d.wpg"}, NameCase{"chart.wpg", "chart.wpg"},
                      NameCase{"//chart.wpg", "chart.wpg"}, NameCase{"pics\\", ""}));

TEST(BlockOpen, ReturnsTheFirstOpenThatSucceeds) {
    CountingFile file;
    file.openModes = {VW_BLOCK_OPEN_NAME};
    intptr_t opened = VwBlockOpen(file.block(), "a\\b.wpg", 0);
    EXPECT_EQ(opened, reinterpret_cast<intptr_t>(file.child->block()));
    EXPECT_EQ(file.opens.size(), 1u) << "no second try after a successful open";

    // The record of opens builds up across calls, so it is cleared before the tries are counted
    // again.
    file.resetCounts();
    file.openModes = {VW_BLOCK_OPEN_RECORD};
    opened = VwBlockOpen(file.block(), "a\\b.wpg", 0);
    EXPECT_EQ(opened, reinterpret_cast<intptr_t>(file.child->block()));
    EXPECT_EQ(file.opens.size(), 2u);
}

TEST(BlockOpen, EmptyNameAndOverlongBaseNameAreRefused) {
    CountingFile file;
    // Only the second kind of open can succeed here, so a result other than -1 proves that the
    // base name was accepted.
    file.openModes = {VW_BLOCK_OPEN_RECORD};
    EXPECT_EQ(VwBlockOpen(file.block(), "", 0), -1);
    EXPECT_TRUE(file.opens.empty());

    // 255 characters and the NUL fill the name record; one more would have to be cut off, and a
    // cut name could open another file.
    const std::string fits = "C:\\dir\\" + std::string(255, 'x');
    EXPECT_NE(VwBlockOpen(file.block(), fits.c_str(), 0), -1);
    ASSERT_EQ(file.opens.size(), 2u);
    EXPECT_EQ(file.opens[1].name, std::string(255, 'x'));

    // 256 is the first length that doesn't fit. The full name is still tried for each of these,
    // since the limit applies only to the base name.
    for (size_t length : {256u, 300u, 5000u}) {
        file.resetCounts();
        const std::string tooLong = "C:\\dir\\" + std::string(length, 'y');
        EXPECT_EQ(VwBlockOpen(file.block(), tooLong.c_str(), 0), -1) << length;
        ASSERT_EQ(file.opens.size(), 1u) << "no mode-9 open for a base name of " << length;
        EXPECT_EQ(file.opens[0].mode, uint32_t{VW_BLOCK_OPEN_NAME});
    }
}

TEST(CharBlockOpen, WrapsTheNewFileAndCloseUnwrapsIt) {
    CountingFile file;
    CharFile *chars = VwBlockToChar(file.block());
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(VwCharBlockOpen(chars, "x.wpg", 0x10000 | 9), -1);

    file.openModes = {VW_BLOCK_OPEN_NAME};
    const intptr_t opened = VwCharBlockOpen(chars, "x.wpg", 1);
    ASSERT_NE(opened, -1);
    // The result is a CharFile pointer carried in an integer, whereas VwBlockOpen returns the
    // BlockFile itself that way.
    auto *wrapped = reinterpret_cast<CharFile *>(opened);
    EXPECT_EQ(wrapped->file, file.child->block());
    EXPECT_EQ(VwCharTell(wrapped), 0);
    EXPECT_EQ(VwCharBlockClose(wrapped), 0);
    EXPECT_EQ(file.child->closes, 1);
    EXPECT_EQ(file.closes, 0);
    // Closing the child's wrapper left the parent file open, so the parent's own wrapper has to be
    // undone separately.
    VwCharToBlock(chars);
}

// ---- block routines ----

TEST(BlockRoutines, ReadStoresTheLow16BitsOfTheCountWhateverTheResult) {
    CountingFile file(Counting(100));
    uint8_t buffer[64];
    int16_t got = 1;
    // 0x10000 | 40 keeps only its low 16 bits, so 40 bytes are requested and the 64-byte buffer is
    // large enough.
    EXPECT_EQ(VwBlockRead(file.block(), buffer, 0x10000 | 40, &got), 0);
    EXPECT_EQ(got, 40) << "the count asked for is 16-bit";
    EXPECT_EQ(buffer[39], Counting(100)[39]);

    file.reportedCount = 0x12345;
    EXPECT_EQ(VwBlockRead(file.block(), buffer, 10, &got), 0);
    EXPECT_EQ(got, 0x2345);

    file.failRead = true;
    // The low 16 bits are 0xFFF7, which is -9 as a signed count.
    file.reportedCount = 0xFFFF7;
    EXPECT_EQ(VwBlockRead(file.block(), buffer, 10, &got), -1);
    EXPECT_EQ(got, static_cast<int16_t>(0xFFF7)) << "stored also when the read fails";
}

TEST(BlockRoutines, SeekTellClose) {
    CountingFile file(Counting(100));
    // 0xFFFFFFF0 acts as -16, and origin 2 counts from the end, so the position becomes 100 - 16 =
    // 84.
    EXPECT_EQ(VwBlockSeek(file.block(), 0xFFFFFFF0u, 0x10002), 0);
    EXPECT_EQ(file.seekOrigins.back(), 2u) << "the origin is 16-bit";
    EXPECT_EQ(VwBlockTell(file.block()), 84);
    // 100 - 200 lies before the start of the file, which the host refuses.
    EXPECT_EQ(VwBlockSeek(file.block(), static_cast<uint32_t>(-200), 2), -1);
    EXPECT_EQ(VwBlockSeek(file.block(), 0x80000000u, 0), 0) << "a seek past the end succeeds";
    file.failTell = true;
    EXPECT_EQ(VwBlockTell(file.block()), -1);
    EXPECT_EQ(VwBlockClose(file.block()), 0);
    EXPECT_EQ(file.closes, 1);
}

// ---- CharFile ----

class Chars : public ::testing::Test {
protected:
    void SetUp() override {
        chars = VwBlockToChar(file.block());
        ASSERT_NE(chars, nullptr);
    }
    void TearDown() override { EXPECT_EQ(VwCharToBlock(chars), file.block()); }
    // Takes one byte as a caller of the character buffer does.
    int32_t take() {
        // The count is lowered before it is tested. With 0 bytes left it becomes -1 and vxfilbuf
        // refills the buffer, returning the first new byte itself.
        if (--chars->bytesLeft >= 0) return *chars->cursor++;
        return vxfilbuf(chars);
    }

    // Members are initialised in the order they are declared, so data must come before the file
    // built from it.
    Bytes data = Counting(5000);
    CountingFile file{data};
    CharFile *chars = nullptr;
};

TEST_F(Chars, FreshWrapperIsAtZeroAndFillsFromThere) {
    EXPECT_EQ(VwCharTell(chars), 0);
    EXPECT_EQ(file.hostCalls(), 0);
    EXPECT_EQ(take(), data[0]);
    EXPECT_EQ(file.seeks, 0) << "the host file is already at the buffer start";
    EXPECT_EQ(chars->validBytes, 2048u);
    // The take at i = 2048 finds the first 2048 bytes used up and triggers the second fill. The
    // position is then 2048 + 1.
    for (int i = 1; i < 2049; ++i) ASSERT_EQ(take(), data[i]) << i;
    EXPECT_EQ(chars->bufferStart, 2048u);
    EXPECT_EQ(VwCharTell(chars), 2049);
}

TEST_F(Chars, SeekInsideTheBufferMakesNoHostCall) {
    take();
    file.resetCounts();
    // 2047 is the last buffered byte. Taking it leaves the position at 2048 without a refill, and
    // the relative seek below starts there.
    for (int32_t at : {0, 100, 2047}) {
        EXPECT_EQ(VwCharSeek(chars, at, 0), 0);
        EXPECT_EQ(VwCharTell(chars), at);
        EXPECT_EQ(take(), data[at]);
    }
    EXPECT_EQ(VwCharSeek(chars, -50, 1), 0);  // from 2048
    EXPECT_EQ(VwCharTell(chars), 1998);
    EXPECT_EQ(VwCharSeek(chars, 2, 0x10001), 0) << "origin 0x10001 is origin 1";
    EXPECT_EQ(VwCharTell(chars), 2000);
    EXPECT_EQ(VwCharSeek(chars, 7, 5), 0) << "any other origin is absolute";
    EXPECT_EQ(VwCharTell(chars), 7);
    EXPECT_EQ(file.hostCalls(), 0);
}

TEST_F(Chars, SeekOutsideTheBufferMakesExactlyOneSeek) {
    take();
    // 2048 is the first position past the buffer. -1 goes to the host as 0xFFFFFFFF and is
    // accepted, so the tell returns -1 as a position here, not as an error.
    for (int32_t at : {2048, 3000, 100000, -1}) {
        file.resetCounts();
        EXPECT_EQ(VwCharSeek(chars, at, 0), 0);
        EXPECT_EQ(file.hostCalls(), 1) << at;
        ASSERT_EQ(file.seeks, 1);
        EXPECT_EQ(file.seekOffsets[0], static_cast<uint32_t>(at));
        EXPECT_EQ(file.seekOrigins[0], 0u);
        // The old bytes are dropped at once, so the next take must fill from the new position.
        EXPECT_EQ(chars->validBytes, 0u);
        EXPECT_EQ(chars->bytesLeft, 0);
        EXPECT_EQ(VwCharTell(chars), at);
    }
    VwCharSeek(chars, 3000, 0);
    EXPECT_EQ(take(), data[3000]);
    EXPECT_EQ(chars->bufferStart, 3000u) << "the buffer starts where the seek went";
    // Only 5000 - 3000 bytes remain, less than a full buffer.
    EXPECT_EQ(chars->validBytes, 2000u);
}

TEST_F(Chars, SeekFromTheEndAsksTheHostForThePosition) {
    take();
    file.resetCounts();
    // The host resolves 5000 - 4000 to 1000, and its tell supplies that number for the check
    // against the buffer.
    EXPECT_EQ(VwCharSeek(chars, -4000, 2), 0);
    EXPECT_EQ(file.seeks, 1);
    EXPECT_EQ(file.seekOrigins[0], 2u);
    EXPECT_EQ(file.tells, 1);
    EXPECT_EQ(file.reads, 0) << "1000 lies in the buffer";
    EXPECT_EQ(VwCharTell(chars), 1000);
    EXPECT_EQ(take(), data[1000]);

    EXPECT_EQ(VwCharSeek(chars, -6000, 2), -1) << "a failed host seek";
    file.failTell = true;
    EXPECT_EQ(VwCharSeek(chars, -10, 2), -1) << "a failed host tell";
}

TEST_F(Chars, FillAtTheEndReturnsMinusOneEveryTime) {
    ASSERT_EQ(VwCharSeek(chars, 4998, 0), 0);
    EXPECT_EQ(take(), data[4998]);
    EXPECT_EQ(take(), data[4999]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(take(), -1);
        // The count stays negative, so each later take goes back to vxfilbuf instead of reading
        // through the cursor.
        EXPECT_LT(chars->bytesLeft, 0);
        EXPECT_EQ(chars->validBytes, 0u);
    }
    // The fill puts the host file back at the buffer start when it has moved or cannot tell.
    file.position = 0;
    file.resetCounts();
    EXPECT_EQ(vxfilbuf(chars), -1);
    EXPECT_EQ(file.seeks, 1);
    // The last load began at 4998 and held two bytes, so the empty fill moved the buffer start to
    // 5000.
    EXPECT_EQ(file.seekOffsets[0], 5000u);
    file.failTell = true;
    file.resetCounts();
    EXPECT_EQ(vxfilbuf(chars), -1);
    EXPECT_EQ(file.seeks, 1);
}

TEST_F(Chars, FailedReadIsTheEnd) {
    file.failRead = true;
    EXPECT_EQ(vxfilbuf(chars), -1);
    EXPECT_EQ(chars->validBytes, 0u);
}

TEST_F(Chars, CountBeyondTheBufferIsNotBelieved) {
    // The host claims more than the 2048 bytes a buffer holds, so the valid count is capped there.
    file.reportedCount = 3000;
    EXPECT_EQ(take(), data[0]);
    EXPECT_EQ(chars->validBytes, 2048u);
    file.reportedCount = 0x8000;  // negative as a 16-bit count
    // 4000 lies well inside the data, so the -1 that follows comes from the negative count and not
    // from the end of the file.
    VwCharSeek(chars, 4000, 0);
    EXPECT_EQ(take(), -1);
}

}  // namespace
