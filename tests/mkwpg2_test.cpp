// mkwpg2, the generator of random level-2 pictures, run as the benchmark and a fuzz corpus run it:
// every picture it writes is read to its end by the level-2 reader with nothing passed over but
// page settings and draws inside its frame, pens included; a folder of them holds every kind of
// object; a seed always writes the same bytes; nothing already there is written over; and the
// converter writes SVG, PNG and PDF of them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "convert/level2/level2.h"
#include "host/file_source.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using vswpgconv::Level2Object;
using vswpgconv::PassReason;

#ifndef VSWPG_MKWPG2
#define VSWPG_MKWPG2 ""
#endif
#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector rather than an error, so a caller sees the
// failure as missing bytes.
Bytes ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Keeps nothing of the picture: checks that everything drawn lies inside the frame and notes
// which kinds of paint and pen it met.
class FrameCheck : public vswpgconv::PictureSink, public vswpgconv::Level2Listener {
public:
    // The frame is taken to start at 0,0, so the right and top edges of the header serve as its
    // width and height. Inside needs both, so this must run before anything is drawn.
    bool Begin(const vswpgconv::Picture &picture) override {
        width_ = picture.vector.header.right;
        height_ = picture.vector.header.top;
        return true;
    }
    bool TakesBitmaps() const override { return true; }
    bool Shape(const vswpgconv::VectorPicture &, const vswpgconv::Shape &shape, size_t) override {
        // A pen paints half its width to each side of the outline: with a width of 4, a point at x
        // = 1 reaches to -1 and is outside. An invisible pen adds nothing.
        const double reach = shape.stroke.visible ? shape.stroke.width / 2 : 0;
        for (const vswpgconv::Segment &s : shape.outline.segments) {
            using vswpgconv::SegmentKind;
            // A cubic brings three points, a close none, the other kinds one. A cubic stays within
            // the hull of its start and these three points, and the start was checked as the end
            // of the segment before. The check is stricter than the curve: a control point outside
            // counts even where the curve itself stays inside.
            const int points = s.kind == SegmentKind::Cubic ? 3 : s.kind == SegmentKind::Close ? 0 : 1;
            for (int i = 0; i < points; ++i) {
                // The lowest and highest corners of the square round the point are enough: if both
                // are inside the frame, so is the whole square.
                Inside(s.p[i].x - reach, s.p[i].y - reach);
                Inside(s.p[i].x + reach, s.p[i].y + reach);
            }
        }
        paints.insert(shape.fill.kind);
        if (shape.stroke.visible && !shape.stroke.dashes.empty()) dashed = true;
        return true;
    }
    bool Bitmap(const vswpgconv::VectorPicture &, const vswpgconv::PlacedBitmap &bitmap, size_t) override {
        Inside(bitmap.left, bitmap.bottom), Inside(bitmap.right, bitmap.top);
        return true;
    }
    // This checks the anchor point alone; how far the text runs from it is not measured.
    bool Item(const vswpgconv::VectorPicture &, const vswpgconv::Item &item, size_t) override {
        Inside(item.x1, item.y1);
        return true;
    }
    bool End(size_t) override { return true; }

    void OnRecord(const vswpgconv::Level2Record &record) override {
        if (record.recordClass == 6) shadowed = true;
        // The depth is that of the place where the group stands, counted from 0: a group at the
        // top level gives 0, a group within it gives 1. A picture without groups leaves 0 as well.
        if (record.type == 32) deepestGroup = std::max(deepestGroup, record.depth);
        // A top-level group counts as one object; its members have a greater depth and are not
        // counted.
        if (record.depth == 0 && record.type >= 21 && record.type <= 32) ++topLevelObjects;
    }
    void OnObject(Level2Object kind) override { objects.insert(kind); }
    void OnPassedOver(const vswpgconv::Level2Record &record, PassReason why, const std::string &name) override {
        if (why != PassReason::PageSetting) passedOver.push_back(name + " at " + std::to_string(record.offset));
    }
    // A bitmap with fewer rows decoded than its height goes into the same list as a record passed
    // over, so the one check in ReadWhole catches both.
    void OnBitmap(const vswpgconv::Level2Bitmap &bitmap) override {
        if (!bitmap.drawn || bitmap.rows != bitmap.height) passedOver.push_back("a bitmap not decoded whole");
    }

