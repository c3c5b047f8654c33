// Level-2 record framing: the 1/3/5-byte numbers, logical records and their nesting, both file
// prefixes, records passed over (unknown, embedded, page settings), what is refused, and the
// shared level-2 pictures, each framed record by record as its record list says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/level2/byte_reader.h"
#include "convert/level2/level2.h"
#include "convert/level2/record_framing.h"
#include "files.h"
#include "host/file_source.h"
#include "level2_recorder.h"
#include "wpg2_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace wpg2test;
using vswpgconv::Level2End;
using vswpgconv::PassReason;

// A small picture of every framing-relevant kind: attributes, a polyline, a compound path of two
// parts and a group holding a rectangle.
Bytes Sample(const RecordForm &form = {}, const FileHeader &header = {}) {
    Wpg2Builder b(0, header);
    b.start(0, 0, 2000, 1000);
    // Applies to the records added from here on. The start record before it and the end record
    // after the reset keep the default form.
    b.form(form);
    b.penColour({10, 20, 30}).penSize(12).brushColour({200, 0, 0});
    b.polyline(Head::Plain(kFramed), {{0, 0}, {500, 500}, {1000, 0}});
    // Counts the next two polylines as its parts, and they reach the sink as one shape. The four
    // figures of this picture are therefore three shapes.
    b.compound(Head::Plain(kFramed | kClosed | kFilled), 2);
    b.polyline(Head::Plain(kFramed | kClosed | kFilled, 3), {{0, 0}, {900, 0}, {900, 900}, {0, 900}});
    b.polyline(Head::Plain(kFramed | kClosed | kFilled, 4), {{300, 300}, {600, 300}, {600, 600}, {300, 600}});
    // The matrix adds 1000 to x, so the rectangle inside is drawn from 1000 to 1500. A group that
    // was framed wrongly would show up as a rectangle in the wrong place.
    b.group(Head::WithMatrix(0, 1, 0, 0, 1, 1000, 0), 0, 0, 500, 500, 1);
    b.rectangle(Head::Plain(kFilled, 6), 0, 0, 500, 500);
    b.form({});
    return b.end().bytes();
}

// What a listener hears of every record and of what is passed over.
struct Heard : vswpgconv::Level2Listener {
    std::vector<vswpgconv::Level2Record> records;
    std::vector<std::pair<PassReason, std::string>> passed;
    // Stores a copy, so the records can be examined after the reading has finished.
    void OnRecord(const vswpgconv::Level2Record &r) override { records.push_back(r); }
    void OnPassedOver(const vswpgconv::Level2Record &, PassReason why, const std::string &name) override {
        passed.emplace_back(why, name);
    }
};

// Flattens a shape's outline to its list of points, so that two readings can be compared with one
// check. The kinds of the segments are not kept.
std::vector<std::pair<double, double>> Points(const vswpgconv::Shape &s) {
    std::vector<std::pair<double, double>> out;
    for (const vswpgconv::Segment &g : s.outline.segments) {
        // A cubic carries three points, a close none, and a move or a line one; the other entries
        // of p are not to be read.
        const int n = g.kind == vswpgconv::SegmentKind::Cubic ? 3 : g.kind == vswpgconv::SegmentKind::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) out.emplace_back(g.p[i].x, g.p[i].y);
    }
    return out;
}

