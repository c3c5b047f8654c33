// The record reader: 4096-byte blocks, the byte read, little-endian values, positions, seeks and the
// three forms of a record length. Past the end of the data every byte reads as 255.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_stream.h"
#include "reader/record_reader.h"

namespace {

using fakes::Bytes;

Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 13 + i / 4096) % 251);
    return b;
}

// A stream opened under 5001, so that nothing is read before the test's first byte.
class Reader : public ::testing::Test {
protected:
    void load(Bytes bytes) {
        data = bytes;
        stream = std::make_unique<fakes::Stream>(std::move(bytes));
        ASSERT_EQ(stream->open(VW_TYPE_WPG_DATA), 0);
        stream->file.resetCounts();
    }
    uint32_t byte() { return vswpg::ReadByte(stream->chars, stream->proc); }
    uint32_t tell() { return WpgTell(stream->chars, stream->proc); }
    void seek(uint32_t position, uint32_t origin = 0) {
        EXPECT_EQ(WpgSeek(stream->chars, position, origin, stream->proc), 0);
    }
    fakes::CountingFile &host() { return stream->file; }
    const vswpg::RecordReaderState &state() { return stream->proc->reader; }

    Bytes data;
    std::unique_ptr<fakes::Stream> stream;
};

TEST_F(Reader, SmallFileLoadsWholeAndThenReads255) {
    load(Pattern(100));
    EXPECT_EQ(tell(), 0u);
    EXPECT_EQ(byte(), data[0]);
    EXPECT_EQ(host().reads, 1);
    EXPECT_EQ(host().readAt[0], 0u);
    for (uint32_t i = 1; i < 100; ++i) {
        ASSERT_EQ(tell(), i);
        ASSERT_EQ(byte(), data[i]) << i;
    }
    host().resetCounts();
    for (uint32_t i = 100; i < 1000; ++i) {
        ASSERT_EQ(tell(), i);
        ASSERT_EQ(byte(), 255u) << i;
    }
    EXPECT_EQ(host().hostCalls(), 0) << "a short block was the last: no further host call";
    EXPECT_EQ(GetInt(stream->chars, stream->proc), 0xFFFFu);
    EXPECT_EQ(GetLong(stream->chars, stream->proc), 0xFFFFFFFFu);
}

TEST_F(Reader, ReadsWholeBlocksAtMultiplesOf4096) {
    load(Pattern(10000));
    for (uint32_t i = 0; i < 10000; ++i) ASSERT_EQ(byte(), data[i]) << i;
    EXPECT_EQ(byte(), 255u);
    EXPECT_EQ(host().readAt, (std::vector<uint32_t>{0, 4096, 8192}));
    EXPECT_EQ(host().readCounts, (std::vector<uint32_t>{4096, 4096, 4096}));
    EXPECT_EQ(tell(), 10001u);
}

TEST_F(Reader, LittleEndianValues) {
    load({0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAB});
    EXPECT_EQ(GetInt(stream->chars, stream->proc), 0x1234u);
    EXPECT_EQ(GetLong(stream->chars, stream->proc), 0x12345678u);
    EXPECT_EQ(GetInt(stream->chars, stream->proc), 0xFFABu) << "the missing high byte reads 255";
    EXPECT_EQ(GetLong(stream->chars, stream->proc), 0xFFFFFFFFu);
    EXPECT_EQ(GetInt(stream->chars, stream->proc), 0xFFFFu);
}

TEST_F(Reader, SeekInsideTheBlockKeepsTheBufferAndMakesOneHostSeek) {
    load(Pattern(10000));
    for (int i = 0; i < 10; ++i) byte();
    const std::vector<uint8_t> before(state().buffer, state().buffer + vswpg::kReaderBlockSize);
    host().resetCounts();

    seek(3000);
    EXPECT_EQ(std::vector<uint8_t>(state().buffer, state().buffer + vswpg::kReaderBlockSize), before);
    EXPECT_EQ(host().reads, 0);
    ASSERT_EQ(host().seeks, 1);
    EXPECT_EQ(host().seekOffsets[0], 4096u) << "the host file stays just past the buffered block";
    EXPECT_EQ(tell(), 3000u);
    EXPECT_EQ(byte(), data[3000]);

    seek(static_cast<uint32_t>(-101), 1);
    EXPECT_EQ(tell(), 2900u);
    EXPECT_EQ(byte(), data[2900]);
    seek(9, 0x10001);  // the origin is 16-bit: this is origin 1
    EXPECT_EQ(tell(), 2910u);
    seek(4095, 7);  // any origin but 1 is absolute
    EXPECT_EQ(byte(), data[4095]);
    EXPECT_EQ(host().reads, 0);
    EXPECT_EQ(byte(), data[4096]) << "and the next block follows as usual";
}

TEST_F(Reader, SeekOutsideLoadsTheBlockHoldingThePosition) {
    load(Pattern(10000));
    byte();
    host().resetCounts();
    seek(5000);
    EXPECT_EQ(host().seekOffsets, std::vector<uint32_t>{4096});
    EXPECT_EQ(host().readAt, std::vector<uint32_t>{4096});
    EXPECT_EQ(tell(), 5000u);
    EXPECT_EQ(byte(), data[5000]);
    EXPECT_EQ(tell(), 5001u);
    seek(9999);
    EXPECT_EQ(byte(), data[9999]);
    EXPECT_EQ(byte(), 255u);
}