    std::vector<std::string> outside, passedOver;
    std::set<Level2Object> objects;
    std::set<vswpgconv::PaintKind> paints;
    bool dashed = false, shadowed = false;
    uint32_t deepestGroup = 0;
    size_t topLevelObjects = 0;

private:
    // Points outside are noted, not asserted, so the reading goes on and ReadWhole reports them
    // under the name of the file.
    void Inside(double x, double y) {
        // Slack for floating-point arithmetic at the edge: in a frame 3000 wide, x = 3000.0000001
        // passes and 3000.00001 does not.
        constexpr double kRounding = 1e-6;
        if (x < -kRounding || y < -kRounding || x > width_ + kRounding || y > height_ + kRounding)
            outside.push_back(std::to_string(x) + ", " + std::to_string(y));
    }
    double width_ = 0, height_ = 0;
};

class Mkwpg2 : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VSWPG_MKWPG2).empty()) GTEST_SKIP() << "mkwpg2 is not built";
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/mkwpg2-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // googletest calls TearDown even when SetUp skipped or failed; dir_ is still empty then
        // and there is nothing to remove.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Runs mkwpg2 FOLDER COUNT SEED and more; the pictures written, in order.
    std::vector<fs::path> Generate(const std::string &folder, int count, int seed, std::vector<std::string> more = {}) {
        // Each call within a test needs a folder name of its own: the files are counted below, and
        // those of an earlier call would be counted too.
        std::vector<std::string> argv = {VSWPG_MKWPG2, dir_ + "/" + folder, std::to_string(count), std::to_string(seed)};
        argv.insert(argv.end(), more.begin(), more.end());
        const wpgtest::ProgramResult r = wpgtest::RunProgram(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(dir_ + "/" + folder)) files.push_back(entry.path());
        // A directory is listed in no particular order. The names are numbers padded with zeros,
        // as in 00001.wpg, so sorting them puts picture N at index N.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files.size(), static_cast<size_t>(count));
        return files;
    }
    std::string dir_;
};

// Reads one picture with the checks; its failures name the file.
void ReadWhole(const fs::path &file, FrameCheck &check) {
    SCOPED_TRACE(file.string());
    const Bytes bytes = ReadFile(file);
    vswpghost::MemorySource source(bytes);
    vswpgconv::Level2Options options;
    options.listener = &check;
    // The same object is passed as the sink and, through the options, as the listener, so it sees
    // both what is drawn and the records it came from.
    const vswpgconv::Level2Result r = vswpgconv::ReadLevel2(source, check, options);
    EXPECT_EQ(r.end, vswpgconv::Level2End::Ended) << r.error;
    EXPECT_FALSE(r.truncated) << r.warning;
    EXPECT_EQ(check.outside.size(), 0u) << "the first: " << (check.outside.empty() ? "" : check.outside[0]);
    EXPECT_EQ(check.passedOver.size(), 0u) << "the first: " << (check.passedOver.empty() ? "" : check.passedOver[0]);
}

TEST_F(Mkwpg2, EveryPictureReadsToItsEndAndDrawsInsideItsFrame) {
    // Typical pictures of three seeds, between them every kind of object and feature.
    FrameCheck all;
    for (int seed : {1, 2, 3})
        for (const fs::path &file : Generate("typical" + std::to_string(seed), 60, seed)) {
            // The frame and the lists of faults belong to one picture, so each gets a fresh check.
            // What it met is merged into the totals, as no single picture has to hold every kind.
            FrameCheck check;
            ReadWhole(file, check);
            all.objects.insert(check.objects.begin(), check.objects.end());
            all.paints.insert(check.paints.begin(), check.paints.end());
            all.dashed |= check.dashed, all.shadowed |= check.shadowed;
            all.deepestGroup = std::max(all.deepestGroup, check.deepestGroup);
        }
    for (Level2Object kind : {Level2Object::Polyline, Level2Object::Polycurve, Level2Object::Rectangle,
                              Level2Object::Ellipse, Level2Object::CompoundPath, Level2Object::Bitmap,
                              Level2Object::TextLine, Level2Object::Group})
        EXPECT_TRUE(all.objects.count(kind)) << "no object of kind " << static_cast<int>(kind);
    for (auto paint : {vswpgconv::PaintKind::None, vswpgconv::PaintKind::Solid, vswpgconv::PaintKind::Linear,
                       vswpgconv::PaintKind::Radial})
        EXPECT_TRUE(all.paints.count(paint)) << "no fill of kind " << static_cast<int>(paint);
    EXPECT_TRUE(all.dashed);
    EXPECT_TRUE(all.shadowed);
    EXPECT_EQ(all.deepestGroup, 1u) << "groups nest two deep, no deeper";

    // The size knob: exactly that many objects at the top level, small and large.
    for (const auto &[objects, seed] : {std::pair{3, 4}, std::pair{1, 5}, std::pair{3000, 6}}) {
        // Small pictures come 30 at a time, the one of 3000 objects alone, which keeps the run
        // short.
        for (const fs::path &file : Generate("n" + std::to_string(objects), objects > 100 ? 1 : 30, seed,
                                             {"--objects", std::to_string(objects)})) {
            FrameCheck check;
            ReadWhole(file, check);
            EXPECT_EQ(check.topLevelObjects, static_cast<size_t>(objects)) << file;
        }
    }
}

