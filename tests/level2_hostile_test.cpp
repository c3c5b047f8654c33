// Level-2 pictures that are cut, broken or built to hurt: each ends in bounded time and memory with
// one clear line, a cut file drawn as far as it goes, every bound reached by its own option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/level2/level2.h"
#include "host/memory_file.h"
#include "level2_recorder.h"
#include "wpg2_builder.h"

namespace {

using namespace wpg2test;
using vswpgconv::Level2End;
using vswpgconv::Level2Options;

// Every record kind once: attributes, paths, a compound path, a group, a bitmap, a text line.
Bytes Everything() {
    // Records stand in the order a picture uses them: pen and brush before the objects drawn with
    // them, a container before its parts, a bitmap before its data and a text line before its
    // text. A cut can therefore fall inside a record or between two that belong together.
    Wpg2Builder b;
    b.start(0, 0, 4000, 3000);
    b.lineJoin(3).penColour({0, 0, 128}).penSize(10).penStyle(3).brushColour({255, 200, 0});
    b.polyline(Head::Plain(kFramed | kClosed | kFilled), {{0, 0}, {1000, 0}, {500, 800}});
    b.polycurve(Head::Plain(kFramed), {{0, 0}, {100, 100}, {200, 200}, {300, 300}, {400, 100}, {500, 0}});
    b.brushGradient(45, 0, 0).gradientColours(1, {{255, 0, 0}, {0, 0, 255}});
    b.rectangle(Head::Plain(kFramed | kFilled), 100, 100, 900, 600, 50, 50);
    b.ellipse(Head::Plain(kFilled), {2000, 2000}, {300, 200});
    b.compound(Head::Plain(kFramed | kClosed | kFilled), 2);
    b.polyline(Head::Plain(0, 2), {{0, 0}, {900, 0}, {900, 900}});
    b.polyline(Head::Plain(0, 3), {{100, 100}, {300, 100}, {300, 300}});
    b.group(Head::WithMatrix(0, 0.5, 0, 0, 0.5, 2000, 0), 0, 0, 1000, 1000, 3);
    b.palette(0, {{1, 2, 3}, {4, 5, 6}});
    b.bitmap(Head::Plain(0), 0, 0, 1000, 1000, 1);
    b.bitmapData(4, 3, 4, 1, rle::Encode({{0, 1, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}}));
    b.arc(Head::Plain(kFramed), {500, 500}, {200, 200}, {200, 0}, {0, 200});
    b.textLine(Head::Plain(0, 0), {100, 2500});
    b.textData(WpText("cut here"));
    return b.end().bytes();
}

TEST(Level2Hostile, AFileCutAnywhereIsDrawnAsFarAsItGoes) {
    const Bytes whole = Everything();
    // The whole file sets the measure: it must read to its end uncut, and its number of sink calls
    // is the most that any shorter prefix may make.
    const Read2 full = ReadBytes(whole);
    ASSERT_EQ(full.result.end, Level2End::Ended);
    ASSERT_FALSE(full.result.truncated);
    const size_t drawn = full.sink.calls.size();
    // The prefixes run from no bytes at all to the file without its last byte, and even that
    // longest one has to be reported as truncated.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const Read2 r = ReadBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
        if (r.result.end == Level2End::Refused) {
            EXPECT_FALSE(r.sink.begun);  // only a file cut before its frame is known
            continue;
        }
        ASSERT_EQ(r.result.end, Level2End::Ended) << r.result.error;
        EXPECT_TRUE(r.result.truncated);
        // With position 0 rfind can match only at the start, so it gives 0 for a warning that
        // begins with these words and npos for one that merely contains them.
        EXPECT_EQ(r.result.warning.rfind("the file ends before the picture does: ", 0), 0u) << r.result.warning;
        EXPECT_EQ(r.result.warning.find('\n'), std::string::npos);
        EXPECT_TRUE(r.sink.ended);
        EXPECT_LE(r.sink.calls.size(), drawn);
    }
}

