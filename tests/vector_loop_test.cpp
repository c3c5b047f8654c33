// The vector read loop: its own records, the breaks and their answers, and reading a picture in
// pieces (a stop at every break, or a fresh Proc after every read call) against one read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fake_stream.h"
#include "vector_trace.h"
#include "vswpg/vswpg.h"

using namespace vectortest;
using wpgtest::Body;

namespace {

const std::string kLine7 = Object(VOBJ_LINE, Hex16({7, 7, 7, 7}));

Body Line7() { return Body().i16(7).i16(7).i16(7).i16(7); }

// A picture with every record kind the loop and its handlers know, some of them more than once;
// the text attribute record (13) only when asked for.
wpgtest::Bytes EveryRecordKind(bool palette, bool textAttributes) {
    wpgtest::WpgBuilder b;
    b.start(640, 480);
    if (palette) b.colorMap(16, {0x102030, 0x405060});
    Body points;
    for (int i = 0; i < 300; ++i) points.i16(i).i16(2 * i);
    std::string longText(520, 'L');
    b.line(1, 2, 3, 4)
        .record(1, Body().u8(7).u8(16))
        .record(2, Body().u8(3).u8(17).u16(12))
        .record(36, Body().u16(0x0808).raw({1, 2, 3, 0}).u16(0).raw({4, 5, 6, 0}))
        .record(6, Body().i16(300).raw(points.bytes()))
        .record(8, Body().i16(128).raw(points.bytes()).fill(0, 0))
        .record(0, Body().fill(3, 0x05))
        .record(7, Body().i16(5).i16(5).i16(-10).i16(20))
        .record(9, Body().i16(50).i16(50).i16(10).i16(5).i16(30).i16(0).i16(360).u16(0))
        .record(9, Body().i16(50).i16(50).i16(10).i16(5).i16(0).i16(45).i16(90).u16(1))
        .record(21, Body().fill(20, 0x05))
        .record(16, Body())
        .record(19, Body().u32(0).i16(3).raw(points.bytes()).fill(0, 0))
        .record(textAttributes ? 13 : 200,
                Body().i16(8).i16(12).fill(10, 0).u16(3408).u8(0).u8(1).u8(1).u8(17).i16(15))
        .record(12, Body().i16(5).i16(10).i16(20).text("hello"))
        .record(12, Body().i16(520).i16(10).i16(20).text(longText))
        .record(24, Body().u32(0).i16(0).u16(6).i16(1).u32(0).i16(2).i16(8).i16(8).u8(0)
                        .raw({0xD4, 0x02, 0x02, 0x00, 0x00, 0x04}).text("WP!"))
        .record(47, Body().u8(31).u8(10).i16(2).i16(1).i16(1).i16(2).i16(2))
        .record(5, Line7())
        .record(49, Body().fill(2, 0))
        .record(11, Body().u16(8).u16(1).u16(1).u32(0).fill(4, 0))
        .record(22, Body())
        .record(5, Line7())
        .end()
        .record(5, Line7())
        .endOfData();
    return b.bytes();
}

// What must not depend on how the picture is read in pieces: the attribute and object calls and
// the break codes. Each read call opens with VATTR_MODE 1, which is dropped where a call begins.
Lines Drawing(const std::string &trace) {
    std::istringstream in(trace);
    Lines lines;
    std::string line;
    bool callStart = false;
    while (std::getline(in, line)) {
        if (line.rfind("section", 0) == 0 || line.rfind("read", 0) == 0 ||
            line.rfind("restore", 0) == 0) {
            callStart = true;
            continue;
        }
        if (line.rfind("SO_BREAK", 0) == 0) line = line.substr(0, line.rfind(' '));
        if (line.rfind("SO_DRAW", 0) != 0 && line.rfind("SO_BREAK", 0) != 0) continue;
        if (callStart && line == Mode(1)) {
            callStart = false;
            continue;
        }
        callStart = false;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(VectorLoop, ReadInPiecesEqualsOneRead) {
    // A stop keeps the Proc, so every picture must come out as in one read.
    for (bool palette : {false, true}) {
        const wpgtest::Bytes file = EveryRecordKind(palette, true);
        EXPECT_EQ(Drawing(TraceText(file, vswpghost::HostMode::Stop)), Drawing(TraceText(file)))
            << "palette " << palette;
    }
    // A resume goes on from the saved position on a fresh Proc, whose graphics state is cleared:
    // these pictures carry no attribute across a break. Each prefix of a picture, cut at some byte,
    // is a picture too (its end is the end of the data).
    std::vector<wpgtest::Bytes> files = {EveryRecordKind(false, false), EveryRecordKind(true, false)};
    const wpgtest::Bytes whole = files[0];
    for (size_t cut : {60u, 200u, 900u, 1500u, 2100u, 2900u}) {
        ASSERT_LT(cut, whole.size());
        files.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const Lines once = Drawing(TraceText(files[i]));
        ASSERT_GT(once.size(), 2u) << i;
        EXPECT_EQ(Drawing(TraceText(files[i], vswpghost::HostMode::Stop)), once) << "file " << i;
        EXPECT_EQ(Drawing(TraceText(files[i], vswpghost::HostMode::Resume)), once) << "file " << i;
    }
}

// Only the low 16 bits of the answer count; a stop leaves the reader at the next record, and the
// next call opens with VATTR_MODE 1.
TEST(VectorLoop, BreakAnswers) {
    wpgtest::WpgBuilder b;
    b.start(100, 50).line(1, 1, 1, 1).record(1, Body().u8(1).u8(1)).record(5, Line7()).endOfData();
    fakes::Stream stream(b.bytes());
    ASSERT_EQ(stream.open(), 0);
    ASSERT_EQ(stream.section(), 0);
    stream.recorder.breakAnswer = 65536;
    stream.recorder.clear();
    EXPECT_EQ(stream.read(), -1);
    EXPECT_EQ(stream.recorder.with("SO_BREAK").size(), 3u);

    fakes::Stream stopping(b.bytes());
    ASSERT_EQ(stopping.open(), 0);
    ASSERT_EQ(stopping.section(), 0);
    stopping.recorder.breakAnswer = 1;
    EXPECT_EQ(stopping.read(), 0);
    stopping.recorder.clear();
    EXPECT_EQ(stopping.read(), 0);
    const std::vector<std::string> calls = stopping.recorder.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_NE(calls[0].find("263"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("258"), std::string::npos) << calls[1];  // the fill record comes next
}

// The loop's own records: pass-over by 12 bytes (21, 22), the end record, types without a handler.
TEST(VectorLoop, OwnRecords) {
    struct Case {
        const char *name;
        Picture picture;
        Lines expected;
    };
    std::vector<Case> cases;
    cases.push_back({"record 21 of length 0", Picture(), {}});
    cases.back().picture.record(21, Body());
    cases.push_back({"record 21 of length 20", Picture(), {}});
    cases.back().picture.record(21, Body().fill(20, 0x05));
    // Length 5, but 12 bytes are passed over: reading resumes 7 bytes after the record's end.
    cases.push_back({"record 22 of length 5", Picture(), {}});
    cases.back().picture.record(22, Body().fill(5, 0x05)).raw({1, 2, 3, 4, 5, 6, 7});
    cases.push_back({"end record with a body", Picture(), {Break(2), kLine7, Break()}});
    cases.back().picture.record(16, Body().fill(4, 0x05)).record(5, Line7());
    cases.push_back({"type 0, a bitmap, a long unknown record", Picture(), {kLine7, Break()}});
    cases.back().picture.record(0, Body().fill(2, 0x05))
        .record(11, Body().u16(8).u16(1).u16(1).u32(0).fill(8, 0))
        .record(200, Body().fill(300, 0x05))
        .record(5, Line7());
    cases.push_back({"start record again", Picture(), {kLine7, Break()}});
    cases.back().picture.record(15, Body().u16(0).u16(1).u16(1).fill(2, 0x05)).record(5, Line7());
    for (const Case &c : cases) EXPECT_EQ(Calls(c.picture), c.expected) << c.name;
}
