// The read loop asked to read a picture again on its open stream: every reading makes the same
// calls as the first, under every break policy, and the outcome describes the last one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_source.h"
#include "host/read_loop.h"
#include "reader/palette.h"
#include "wpg_builder.h"

namespace {

using vswpghost::BreakPolicy;
using wpgtest::Body;
using wpgtest::Bytes;

const VwRtns &Rtns() {
    static const VwRtns rtns = [] {
        VwRtns t{};
        VwGetRtns(&t, VW_LEVEL_DO_SPECIAL);
        return t;
    }();
    return rtns;
}

// Writes down every call of each reading, and asks for `more` readings after the first.
class Readings : public vswpghost::ReadListener {
public:
    explicit Readings(int more) : more_(more) {}

    // Starts with one empty string because ReadAgain does not announce the first reading, and Note
    // appends to the last entry, which must exist.
    std::vector<std::string> readings{std::string()};
    int restores = 0;

    void OnScanLine(const void *line, size_t bytes) override {
        Note("line " + std::to_string(bytes) + " " + std::to_string(*static_cast<const uint8_t *>(line)));
    }
    void OnDrawObject(int32_t code, int32_t size, const void *) override {
        Note("object " + std::to_string(code) + " " + std::to_string(size));
    }
    void OnDrawAttr(int32_t code, int32_t size, const void *) override {
        Note("attr " + std::to_string(code) + " " + std::to_string(size));
    }
    void OnBreak(int32_t code, int32_t answer) override {
        Note("break " + std::to_string(code) + " " + std::to_string(answer));
    }
    void OnRead(int32_t result, bool beyond) override {
        Note("read " + std::to_string(result) + (beyond ? " beyond" : ""));
    }
    // Counted apart from the text: a reading after the first is preceded by a restore and the
    // first is not, so a noted restore would make equal readings compare unequal.
    void OnRestore(const SaveData &) override { ++restores; }
    // The old value is tested before the decrement: with 2 the answers are true, true, false,
    // which makes three readings. The new string goes in before the true answer, so the next calls
    // land in it and not in the finished reading.
    bool ReadAgain() override {
        if (more_-- == 0) return false;
        readings.emplace_back();
        return true;
    }

private:
    void Note(const std::string &call) { readings.back() += call + "\n"; }
    int more_;
};

struct Result {
    vswpghost::ReadOutcome outcome;
    std::vector<std::string> readings;
    int restores = 0;
};

// Resets the palette before and after, because it outlives a stream and one picture's colour map
// could otherwise carry over into the next. mayReadAgain is on even when more is 0, so a single
// reading and a repeated one run with the same options and differ just in the listener's answers.
Result Read(const Bytes &file, BreakPolicy policy, int more) {
    vswpg::ResetPalette();
    vswpghost::MemorySource source(file);
    vswpghost::ReadOptions options;
    options.policy = policy;
    options.trackEnd = true;
    options.mayReadAgain = true;
    Readings listener(more);
    Result r;
    r.outcome = vswpghost::ReadPicture(Rtns(), source, options, listener);
    r.readings = listener.readings;
    r.restores = listener.restores;
    vswpg::ResetPalette();
    return r;
}

TEST(ReadLoop, ReadingAgainMakesTheSameCalls) {
    Body poly;
    poly.i16(3).i16(0).i16(0).i16(10).i16(10).i16(20).i16(0);
    wpgtest::WpgBuilder vector;
    // Left without its end record here: the table below ends a copy of it for one case and uses
    // the bytes as they stand for the truncated one.
    vector.start(100, 100).colorMap(0, {0x102030}).record(1, Body().u8(1).u8(3));
    for (int i = 0; i < 9; ++i) vector.line(static_cast<int16_t>(i), 0, 5, 5).record(6, poly);
    // Nine lines: a rewinding read goes back after read calls 2, 4, 8 and 16.
    const Bytes bitmap =
        wpgtest::WpgBuilder().start(9, 9).bitmap(4, 9, 8, wpgtest::Concat({wpgtest::RleRun(4, 7),
            wpgtest::RleRepeat(3), wpgtest::RleRun(4, 8), wpgtest::RleRepeat(4)})).end().bytes();
    // The bitmap's rows add up as 1 + 3 repeats + 1 + 4 repeats = 9.
    const struct {
        const char *name;
        Bytes file;
        bool truncated;
    } pictures[] = {
        {"vector", wpgtest::WpgBuilder(vector).end().bytes(), false},
        {"vector without its end record", vector.bytes(), true},
        {"bitmap", bitmap, false},
    };
    for (const auto &p : pictures) {
        for (BreakPolicy policy : {BreakPolicy::Continue, BreakPolicy::Stop, BreakPolicy::Resume, BreakPolicy::Rewind}) {
            SCOPED_TRACE(std::string(p.name) + ", policy " + std::to_string(static_cast<int>(policy)));
            const Result once = Read(p.file, policy, 0);
            ASSERT_EQ(once.outcome.end, vswpghost::ReadEnd::Ended);
            ASSERT_EQ(once.readings.size(), 1u);
            // A missing end record does not change outcome.end, which is Ended for all three
            // pictures; it shows in truncated.
            EXPECT_EQ(once.outcome.truncated, p.truncated);

            const Result thrice = Read(p.file, policy, 2);
            EXPECT_EQ(thrice.outcome.end, vswpghost::ReadEnd::Ended);
            ASSERT_EQ(thrice.readings.size(), 3u);
            for (const std::string &reading : thrice.readings) EXPECT_EQ(reading, once.readings[0]);
            // One restore before each reading after the first, besides those of the policy.
            EXPECT_EQ(thrice.restores, 3 * once.restores + 2);
            EXPECT_EQ(thrice.outcome.readCalls, once.outcome.readCalls);
            EXPECT_EQ(thrice.outcome.truncated, once.outcome.truncated);
            EXPECT_EQ(thrice.outcome.linesFromFile, once.outcome.linesFromFile);
        }
    }
}

// Without the option the loop saves nothing after the section and never asks.
TEST(ReadLoop, ReadsOnceUnlessAsked) {
    const Bytes file = wpgtest::WpgBuilder().start(10, 10).line(1, 2, 3, 4).end().bytes();
    vswpghost::MemorySource source(file);
    // Would agree to five more readings, so a single one shows that it was not asked.
    Readings listener(5);
    const vswpghost::ReadOutcome out = vswpghost::ReadPicture(Rtns(), source, {}, listener);
    EXPECT_EQ(out.end, vswpghost::ReadEnd::Ended);
    EXPECT_EQ(listener.readings.size(), 1u);
    EXPECT_EQ(listener.restores, 0);
}

}  // namespace
