// The run-length decoder on its own: one opcode at a time against a reader over bytes in memory,
// in byte mode and 2-bit mode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap/rle_decoder.h"
#include "fake_stream.h"
#include "reader/record_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A headerless stream (type 5001) whose reader stands at offset 0, with the decoder's state set
// as a test needs it.
struct DecoderFixture {
    fakes::Stream stream;

    explicit DecoderFixture(Bytes bytes, uint32_t remaining = 1000) : stream(std::move(bytes)) {
        EXPECT_EQ(stream.open(VW_TYPE_WPG_DATA), 0);
        proc()->save.remainingLength = remaining;
        proc()->bitmap.bytesPerLine = 16;
    }
    Proc *proc() { return stream.proc; }
    CharFile *file() { return stream.chars; }
    uint8_t *line() { return proc()->bitmap.lineBuffer; }
    Bytes lineBytes(uint32_t from, uint32_t count) {
        return Bytes(line() + from, line() + from + count);
    }
    uint32_t tell() { return WpgTell(file(), proc()); }
};

struct OpcodeCase {
    const char *name;
    bool twoBit;
    Bytes input;
    int32_t result;   // kNoRepeat or the repeat count
    Bytes written;    // the line buffer from column 0 on
    uint32_t taken;   // remaining length reduced by
};

const OpcodeCase kOpcodeCases[] = {
    {"run", false, {0x85, 0x07}, vswpg::kNoRepeat, {7, 7, 7, 7, 7}, 2},
    {"literal", false, {0x03, 0x10, 0x20, 0x30}, vswpg::kNoRepeat, {0x10, 0x20, 0x30}, 4},
    {"empty fill", false, {0x80, 0x00}, vswpg::kNoRepeat, {}, 2},
    {"fill", false, {0x80, 0x03}, vswpg::kNoRepeat, {0xFF, 0xFF, 0xFF}, 2},
    {"repeat", false, {0x00, 0x05}, 5, {}, 2},
    {"repeat 0", false, {0x00, 0x00}, 0, {}, 2},
    {"longest run", false, {0xFF, 0x42}, vswpg::kNoRepeat, Bytes(127, 0x42), 2},
    {"2-bit literal", true, {0x01, 0x1B}, vswpg::kNoRepeat, {0x01, 0x23}, 2},
    {"2-bit literal of 3", true, {0x03, 0x1B, 0xE4, 0xFF}, vswpg::kNoRepeat,
     {0x01, 0x23, 0x32, 0x10, 0x33, 0x33}, 4},
    {"2-bit run", true, {0x82, 0xE4}, vswpg::kNoRepeat, {0x32, 0x10, 0x32, 0x10}, 2},
    // A run of 0xFF widens to pixel value 3; a fill writes 0xFF, pixel value 15.
    {"2-bit run of 0xFF", true, {0x81, 0xFF}, vswpg::kNoRepeat, {0x33, 0x33}, 2},
    {"2-bit fill", true, {0x80, 0x03}, vswpg::kNoRepeat, Bytes(6, 0xFF), 2},
    {"2-bit empty fill", true, {0x80, 0x00}, vswpg::kNoRepeat, {}, 2},
    {"2-bit repeat", true, {0x00, 0x07}, 7, {}, 2},
};

TEST(BitmapDecoder, OpcodeTable) {
    for (const OpcodeCase &c : kOpcodeCases) {
        SCOPED_TRACE(c.name);
        Bytes input = c.input;
        input.push_back(0x55);  // the next opcode must not be touched
        DecoderFixture f(input, 1000);
        uint32_t column = 0;
        EXPECT_EQ(vswpg::DecodeOpcode(f.file(), f.proc(), c.twoBit, column), c.result);
        EXPECT_EQ(column, c.written.size());
        EXPECT_EQ(f.lineBytes(0, static_cast<uint32_t>(c.written.size())), c.written);
        EXPECT_EQ(f.line()[c.written.size()], 0) << "nothing written past the opcode's bytes";
        EXPECT_EQ(f.proc()->save.remainingLength, 1000 - c.taken);
        EXPECT_EQ(f.tell(), c.input.size());
    }
}

TEST(BitmapDecoder, WritesFromTheColumnOnAndPastTheLineEnd) {
    // Bytes per line is 16: a run of 10 from column 12 writes all ten bytes.
    DecoderFixture f({0x8A, 0x09});
    uint32_t column = 12;
    EXPECT_EQ(vswpg::DecodeOpcode(f.file(), f.proc(), false, column), vswpg::kNoRepeat);
    EXPECT_EQ(column, 22u);
    EXPECT_EQ(f.lineBytes(10, 14), Bytes({0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0}));
}

TEST(BitmapDecoder, RemainingLengthWrapsBelowZero) {
    // A literal of 3 with one byte of the record left: the count is taken before its bytes.
    DecoderFixture f({0x03, 1, 2, 3}, 1);
    uint32_t column = 0;
    vswpg::DecodeOpcode(f.file(), f.proc(), false, column);
    EXPECT_EQ(f.proc()->save.remainingLength, 0xFFFFFFFDu);
    EXPECT_EQ(f.lineBytes(0, 3), Bytes({1, 2, 3}));

    DecoderFixture g({0x85, 0x01}, 0);
    column = 0;
    vswpg::DecodeOpcode(g.file(), g.proc(), true, column);
    EXPECT_EQ(g.proc()->save.remainingLength, 0xFFFFFFFEu);
}