TEST(Level2Framing, NumbersInEveryForm) {
    struct Case {
        Bytes bytes;
        uint32_t value;
        uint8_t taken;
    };
    // A byte below FF is the number itself. FF announces a word, low byte first, whose value is
    // the number if its high bit is clear. If that bit is set, the other 15 bits are the upper
    // part and a second word is the lower: FF 02 80 00 00 gives 2 x 65536 = 0x20000. The bytes
    // taken include the FF, hence 1, 3 or 5.
    const Case cases[] = {
        {{0x00}, 0, 1},
        {{0xFE}, 254, 1},
        {{0xFF, 0x05, 0x00}, 5, 3},               // a word for a small value
        {{0xFF, 0xFF, 0x7F}, 32767, 3},
        {{0xFF, 0x00, 0x80, 0x34, 0x12}, 0x1234, 5},  // the long form of a small value
        {{0xFF, 0x02, 0x80, 0x00, 0x00}, 0x20000, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF, 5},
    };
    for (const Case &c : cases) {
        vswpghost::MemorySource source(c.bytes);
        vswpgconv::level2::ByteReader bytes(source);
        uint32_t value = 0;
        uint8_t taken = 0;
        ASSERT_TRUE(vswpgconv::level2::ReadFramingNumber(bytes, value, taken));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(taken, c.taken);
    }
    // Cut inside the word, or inside the second word.
    for (const Bytes &cut : {Bytes{0xFF}, Bytes{0xFF, 0x01}, Bytes{0xFF, 0x00, 0x80, 0x01}}) {
        vswpghost::MemorySource source(cut);
        vswpgconv::level2::ByteReader bytes(source);
        uint32_t value = 0;
        uint8_t taken = 0;
        // A number that is cut short is a failure, never a smaller value made from the bytes that
        // were there.
        EXPECT_FALSE(vswpgconv::level2::ReadFramingNumber(bytes, value, taken));
    }
}

TEST(Level2Framing, ABuiltNumberReadsBackInEveryForm) {
    // The form is a wish that the builder may have to widen: 255 cannot be a single byte, since FF
    // announces a word, and 32768 does not fit the 15 bits of a word. The values sit on both sides
    // of these limits.
    for (NumberForm form : {NumberForm::Shortest, NumberForm::Byte, NumberForm::Word, NumberForm::Long})
        for (uint32_t v : {0u, 1u, 254u, 255u, 32767u, 32768u, 170208u}) {
            Bytes b;
            PutFramingNumber(b, v, form);
            vswpghost::MemorySource source(b);
            vswpgconv::level2::ByteReader bytes(source);
            uint32_t value = 0;
            uint8_t taken = 0;
            ASSERT_TRUE(vswpgconv::level2::ReadFramingNumber(bytes, value, taken));
            EXPECT_EQ(value, v);
            // Every byte written must also be taken, or the next field of a record would be read
            // from the wrong place.
            EXPECT_EQ(taken, b.size());
        }
}

TEST(Level2Framing, AFinishedParentCountsAsOneRecordOfItsOwnParent) {
    // Keeps the stack of records that still wait for parts. Open adds one with its count, and
    // Complete reports one finished record and returns how many open ones it closed.
    vswpgconv::level2::LogicalRecords open;
    open.Open(2);                  // a group of two members
    EXPECT_EQ(open.Complete(), 0u);  // the first member
    open.Open(1);                  // the second: a compound path of one part
    EXPECT_EQ(open.depth(), 2u);
    // One call closes two levels. The part fills the compound path, which then counts as the
    // group's second member and fills the group as well.
    EXPECT_EQ(open.Complete(), 2u);  // its part closes it, and with it the group
    EXPECT_EQ(open.depth(), 0u);
    EXPECT_EQ(open.Complete(), 0u);  // a record at the top closes nothing
}

TEST(Level2Framing, EveryFormOfExtensionAndLengthReadsAlike) {
    const Read2 plain = ReadBytes(Sample());
    // The reading in the default form is the measure for the nine combinations below.
    ASSERT_EQ(plain.result.end, Level2End::Ended) << plain.result.error;
    ASSERT_EQ(plain.sink.shapes.size(), 3u);
    for (NumberForm extension : {NumberForm::Byte, NumberForm::Word, NumberForm::Long})
        for (NumberForm length : {NumberForm::Byte, NumberForm::Word, NumberForm::Long}) {
            // The extension and length fields change their size on their own, so a reader that
            // assumed a fixed header size would lose its place in the following record.
            const Read2 r = ReadBytes(Sample({kClientClass, extension, length}));
            ASSERT_EQ(r.result.end, Level2End::Ended) << r.result.error;
            // Wide number forms make the file longer, and a length counted wrongly could run past
            // its end without losing a shape.
            EXPECT_FALSE(r.result.truncated);
            ASSERT_EQ(r.sink.shapes.size(), plain.sink.shapes.size());
            for (size_t i = 0; i < r.sink.shapes.size(); ++i)
                EXPECT_EQ(Points(r.sink.shapes[i]), Points(plain.sink.shapes[i]));
        }
}