TEST(Level2Hostile, DeepNestingReachesItsBound) {
    Wpg2Builder b;
    b.start(0, 0, 100, 100, false);
    // Each group claims one member, which is the next group, so every turn adds a level: 100
    // levels against a bound of 64. The polyline sits innermost, beyond where the read has to
    // stop.
    for (int i = 0; i < 100; ++i) b.group(Head::Plain(0), 0, 0, 1, 1, 1);
    b.polyline(Head::Plain(kFramed), {{0, 0}, {1, 1}});
    const Read2 r = ReadBytes(b.end().bytes());
    EXPECT_EQ(r.result.end, Level2End::BoundReached);
    EXPECT_EQ(r.result.bound, "maxDepth");
    EXPECT_EQ(r.result.error, "its records nest more than 64 deep (the bound maxDepth)");
    EXPECT_FALSE(r.sink.ended);
}

TEST(Level2Hostile, CountsAndLengthsThatLieDoNoHarm) {
    Wpg2Builder b;
    b.start(0, 0, 100, 100, false);
    // A polyline claiming 65,535 points in 10 bytes; a group claiming two billion members.
    b.record(21, Fields().u16(kFramed).u16(65535).u16(1).u16(2).u16(3));
    // Only one polyline follows this group, yet the picture must end normally and not count as
    // truncated; that polyline is the single shape expected.
    b.group(Head::Plain(0), 0, 0, 1, 1, 0x7FFFFFFF);
    b.polyline(Head::Plain(kFramed), {{0, 0}, {50, 50}});
    const Bytes honest = b.end().bytes();
    const Read2 r = ReadBytes(honest);
    EXPECT_EQ(r.result.end, Level2End::Ended) << r.result.error;
    EXPECT_FALSE(r.result.truncated);
    EXPECT_EQ(r.sink.shapes.size(), 1u);
    // A length far past the end of the file: the picture is cut there.
    Wpg2Builder c;
    c.start(0, 0, 100, 100, false);
    c.polyline(Head::Plain(kFramed), {{0, 0}, {50, 50}});
    // The claimed length runs past the end, but the twelve bytes present hold the flags, a count
    // of 2 and both points, (0, 0) and (9, 9). That is enough to draw, so this is the second of
    // the two shapes expected. No end() follows, which leaves this record the last in the file.
    c.recordWithLength(21, 0x7FFFFFFF, Fields().u16(kFramed).u16(2).u16(0).u16(0).u16(9).u16(9));
    const Read2 cut = ReadBytes(c.bytes());
    EXPECT_EQ(cut.result.end, Level2End::Ended);
    EXPECT_TRUE(cut.result.truncated);
    EXPECT_NE(cut.result.warning.find("inside a Polyline record"), std::string::npos) << cut.result.warning;
    EXPECT_EQ(cut.sink.shapes.size(), 2u);
}

TEST(Level2Hostile, EveryBoundIsReachedByItsOption) {
    Wpg2Builder b;
    b.start(0, 0, 100, 100, false);
    for (int i = 0; i < 4; ++i) b.polyline(Head::Plain(kFramed), {{0, 0}, {1, 1}, {2, 0}});
    const Bytes file = b.end().bytes();
    struct Case {
        const char *bound;
        Level2Options options;
        size_t shapes;
    };
    // The empty braces keep the default options, and each case then lowers one bound alone, so the
    // bound reported can only be that one.
    Case cases[4] = {{"maxShapes", {}, 2}, {"maxSegments", {}, 2}, {"maxRecords", {}, 2}, {"maxPointsPerRecord", {}, 0}};
    cases[0].options.maxShapes = 2;
    // Three points make a move and two lines, so two polylines take 6 segments and a third would
    // bring them to 9, past 7.
    cases[1].options.maxSegments = 7;
    // Two shapes out of three records leave one record for the start of the picture.
    cases[2].options.maxRecords = 3;
    // The first polyline already has three points, so nothing is drawn.
    cases[3].options.maxPointsPerRecord = 2;
    for (const Case &c : cases) {
        const Read2 r = ReadBytes(file, c.options);
        EXPECT_EQ(r.result.end, Level2End::BoundReached) << c.bound;
        EXPECT_EQ(r.result.status, vswpgconv::Status::Bound);
        EXPECT_EQ(r.result.bound, c.bound);
        EXPECT_NE(r.result.error.find(std::string("(the bound ") + c.bound + ")"), std::string::npos) << r.result.error;
        EXPECT_EQ(r.sink.shapes.size(), c.shapes) << c.bound;
    }
}