TEST(BitmapDecoder, LiteralAcrossABlockBoundaryAndPastTheEnd) {
    // The literal's bytes lie in two blocks of the reader, then past the end of the file.
    for (bool twoBit : {false, true}) {
        SCOPED_TRACE(twoBit ? "2-bit" : "byte");
        Bytes file(4094, 0);
        file.insert(file.end(), {0x06, 0x1B, 0xE4, 0x01, 0x02, 0x03});  // one byte short
        DecoderFixture f(file);
        WpgSeek(f.file(), 4094, vswpg::kSeekAbsolute, f.proc());
        uint32_t column = 0;
        vswpg::DecodeOpcode(f.file(), f.proc(), twoBit, column);
        const Bytes want = twoBit ? Bytes{0x01, 0x23, 0x32, 0x10, 0x00, 0x01, 0x00, 0x02,
                                          0x00, 0x03, 0x33, 0x33}
                                  : Bytes{0x1B, 0xE4, 0x01, 0x02, 0x03, 0xFF};
        EXPECT_EQ(column, want.size());
        EXPECT_EQ(f.lineBytes(0, static_cast<uint32_t>(want.size())), want);
        EXPECT_EQ(f.tell(), 4101u) << "the position counts on past the end of the data";
    }
}

TEST(BitmapDecoder, BlockCopyLeavesTheReaderAsSingleByteReads) {
    // A literal wholly in the buffered block is taken in one step; the reader must stand where
    // 127 single byte reads leave it.
    Bytes file{0x7F};
    for (int i = 0; i < 127; ++i) file.push_back(static_cast<uint8_t>(i * 7));
    file.push_back(0x81);
    file.push_back(0x44);
    DecoderFixture f(file);
    uint32_t column = 0;
    vswpg::DecodeOpcode(f.file(), f.proc(), false, column);
    const vswpg::RecordReaderState &r = f.proc()->reader;
    EXPECT_EQ(r.bytesLeft, 2);
    EXPECT_EQ(r.cursor, r.buffer + 128);
    EXPECT_EQ(f.lineBytes(0, 127), Bytes(file.begin() + 1, file.begin() + 128));
    vswpg::DecodeOpcode(f.file(), f.proc(), false, column);
    EXPECT_EQ(column, 128u);
    EXPECT_EQ(f.line()[127], 0x44);
}

TEST(BitmapDecoder, NothingLandsPastTheLineBuffer) {
    // Shrink the buffer the decoder may use to 10 bytes: writes stop there, the column does not.
    struct Case {
        const char *name;
        bool twoBit;
        Bytes input;
        uint32_t advance;
    };
    const Case cases[] = {
        {"run", false, {0x85, 0x07}, 5},
        {"fill", false, {0x80, 0x09}, 9},
        {"literal", false, {0x04, 1, 2, 3, 4}, 4},
        {"2-bit run", true, {0x83, 0x1B}, 6},
        {"2-bit fill", true, {0x80, 0xFF}, 510},
        {"2-bit literal", true, {0x02, 0x1B, 0x1B}, 4},
        {"literal past the end", false, {0x05, 1, 2}, 5},
        {"2-bit literal past the end", true, {0x03, 0x1B}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecoderFixture f(c.input);
        f.proc()->bitmap.lineBufferSize = 10;
        std::memset(f.line(), 0xAA, 16);
        uint32_t column = 7;
        vswpg::DecodeOpcode(f.file(), f.proc(), c.twoBit, column);
        EXPECT_EQ(column, 7 + c.advance);
        EXPECT_NE(f.line()[9], 0xAA) << "the last byte of the buffer is written";
        EXPECT_EQ(f.lineBytes(10, 6), Bytes(6, 0xAA)) << "nothing past it";
        f.proc()->bitmap.lineBufferSize = vswpg::kLineBufferSize;
    }
}

TEST(BitmapDecoder, DecodeLineStopsAtTheLineOrARepeat) {
    // Bytes per line 4: the run of 3 leaves the line short, the run of 2 completes it one byte
    // over, and the next opcode is not read.
    DecoderFixture f({0x83, 1, 0x82, 2, 0x81, 3});
    f.proc()->bitmap.bytesPerLine = 4;
    uint32_t column = 0;
    EXPECT_EQ(vswpg::DecodeLine(f.file(), f.proc(), false, column), vswpg::kNoRepeat);
    EXPECT_EQ(column, 5u);
    EXPECT_EQ(f.tell(), 4u);

    DecoderFixture g({0x81, 1, 0x00, 0x03, 0x81, 3});
    g.proc()->bitmap.bytesPerLine = 4;
    column = 0;
    EXPECT_EQ(vswpg::DecodeLine(g.file(), g.proc(), false, column), 3);
    EXPECT_EQ(column, 1u);
    EXPECT_EQ(g.tell(), 4u);

    // With bytes per line 0 a line is complete without reading.
    DecoderFixture h({0x81, 1});
    h.proc()->bitmap.bytesPerLine = 0;
    column = 0;
    EXPECT_EQ(vswpg::DecodeLine(h.file(), h.proc(), true, column), vswpg::kNoRepeat);
    EXPECT_EQ(h.tell(), 0u);
    EXPECT_EQ(h.proc()->save.remainingLength, 1000u);
}

TEST(BitmapDecoder, WideningTable) {
    for (uint32_t v = 0; v < 256; ++v) {
        const vswpg::WidenedPair p = vswpg::Widen(v);
        // Four 2-bit pixels in, the same four pixels out as 4-bit nibbles, in order.
        const uint32_t pixels[4] = {v >> 6 & 3, v >> 4 & 3, v >> 2 & 3, v & 3};
        EXPECT_EQ(p.first, pixels[0] << 4 | pixels[1]);
        EXPECT_EQ(p.second, pixels[2] << 4 | pixels[3]);
    }
}

}  // namespace