TEST(Level2Framing, BothPrefixesReadAlike) {
    FileHeader shortPrefix;
    shortPrefix.extendedPrefix = false;
    // Only the prefix in front of the records differs between the two files.
    const Read2 a = ReadBytes(Sample({}, shortPrefix)), b = ReadBytes(Sample());
    ASSERT_EQ(a.result.end, Level2End::Ended) << a.result.error;
    ASSERT_EQ(a.sink.shapes.size(), b.sink.shapes.size());
    for (size_t i = 0; i < a.sink.shapes.size(); ++i) EXPECT_EQ(Points(a.sink.shapes[i]), Points(b.sink.shapes[i]));
}

TEST(Level2Framing, UnknownRecordsArePassedOverWithTheirLogicalRecord) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    // Type 99 claims the next two records: a polyline and a nested logical record of one.
    b.record(99, Fields().u16(7), 2);
    b.polyline(Head::Plain(kFramed), {{0, 0}, {10, 10}});
    // This record is the second of the two that type 99 claims, and it claims one itself. Its
    // polyline therefore lies two levels deep and is passed over too.
    b.record(98, Fields(), 1);
    b.polyline(Head::Plain(kFramed), {{0, 0}, {20, 20}});
    // Both claims are used up by now, so this polyline is at the top level again and is drawn.
    b.polyline(Head::Plain(kFramed), {{0, 0}, {30, 30}});
    Heard heard;
    vswpgconv::Level2Options options;
    options.listener = &heard;
    const Read2 r = ReadBytes(b.end().bytes(), options);
    ASSERT_EQ(r.result.end, Level2End::Ended) << r.result.error;
    // Had a claimed polyline been drawn, there would be more shapes; had the skipping run on too
    // long, there would be none.
    ASSERT_EQ(r.sink.shapes.size(), 1u);
    EXPECT_EQ(Points(r.sink.shapes[0]).back(), std::make_pair(30.0, 30.0));
    ASSERT_EQ(heard.passed.size(), 4u);
    EXPECT_EQ(heard.passed[0], std::make_pair(PassReason::UnknownType, std::string("type 99")));
    // What lies inside a passed-over record is reported with that reason whatever its own type is,
    // even for polylines, which are otherwise drawn.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(heard.passed[i].first, PassReason::InPassedOver);
    // Depths as the framing saw them: start, 99, its two records, the nested one's, then the top.
    std::vector<uint32_t> depths;
    for (const auto &rec : heard.records) depths.push_back(rec.depth);
    // The listener hears of passed-over records as well, seven in all. The last two zeros are the
    // polyline at the top and the end record.
    EXPECT_EQ(depths, (std::vector<uint32_t>{0, 0, 1, 1, 2, 0, 0}));
}

TEST(Level2Framing, EmbeddedDataIsNamedByItsSignature) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    // None of these three type numbers is known to the reader. What tells them apart is how their
    // data begins.
    b.record(77, Fields().text("%!PS-Adobe-3.0 EPSF-3.0\n"));
    b.record(78, Fields().raw({0xC5, 0xD0, 0xD3, 0xC6, 0, 0}));
    // Two bytes match no signature, so this one falls back to its type number.
    b.record(79, Fields().raw({1, 2}));
    Heard heard;
    vswpgconv::Level2Options options;
    options.listener = &heard;
    ASSERT_EQ(ReadBytes(b.end().bytes(), options).result.end, Level2End::Ended);
    ASSERT_EQ(heard.passed.size(), 3u);
    EXPECT_EQ(heard.passed[0], std::make_pair(PassReason::EmbeddedData, std::string("EPS")));
    EXPECT_EQ(heard.passed[1], std::make_pair(PassReason::EmbeddedData, std::string("EPS with a preview")));
    EXPECT_EQ(heard.passed[2], std::make_pair(PassReason::UnknownType, std::string("type 79")));
}