TEST_F(Mkwpg2, ASeedAlwaysWritesTheSameBytes) {
    // The first two runs differ in nothing but the folder, so equal bytes also show that the path
    // does not get into the pictures.
    const auto first = Generate("a", 12, 7), again = Generate("b", 12, 7), other = Generate("c", 12, 8);
    const auto fewer = Generate("d", 3, 7);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(ReadFile(first[i]), ReadFile(again[i])) << first[i];
        EXPECT_NE(ReadFile(first[i]), ReadFile(other[i])) << first[i];
        if (i < fewer.size()) {
            EXPECT_EQ(ReadFile(first[i]), ReadFile(fewer[i])) << "picture N is the same whatever COUNT is";
        }
    }
}

TEST_F(Mkwpg2, NothingAlreadyThereIsWrittenOver) {
    fs::create_directories(dir_ + "/mine");
    std::ofstream(dir_ + "/mine/00001.wpg") << "my own picture";
    // Picture 00000 is written before the name 00001 is found taken. The run stops there with
    // status 1, so 00002 must not appear in the listing below.
    const wpgtest::ProgramResult r = wpgtest::RunProgram({VSWPG_MKWPG2, dir_ + "/mine", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("00001.wpg"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_ + "/mine")) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"00000.wpg", "00001.wpg"})) << "no part file is left behind";
    const Bytes mine = ReadFile(dir_ + "/mine/00001.wpg");
    EXPECT_EQ(std::string(mine.begin(), mine.end()), "my own picture");

    // Wrong usage has its own status, 2: a missing count, one that is no number, an argument too
    // many, an option without its value, a negative value and a count too large.
    for (const std::vector<std::string> &usage : std::vector<std::vector<std::string>>{
             {dir_ + "/u"}, {dir_ + "/u", "x"}, {dir_ + "/u", "3", "1", "extra"}, {dir_ + "/u", "3", "--objects"},
             {dir_ + "/u", "3", "--objects", "-1"}, {dir_ + "/u", "99999999"}}) {
        std::vector<std::string> argv = {VSWPG_MKWPG2};
        argv.insert(argv.end(), usage.begin(), usage.end());
        EXPECT_EQ(wpgtest::RunProgram(argv).status, 2) << usage.back();
    }
}

TEST_F(Mkwpg2, TheConverterWritesEveryFormatOfThem) {
    // SetUp skips for a missing generator only; the converter is a separate program and needs its
    // own check.
    if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
    const auto typical = Generate("in", 10, 9);
    for (const char *format : {"svg", "png", "pdf"}) {
        SCOPED_TRACE(format);
        const std::string out = dir_ + "/out-" + format;
        const wpgtest::ProgramResult batch = wpgtest::RunProgram(
            {VSWPG_WPGCONV, "convert", "-o", out, "--format", format, "--quiet", "-j", "2", dir_ + "/in"});
        EXPECT_EQ(batch.status, 0) << batch.out << batch.err;
        size_t written = 0;
        // The comparison adds 1 for a file with content and 0 for an empty one, so an empty output
        // makes the total fall short of the ten pictures.
        for (const auto &entry : fs::directory_iterator(out)) written += fs::file_size(entry.path()) > 0;
        EXPECT_EQ(written, typical.size());
        // And one picture in a process of its own, as a user converts one file.
        const std::string one = dir_ + "/one." + format;
        // No format option is given here; the extension of the output name is all that differs
        // between the three rounds.
        const wpgtest::ProgramResult single = wpgtest::RunProgram({VSWPG_WPGCONV, "convert", typical[3], one});
        EXPECT_EQ(single.status, 0) << single.err;
        EXPECT_GT(fs::file_size(one), 0u);
    }
}

}  // namespace