TEST(Level2Hostile, ASinkThatFailsStopsTheReadWithItsWords) {
    for (size_t failAt : {1u, 2u, 3u}) {
        Read2 r{{}, Level2Recorder()};
        // The failing call has to be set before the read begins, so the recorder is made here and
        // passed to ReadLevel2 directly instead of through ReadBytes.
        r.sink.failAt = failAt;
        const Bytes file = Everything();
        vswpghost::MemorySource source(file);
        r.result = vswpgconv::ReadLevel2(source, r.sink);
        EXPECT_EQ(r.result.end, Level2End::SinkFailed);
        EXPECT_EQ(r.result.status, vswpgconv::Status::OutputFailed);  // the sink's own status
        EXPECT_EQ(r.result.error, "the recorder refuses its call " + std::to_string(failAt));
        // The refused call is counted too, so a count equal to failAt shows that no call came
        // after the refusal.
        EXPECT_EQ(r.sink.calls.size(), failAt);
    }
}

// Files with faults, and without a size they tell.
class FaultySource : public vswpghost::FileSource {
public:
    FaultySource(const Bytes &bytes, vswpghost::MemoryFaults faults, bool knowsSize)
        : bytes_(bytes), faults_(faults), knowsSize_(knowsSize) {}
    // The MemoryFile is allocated here but only its block is handed out; Release finds the owner
    // from that block and deletes it, so each Open needs its Release.
    BlockFile *Open() override { return (new vswpghost::MemoryFile(bytes_, faults_))->block(); }
    void Release(BlockFile *file) override { delete vswpghost::MemoryFile::From(file); }
    // An empty answer leaves the reader to learn the size from the opened file.
    std::optional<uint64_t> Size() override { return knowsSize_ ? std::optional<uint64_t>(bytes_.size()) : std::nullopt; }

private:
    Bytes bytes_;
    vswpghost::MemoryFaults faults_;
    bool knowsSize_;
};

TEST(Level2Hostile, TheFileObjectIsAskedOnlyWhatItCanTell) {
    const Bytes file = Everything();
    const size_t calls = ReadBytes(file).sink.calls.size();
    {
        // Its size from the file object itself, and reads of a few bytes each.
        vswpghost::MemoryFaults faults;
        // Records longer than 7 bytes arrive in pieces, and the sink must still get as many calls
        // as from an undisturbed read.
        faults.maxReadBytes = 7;
        FaultySource source(file, faults, false);
        Level2Recorder sink;
        const auto r = vswpgconv::ReadLevel2(source, sink);
        EXPECT_EQ(r.end, Level2End::Ended) << r.error;
        EXPECT_FALSE(r.truncated);
        EXPECT_EQ(sink.calls.size(), calls);
    }
    // Reads that fail from the first, and from the second (past the first buffer of a larger file).
    Wpg2Builder b;
    b.start(0, 0, 100, 100, false);
    b.bitmap(Head::Plain(0), 0, 0, 100, 100, 1);
    // The 200 x 200 picture data takes 40,000 bytes, which makes the file too large for one
    // buffer, so a second read takes place and can fail.
    b.bitmapData(200, 200, 4, 0, Bytes(40000, 7));
    b.polyline(Head::Plain(kFramed), {{0, 0}, {1, 1}});
    const Bytes large = b.end().bytes();
    for (const auto &[bytes, from] : {std::pair{file, 1u}, std::pair{large, 2u}}) {
        vswpghost::MemoryFaults faults;
        faults.failReadFrom = from;
        FaultySource source(bytes, faults, true);
        Level2Recorder sink;
        const auto r = vswpgconv::ReadLevel2(source, sink);
        // A failed read is an error of its own and must not pass for a cut file, which would end
        // as Ended with a warning.
        EXPECT_EQ(r.end, Level2End::HostError);
        EXPECT_EQ(r.status, vswpgconv::Status::Unreadable);
        EXPECT_NE(r.error.find("could not be read"), std::string::npos) << r.error;
        EXPECT_FALSE(sink.ended);
    }
}

}  // namespace