TEST(Level2Framing, PageClassRecordsNeitherDrawNorChangeTheState) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000);  // its page brush is white
    // Sets the class of the records that follow until the next call, here both the brush and the
    // polyline.
    b.form({kPageClass});
    b.brushColour({0, 200, 0});
    // An ordinary record like this would fill a triangle; its class alone keeps it from being
    // drawn.
    b.polyline(Head::Plain(kFilled | kClosed), {{0, 0}, {100, 0}, {100, 100}});
    b.form({kShadowClass});  // a shadow is drawn like any object
    b.polyline(Head::Plain(kFilled | kClosed), {{0, 0}, {200, 0}, {200, 200}});
    b.form({});
    const Read2 r = ReadBytes(b.end().bytes());
    ASSERT_EQ(r.sink.shapes.size(), 1u);
    // Black rules out two leaks at once: the green brush of the page class and the white page
    // brush that start wrote.
    EXPECT_EQ(r.sink.shapes[0].fill.color, (vswpgconv::Rgb{0, 0, 0}));  // the default brush, not the page's
    // The point at x = 200 shows that the shape is the shadow, not the page's triangle with its
    // 100.
    EXPECT_EQ(Points(r.sink.shapes[0])[1], std::make_pair(200.0, 0.0));
}

TEST(Level2Framing, ARecordCountedIntoABitmapThatHasNoRoomForItIsStillRead) {
    // A writer counts two records into its bitmap but writes only the pixels: the pen colour after
    // them is framed as the bitmap's second record and must still take effect.
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    // Counts two parts, one more than the bitmap has.
    b.bitmap(Head::Plain(0), 0, 0, 100, 100, 2);
    b.bitmapData(1, 1, 4, 0, {0});
    b.penColour({0, 0, 255});
    b.polyline(Head::Plain(kFramed), {{0, 0}, {500, 500}});
    const Read2 r = ReadBytes(b.end().bytes());
    ASSERT_EQ(r.result.end, Level2End::Ended);
    ASSERT_EQ(r.sink.bitmaps.size(), 1u);
    ASSERT_EQ(r.sink.shapes.size(), 1u);
    // Blue proves that the pen record took effect, although by the framing it was a part of the
    // bitmap.
    EXPECT_EQ(r.sink.shapes[0].stroke.color, (vswpgconv::Rgb{0, 0, 255}));
    // The bitmap is delivered ahead of the shape, so the surplus part does not hold it back until
    // after the next object.
    EXPECT_EQ(r.sink.calls, (std::vector<std::string>{"begin", "bitmap", "shape", "end"}));
}

TEST(Level2Framing, RefusesWhatItDoesNotReadInPlainWords) {
    // Builds a file from whatever the given function adds, with an end record behind it. It adds
    // no start record of its own, so a case can leave that out or write a bad one.
    auto withStart = [](auto change) {
        Wpg2Builder b;
        change(b);
        return b.end().bytes();
    };
    FileHeader level1;
    level1.majorVersion = 1;
    FileHeader level3;
    level3.majorVersion = 3;
    FileHeader encrypted;
    encrypted.encryptionKey = 0x1234;
    FileHeader farOffset;
    // Far past the end of these small files, so there is no first record to go to.
    farOffset.dataOffset = 5000;
    // Three frames: a usable one of 100 x 100, an empty one, and one that is 60000 units wide. At
    // 1 unit per inch, as its case sets, the last would be 60000 inches across.
    const double vp[4] = {0, 0, 100, 100}, none[4] = {0, 0, 0, 0}, huge[4] = {-30000, 0, 30000, 10};
    struct Case {
        Bytes bytes;
        const char *words;
    };
    // Each case breaks one thing and leaves the rest in order, so that the words can only come
    // from the check it is meant for. The search is for a part of the message, and the wording
    // around it may change.
    const Case cases[] = {
        {{'G', 'I', 'F', '8', '9', 'a'}, "not a WPG picture"},
        {{0xFF, 'W', 'P', 'C', 16, 0}, "header is cut short"},
        {Wpg2Builder(0, level1).start(0, 0, 10, 10).end().bytes(), "level-1 picture"},
        {Wpg2Builder(0, level3).start(0, 0, 10, 10).end().bytes(), "major version 3"},
        {Wpg2Builder(0, encrypted).start(0, 0, 10, 10).end().bytes(), "encrypted (key 0x1234)"},
        {Wpg2Builder(0, farOffset).start(0, 0, 10, 10).end().bytes(), "beyond the end of the file"},
        {Wpg2Builder().bytes(), "beyond the end of the file"},
        {withStart([](Wpg2Builder &b) { b.penSize(1); }), "first record is Pen_Size, not the start record"},
        {withStart([&](Wpg2Builder &b) { b.startWith(0, 1200, vp, vp, false); }), "0 units per inch"},
        {withStart([&](Wpg2Builder &b) { b.startWith(1200, 1200, none, none, false); }), "frame is empty"},
        {withStart([](Wpg2Builder &b) { b.record(1, Fields().u16(1200).u16(1200).u8(2)); }), "precision 2"},
        {withStart([](Wpg2Builder &b) { b.record(1, Fields().u16(1200).u16(1200).u8(0).u16(5)); }),
         "too short for its fields"},
        {withStart([&](Wpg2Builder &b) { b.startWith(1, 1, huge, huge, false); }), "larger than the converter draws"},
    };
    for (const Case &c : cases) {
        const Read2 r = ReadBytes(c.bytes);
        EXPECT_EQ(r.result.end, Level2End::Refused) << c.words;
        EXPECT_EQ(r.result.status, vswpgconv::Status::Refused);
        EXPECT_NE(r.result.error.find(c.words), std::string::npos) << r.result.error;
        // A message with a newline would break the one-line refusals that the command line tool
        // prints.
        EXPECT_EQ(r.result.error.find('\n'), std::string::npos);
        // All these refusals come before the sink is told to begin, so a writer has not started
        // any output that would have to be undone.
        EXPECT_FALSE(r.sink.begun);
    }
}