// As the format was first read, a seek did nothing once a block read had come back empty, which
// happens only in files whose size is a multiple of 4096: a rewind there silently failed.
TEST_F(Reader, SeekLandsAfterAnEmptyBlockRead) {
    for (size_t size : {4096u, 8192u}) {
        load(Pattern(size));
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(byte(), data[i]);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(byte(), 255u);
        EXPECT_EQ(state().bufferFill, 0) << "the block after the last came back empty";

        seek(10);
        for (uint32_t i = 10; i < 20; ++i) ASSERT_EQ(byte(), data[i]) << size;
        seek(static_cast<uint32_t>(size - 1));
        EXPECT_EQ(byte(), data[size - 1]);
        EXPECT_EQ(byte(), 255u);
        seek(static_cast<uint32_t>(size) + 100);  // beyond the end: again an empty block
        EXPECT_EQ(byte(), 255u);
        seek(static_cast<uint32_t>(size) - 4096 + 7);
        EXPECT_EQ(byte(), data[size - 4096 + 7]) << "lands again";
    }
}

TEST_F(Reader, SeekFarBeyondTheEnd) {
    for (uint32_t far : {20000u, 0x40000000u, 0x90000000u, 0xFFFFF000u, 0xFFFFFFFFu}) {
        load(Pattern(10000));
        byte();
        host().resetCounts();
        seek(far);
        // The host takes the offset unsigned: the seek succeeds and the read there gets nothing.
        EXPECT_EQ(host().seekOffsets, std::vector<uint32_t>{far & ~4095u});
        EXPECT_EQ(host().reads, 1);
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(byte(), 255u) << far;
        EXPECT_EQ(GetInt(stream->chars, stream->proc), 0xFFFFu);
        EXPECT_EQ(GetLong(stream->chars, stream->proc), 0xFFFFFFFFu);
        seek(5);
        EXPECT_EQ(byte(), data[5]) << far;
    }
}

TEST_F(Reader, SeekIntoAShortLastBlockBeyondItsEnd) {
    load(Pattern(5000));
    seek(8000);  // the block at 4096 holds 904 bytes
    EXPECT_EQ(tell(), 8000u);
    EXPECT_EQ(byte(), 255u);
    EXPECT_EQ(tell(), 8001u);
    seek(4999);
    EXPECT_EQ(byte(), data[4999]);
}

// Bytes left is a signed 32-bit count: past the end it goes on falling, the position goes on
// counting one per byte, and it never wraps back into the buffer.
TEST_F(Reader, PositionCountsEveryByteReadPastTheEnd) {
    for (size_t size : {100u, 4096u}) {
        load(Pattern(size));
        const uint32_t past = 70000;  // more than a 16-bit count holds
        for (uint32_t i = 0; i < size + past; ++i) ASSERT_EQ(byte(), i < size ? data[i] : 255u) << i;
        EXPECT_EQ(tell(), size + past);
        seek(static_cast<uint32_t>(-static_cast<int32_t>(past + 50)), 1);
        EXPECT_EQ(tell(), size - 50);
        EXPECT_EQ(byte(), data[size - 50]);
    }
}

TEST_F(Reader, HostReportingMoreThanAskedStaysInsideTheBuffer) {
    load(Pattern(10000));
    host().reportedCount = 6000;
    for (uint32_t i = 0; i < 10000; ++i) ASSERT_EQ(byte(), data[i]) << i;
}

// ---- record lengths ----

struct LengthCase {
    Bytes bytes;  // the length field, then a marker byte 0x5A
    uint32_t length;
    uint32_t taken;
};

class RecordLength : public Reader, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RecordLength, DecodesTheThreeForms) {
    Bytes b = GetParam().bytes;
    b.push_back(0x5A);
    load(b);
    uint32_t taken = 0;
    EXPECT_EQ(vswpg::ReadRecordLength(stream->chars, stream->proc, &taken), GetParam().length);
    EXPECT_EQ(taken, GetParam().taken);
    EXPECT_EQ(byte(), 0x5Au);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RecordLength,
    ::testing::Values(LengthCase{{254}, 254, 1}, LengthCase{{0}, 0, 1},
                      LengthCase{{255, 0x00, 0x01}, 256, 3},               // word 0x0100
                      LengthCase{{255, 0xFF, 0x7F}, 0x7FFF, 3},            // bit 15 clear
                      LengthCase{{255, 0x01, 0x80, 0x02, 0x00}, 65538, 5}, // 0x8001, 0x0002
                      LengthCase{{255, 0x00, 0x80, 0x00, 0x00}, 0, 5},
                      LengthCase{{255, 0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF, 5}));

TEST_F(Reader, LengthAtTheEndOfTheData) {
    load({255});
    // 255, then the word 0xFFFF (bit 15 set), then 0xFFFF.
    EXPECT_EQ(vswpg::ReadRecordLength(stream->chars, stream->proc), 0x7FFFFFFFu);
}

}  // namespace