TEST(Level2Framing, TellsLevel2ByItsHeader) {
    const Bytes two = Wpg2Builder().bytes();
    EXPECT_TRUE(vswpgconv::IsLevel2(two.data(), two.size()));
    FileHeader one;
    one.majorVersion = 1;
    const Bytes level1 = Wpg2Builder(0, one).bytes();
    EXPECT_FALSE(vswpgconv::IsLevel2(level1.data(), level1.size()));
    // The level is in byte 10, the eleventh, so ten bytes are not enough to tell and the answer is
    // no.
    EXPECT_FALSE(vswpgconv::IsLevel2(two.data(), 10));
    // Has a 2 in byte 10 as a level-2 file does, but another signature; the level counts only in a
    // WPG header.
    const Bytes other = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 2, 0};
    EXPECT_FALSE(vswpgconv::IsLevel2(other.data(), other.size()));
}

// ---- the shared level-2 pictures ----

const fs::path kGolden2 = fs::path(VSWPG_SHARED_DIR) / "golden2";

std::vector<fs::path> GoldenPictures() {
    const std::vector<std::string> files = wpgtest::Golden2Pictures();
    return std::vector<fs::path>(files.begin(), files.end());
}

Bytes Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records of a record list: "    1a   Name(12) c4 e0 l23 ...", two spaces of indent a level.
struct Listed {
    uint64_t offset;
    uint32_t depth, type, recordClass, extension, length;
    // Compares all the fields, so that two whole lists can be checked with one EXPECT_EQ.
    friend bool operator==(const Listed &, const Listed &) = default;
};

// Reads the records that a picture is expected to have from the text file beside it.
std::vector<Listed> RecordList(const fs::path &path) {
    std::ifstream in(path);
    // One space after the offset separates, and the rest is indent. In "1a   Name(12) c4 e0 l23"
    // three spaces follow the offset: two are indent, so the depth is 2 / 2 = 1. The other fields
    // are offset 0x1a = 26, type 12, class 4, extension 0 and length 23. The name is matched but
    // not kept.
    const std::regex line(R"(^ *([0-9a-f]+) ( *)[A-Za-z_0-9]+\((\d+)\) +c(\d+) e(\d+) l(\d+))");
    std::vector<Listed> out;
    for (std::string s; std::getline(in, s);) {
        std::smatch m;
        // Lines in another form are skipped, so a list may hold notes. A mistyped record line is
        // skipped too and shows up as a difference between the lists.
        if (!std::regex_search(s, m, line)) continue;
        out.push_back({std::stoull(m[1].str(), nullptr, 16), static_cast<uint32_t>(m[2].length() / 2),
                       static_cast<uint32_t>(std::stoul(m[3])), static_cast<uint32_t>(std::stoul(m[4])),
                       static_cast<uint32_t>(std::stoul(m[5])), static_cast<uint32_t>(std::stoul(m[6]))});
    }
    return out;
}

// Heard with the bitmaps as well, for the test that checks that each was decoded in full.
struct Everything : Heard {
    std::vector<vswpgconv::Level2Bitmap> bitmaps;
    void OnBitmap(const vswpgconv::Level2Bitmap &b) override { bitmaps.push_back(b); }
};

TEST(Level2Golden, EveryPictureReadsToItsEndFramedAsItsRecordListSays) {
    const std::vector<fs::path> files = GoldenPictures();
    if (files.empty()) GTEST_SKIP() << "no level-2 pictures in " << kGolden2;
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        // New for each picture, as the listener only adds to its lists and would otherwise mix the
        // files.
        Everything heard;
        vswpgconv::Level2Options options;
        options.listener = &heard;
        const Read2 r = ReadBytes(Slurp(file), options);
        ASSERT_EQ(r.result.end, Level2End::Ended) << r.result.error;
        EXPECT_FALSE(r.result.truncated) << r.result.warning;
        EXPECT_TRUE(r.sink.ended);
        // Page settings are the only records that may be passed over here. An unknown type or a
        // part outside its object in one of these pictures is a failure.
        for (const auto &[why, name] : heard.passed) EXPECT_EQ(why, PassReason::PageSetting) << name;
        std::vector<Listed> seen;
        for (const auto &rec : heard.records)
            seen.push_back({rec.offset, rec.depth, rec.type, rec.recordClass, rec.extension, rec.length});
        // A copy, because replace_extension changes the path it is called on.
        fs::path list = file;
        EXPECT_EQ(seen, RecordList(list.replace_extension(".txt")));
        for (const vswpgconv::Level2Bitmap &b : heard.bitmaps) {
            EXPECT_TRUE(b.drawn);
            // All rows must have arrived; a bitmap with fewer could still be marked as drawn.
            EXPECT_EQ(b.rows, b.height);
        }
    }
}

// The pictures' extents are the bounds of their drawing widened by half a pen: every point drawn
// lies in the frame, and the drawing reaches near each of its edges (text is not measured, so
// pictures with text are left out of the second check).
TEST(Level2Golden, EveryDrawingFillsItsFrame) {
    const std::vector<fs::path> files = GoldenPictures();
    if (files.empty()) GTEST_SKIP() << "no level-2 pictures in " << kGolden2;
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        const Read2 r = ReadBytes(Slurp(file));
        // The right and top edges serve as width and height, which takes the frame's left and
        // bottom to be 0.
        const double w = r.sink.header().right, h = r.sink.header().top;
        // The bounds start inside out, the lower ones at the far edges and the upper ones at 0, so
        // the first point sets them. A picture that draws nothing keeps them so, and its full
        // width counts as slack below.
        double l = w, b = h, rr = 0, t = 0;
        auto add = [&](double x, double y) {
            // One unit beyond the frame is allowed on every side.
            EXPECT_TRUE(x >= -1 && x <= w + 1 && y >= -1 && y <= h + 1) << x << ", " << y;
            l = std::min(l, x), rr = std::max(rr, x), b = std::min(b, y), t = std::max(t, y);
        };
        for (const vswpgconv::Shape &s : r.sink.shapes)
            for (const vswpgconv::Segment &g : s.outline.segments) {
                if (g.kind == vswpgconv::SegmentKind::Move || g.kind == vswpgconv::SegmentKind::Line) add(g.p[0].x, g.p[0].y);
                // Only the end of a curve is taken: its two control points may lie outside the
                // frame while the curve itself stays inside.
                if (g.kind == vswpgconv::SegmentKind::Cubic) add(g.p[2].x, g.p[2].y);
            }
        for (const vswpgconv::PlacedBitmap &p : r.sink.bitmaps) {
            // Two opposite corners are enough, as the sides are the bounds of the bitmap even when
            // it is turned.
            add(p.left, p.bottom);
            add(p.right, p.top);
        }
        // Leaves only after the points were added, so pictures with text still have each point
        // checked against the frame.
        if (!r.sink.texts.empty()) continue;
        // The gaps at the left, bottom, right and top in turn. For example, a drawing from x = 12
        // to 988 in a frame 1000 wide leaves 12 on either side.
        for (double slack : {l, b, w - rr, h - t}) EXPECT_LT(slack, 250);
    }
}

}  // namespace
