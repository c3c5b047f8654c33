// Hostile files: pictures cut short at every byte, fields at their extremes, lengths that lie,
// offsets and seeks past 4 GiB. Each one must end, with every write inside its buffer (the
// sanitizer build proves that part), and must make exactly the same calls when read a second time.
// A host that counts the calls and hashes their arguments and payloads (fuzz/counting_host.h)
// stands in for the trace, which would be too large to print for many of these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "fuzz/counting_host.h"
#include "fuzz/seed_pictures.h"
#include "reader/palette.h"
#include "wpg_builder.h"

namespace {

namespace fs = std::filesystem;
using vswpgfuzz::Mode;
using vswpgfuzz::Outcome;
using vswpgfuzz::Settings;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::Concat;
using wpgtest::LengthForm;
using wpgtest::RleFill;
using wpgtest::RleLiteral;
using wpgtest::RleRepeat;
using wpgtest::RleRun;
using wpgtest::WpgBuilder;

constexpr Mode kModes[] = {Mode::Default, Mode::Stop, Mode::Resume, Mode::Rewind};

// Budgets far above what any picture here needs (the tallest has 65535 lines, the widest 786,420
// bytes), so that a picture that spends one has not ended by itself, unless its bitmap header
// announces more: a cut header may well ask for 65535 lines of 262,140 bytes.
constexpr uint64_t kScanLineBudget = 2u << 20;

Settings Generous(Mode mode, int32_t fileType) {
    Settings s;
    s.mode = mode;
    s.fileType = fileType;
    s.limits.units = 2000000000;
    s.limits.readCalls = 200000;
    s.limits.scanLineBytes = kScanLineBudget;
    s.limits.payloadBytes = 64u << 20;
    return s;
}

Outcome Read(const Bytes &file, const Settings &settings) {
    vswpg::ResetPalette();
    const Outcome out = vswpgfuzz::Drive(vswpgfuzz::LinkedRtns(), file, settings);
    vswpg::ResetPalette();
    return out;
}

// The picture came to an end of its own: refused, given up, or read to its end; or it is a bitmap
// whose header announces more lines than the host wanted to take.
bool EndedByItself(const Outcome &o) {
    if (o.hostError) return false;
    if (o.budgetSpent)
        return o.sectionKind == SO_SECTION_BITMAP &&
               uint64_t{o.height} * (o.lineBytes + 1) >= kScanLineBudget;
    return o.openResult < 0 || o.sectionResult < 0 || o.gaveUp || o.ended;
}

// Reads the file twice and demands the same calls both times; returns the first outcome.
Outcome ReadTwice(const Bytes &file, const Settings &settings) {
    const Outcome first = Read(file, settings);
    const Outcome second = Read(file, settings);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.outputCalls, second.outputCalls);
    EXPECT_EQ(first.readCalls, second.readCalls);
    return first;
}

// Limits every reader must keep, whatever the file: no payload larger than its buffer in the
// Proc, no more lines than the height asks for.
void ExpectBoundedPayloads(const Outcome &o) {
    EXPECT_LE(o.largestTextCount, static_cast<uint32_t>(VW_TEXT_CHARS));
    if (o.sectionKind == SO_SECTION_VECTOR) {
        EXPECT_LE(o.largestPayload, static_cast<int32_t>(8 + VW_TEXT_CHARS));
    }
}

using Check = std::function<void(const Outcome &, Mode)>;

struct Case {
    Case(std::string n, Bytes f, Check c = nullptr, int32_t type = VW_TYPE_WPG)
        : name(std::move(n)), file(std::move(f)), check(std::move(c)), fileType(type) {}
    std::string name;
    Bytes file;
    Check check;  // may be empty
    int32_t fileType;
    std::vector<Mode> modes{std::begin(kModes), std::end(kModes)};
};

void RunCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        for (Mode mode : c.modes) {
            SCOPED_TRACE(c.name + " (" + vswpgfuzz::ModeName(mode) + ")");
            const Outcome o = ReadTwice(c.file, Generous(mode, c.fileType));
            EXPECT_TRUE(EndedByItself(o));
            ExpectBoundedPayloads(o);
            // A rewinding host reads parts of the picture twice: its counts are its own.
            if (c.check && mode != Mode::Rewind) c.check(o, mode);
        }
    }
}

// ---- building blocks ----

Body Points(int16_t count, int present) {
    Body b;
    b.i16(count);
    for (int i = 0; i < present; ++i) b.i16(static_cast<int16_t>(i)).i16(static_cast<int16_t>(-i));
    return b;
}

// A vector picture: start record, the records given, then a line and an end record.
Bytes Vector(const std::function<void(WpgBuilder &)> &records) {
    WpgBuilder w;
    w.start(1000, 1000);
    records(w);
    w.line(1, 2, 3, 4).end();
    return w.bytes();
}

Bytes BitmapFile(uint16_t width, uint16_t height, uint16_t depth, const Bytes &encoded,
                 bool type20 = false) {
    WpgBuilder w;
    w.start(100, 100);
    w.bitmap(width, height, depth, encoded, type20);
    return w.bytes();
}

uint64_t BytesPerLine(uint16_t width, uint16_t depth) {
    const uint32_t bits = depth == 2 ? 4 : depth;
    return (uint64_t{width} * bits + 7) / 8;
}

// Every point batch of a poly of `count` points (none for a count of 0 or below).
uint32_t Batches(int32_t count) { return count <= 0 ? 0 : static_cast<uint32_t>((count + 127) / 128); }

// ---- truncation ----

Bytes ReadFile(const fs::path &path) { return wpgtest::SlurpBytes(path.string()); }

std::vector<fs::path> FilesIn(const fs::path &dir, const std::string &extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == extension) out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

int32_t TypeOf(const Bytes &b) {
    return b.size() >= 4 && b[0] == 0xFF && b[1] == 'W' && b[2] == 'P' && b[3] == 'C'
               ? VW_TYPE_WPG
               : VW_TYPE_WPG_DATA;
}

// Reads every prefix of the file whose length `take` accepts, in the given modes.
void TruncateEverywhere(const std::string &name, const Bytes &file,
                        std::initializer_list<Mode> modes,
                        const std::function<bool(size_t)> &take = nullptr) {
    const int32_t type = TypeOf(file);
    for (size_t n = 0; n <= file.size(); ++n) {
        if (take && !take(n)) continue;
        const Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
        for (Mode mode : modes) {
            SCOPED_TRACE(name + " cut at " + std::to_string(n) + " (" + vswpgfuzz::ModeName(mode) + ")");
            const Outcome o = ReadTwice(cut, Generous(mode, type));
            EXPECT_TRUE(EndedByItself(o));
            ExpectBoundedPayloads(o);
            if (::testing::Test::HasFailure()) return;  // one broken prefix says enough
        }
    }
}

TEST(HostileFiles, BuiltPicturesCutAtEveryByte) {
    for (const vswpgfuzz::Seed &seed : vswpgfuzz::BuiltSeeds())
        TruncateEverywhere(seed.name, seed.bytes, {Mode::Default, Mode::Stop, Mode::Resume});
}

TEST(HostileFiles, SamplesCutAtEveryByte) {
    const auto samples = FilesIn(fs::path(VSWPG_SOURCE_DIR) / "samples", ".wpg");
    if (samples.empty()) GTEST_SKIP() << "no samples/*.wpg";
    for (const fs::path &path : samples)
        TruncateEverywhere(path.filename().string(), ReadFile(path), {Mode::Default, Mode::Resume});
}

// The golden pictures are many and some are large: each is cut at every byte of its first 64 and
// then at 64 places spread over the rest; in shares that run at the same time.
class GoldenCutShort : public ::testing::TestWithParam<int> {};

TEST_P(GoldenCutShort, GoldenPicturesCutShort) {
    const std::vector<std::string> golden = wpgtest::GoldenPictures(GetParam());
    if (golden.empty()) GTEST_SKIP() << "no golden pictures in " << VSWPG_SHARED_DIR;
    for (const fs::path path : golden) {
        const Bytes file = ReadFile(path);
        const size_t stride = std::max<size_t>(1, file.size() / 64);
        TruncateEverywhere(path.filename().string(), file, {Mode::Default},
                           [&](size_t n) { return n < 64 || n % stride == 0 || n == file.size(); });
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, GoldenCutShort, ::testing::Range(0, wpgtest::kGoldenShares));

// ---- lengths ----

// Every length form at its largest value, on records of every family: what follows the short body
// is read as the rest of the record, or skipped, and the reader ends at the end of the data.
TEST(HostileFiles, LengthFormsAtTheirLargest) {
    struct Form {
        const char *name;
        uint32_t length;
        LengthForm form;
    };
    const Form forms[] = {{"byte 254", 254, LengthForm::Byte},
                          {"word 0x7fff", 0x7FFF, LengthForm::Word},
                          {"long 0x7fffffff", 0x7FFFFFFF, LengthForm::Long}};
    const struct {
        uint32_t type;
        Body body;
    } records[] = {
        {3, Body().fill(4, 0)},                          // no handler: skipped
        {1, Body().u8(7).u8(3)},                         // fill attributes
        {2, Body().u8(2).u8(4).u16(10)},                 // line attributes
        {5, Body().i16(1).i16(2).i16(3).i16(4)},         // line
        {6, Points(3, 3)},                               // polyline
        {9, Body().i16(5).i16(5).i16(2).i16(2).i16(30).i16(0).i16(90).u16(1)},
        {12, Body().i16(3).i16(0).i16(0).text("abc")},   // text
        {13, Body().fill(22, 1)},                        // text attributes
        {14, Body().u16(0).u16(2).fill(6, 9)},           // colour map
        {15, Body().u8(1).u8(0).i16(10).i16(10)},        // start record
        {16, Body()},                                    // end record
        {21, Body().fill(12, 0)},                        // passed over by 12 bytes
        {24, Body().u32(0).fill(17, 0).text("xyz")},     // word-processor text
        {36, Body().u16(0xFFFF).fill(40, 2)},            // extended attributes, every field
        {47, Body().u8(31).u8(6).raw(Points(1, 1).bytes())},
        {11, Body().u16(8).u16(2).u16(8).u16(0).u16(0).raw(RleRun(8, 1))},
        {20, Body().fill(10, 0).u16(8).u16(2).u16(8).u16(0).u16(0).raw(RleRun(8, 1))},
    };
    std::vector<Case> cases;
    for (const Form &f : forms) {
        for (const auto &r : records) {
            const std::string name = "type " + std::to_string(r.type) + ", " + f.name;
            cases.push_back({name, Vector([&](WpgBuilder &w) {
                                 w.recordWithLength(r.type, f.length, r.body, f.form);
                             })});
            // The same record first in a headerless stream, where the section scan meets it.
            WpgBuilder data(false);
            data.recordWithLength(r.type, f.length, r.body, f.form).line(1, 1, 2, 2);
            cases.push_back({name + ", data only", data.bytes(), nullptr, VW_TYPE_WPG_DATA});
        }
    }
    RunCases(cases);
}

// Record 21 moves 12 bytes whatever its length says; a short one reads on into the next record.
TEST(HostileFiles, PassOverRecordsShorterThanTheirStep) {
    RunCases({
        {"record 21 of length 5", Vector([](WpgBuilder &w) { w.record(21, Body().fill(5, 5)); })},
        {"record 22 of length 1 at the end", WpgBuilder().start(9, 9).line(0, 0, 1, 1)
                                                 .record(22, Body().u8(0)).bytes()},
    });
}

// ---- bitmaps ----

// Widths of 65535 at every depth: lines of up to 262140 bytes, decoded from a few opcodes and
// then from the 0xFF bytes past the end of the data, each line delivered whole.
TEST(HostileFiles, WidestLines) {
    std::vector<Case> cases;
    for (uint16_t depth : {1, 2, 4, 8, 24, 32}) {
        const uint64_t bpl = BytesPerLine(65535, depth);
        // A run, a fill and a literal that do not complete the first line.
        const Bytes encoded = Concat({RleRun(127, 0x5A), RleFill(255), RleLiteral({1, 2, 3})});
        for (bool type20 : {false, true}) {
            cases.push_back({"width 65535, depth " + std::to_string(depth) + (type20 ? ", type 20" : ""),
                             BitmapFile(65535, 3, depth, encoded, type20),
                             [bpl](const Outcome &o, Mode) {
                                 EXPECT_EQ(o.sectionKind, SO_SECTION_BITMAP);
                                 EXPECT_EQ(o.scanLines, 3u);
                                 EXPECT_EQ(o.scanLineBytes, 3 * bpl);
                             }});
        }
    }
    // A depth whose lines no buffer of the filter holds is not announced.
    cases.push_back({"width 65535, depth 64", BitmapFile(65535, 3, 64, RleRun(1, 1)),
                     [](const Outcome &o, Mode) { EXPECT_EQ(o.scanLines, 0u); }});
    RunCases(cases);
}

// Lines near the 8192-byte line buffer, ended by opcodes that write far past the line's end: a run
// of 127 and a fill of 255 (510 bytes in 2-bit mode) starting at its last column.
TEST(HostileFiles, OpcodesPastTheEndOfLongLines) {
    std::vector<Case> cases;
    for (uint16_t depth : {2, 8}) {
        for (uint32_t bpl : {8191u, 8192u, 8193u, 16383u}) {
            const uint16_t width = static_cast<uint16_t>(depth == 2 ? bpl * 2 - 1 : bpl);
            const uint64_t got = BytesPerLine(width, depth);
            Bytes encoded;
            // Fill the line up to its last column with literals, then overshoot.
            uint64_t column = 0;
            const uint64_t perByte = depth == 2 ? 2 : 1;
            while (column + 127 * perByte < got) {
                encoded.push_back(127);
                encoded.insert(encoded.end(), 127, 0x11);
                column += 127 * perByte;
            }
            while (column + perByte < got) {
                encoded.insert(encoded.end(), {1, 0x22});
                column += perByte;
            }
            const Bytes line1 = Concat({encoded, RleFill(255)});
            const Bytes line2 = Concat({encoded, RleRun(127, 0x33)});
            cases.push_back({"depth " + std::to_string(depth) + ", " + std::to_string(got) + " bytes a line",
                             BitmapFile(width, 3, depth, Concat({line1, line2, RleRepeat(1)})),
                             [got](const Outcome &o, Mode) {
                                 EXPECT_EQ(o.scanLines, 3u);
                                 EXPECT_EQ(o.scanLineBytes, 3 * got);
                             }});
        }
    }
    RunCases(cases);
}

// Heights of 65535 reached by repeat counts of 255, copies that run past the height, repeats before
// any line, and lines of no bytes at all. A resumed read makes a fresh Proc for every line, so the
// resume mode reads the shorter ones, where every copy after a swap is rebuilt.
TEST(HostileFiles, TallestPictures) {
    std::vector<Case> cases;
    Bytes repeats;
    for (int i = 0; i < 258; ++i) repeats = Concat({repeats, RleRepeat(255)});
    auto add = [&cases](const std::string &name, Bytes file, Check check, bool tall) {
        cases.emplace_back(name, std::move(file), std::move(check));
        if (tall) cases.back().modes = {Mode::Default, Mode::Stop, Mode::Rewind};
    };
    for (uint16_t height : {65535, 1000}) {
        const bool tall = height == 65535;
        const std::string h = "height " + std::to_string(height);
        const auto lines = [height](const Outcome &o, Mode) { EXPECT_EQ(o.scanLines, height); };
        for (uint16_t depth : {1, 2}) {
            add(h + " of repeats, depth " + std::to_string(depth),
                BitmapFile(8, height, depth, Concat({RleLiteral({0xA5, 0x5A, 0xA5, 0x5A}), repeats})), lines, tall);
        }
        add(h + ", repeats before any line", BitmapFile(16, height, 1, repeats), lines, tall);
        add(h + ", nothing encoded", BitmapFile(1, height, 8, Bytes{}), lines, tall);
        add(h + ", depth 0: lines of no bytes", BitmapFile(65535, height, 0, Bytes{}),
            [height](const Outcome &o, Mode) { EXPECT_LE(o.scanLines, height); }, tall);
    }
    add("height 0", BitmapFile(8, 0, 8, RleRun(8, 1)),
        [](const Outcome &o, Mode) { EXPECT_EQ(o.scanLines, 1u); }, false);
    RunCases(cases);
}

// ---- vector records ----

TEST(HostileFiles, PointCounts) {
    std::vector<Case> cases;
    const struct {
        int16_t count;
        int present;
    } counts[] = {{32767, 40}, {32767, 0}, {-1, 4}, {-32768, 4}, {128, 128}, {0, 0}};
    for (uint32_t type : {6u, 8u, 19u, 47u}) {
        for (const auto &c : counts) {
            Body body;
            if (type == 19) body.u32(0);
            if (type == 47) body.u8(31).u8(2 + 4 * c.present);
            body.raw(Points(c.count, c.present).bytes());
            const std::string name = "type " + std::to_string(type) + ", count " + std::to_string(c.count) +
                                     ", " + std::to_string(c.present) + " points present";
            const int32_t count = c.count;
            cases.push_back({name, Vector([&](WpgBuilder &w) { w.record(type, body); }),
                             [count](const Outcome &o, Mode) {
                                 EXPECT_EQ(o.Objects(VOBJ_POLY_BEGIN), 1u);
                                 EXPECT_EQ(o.Objects(VOBJ_POINTS), Batches(count));
                                 EXPECT_LE(o.largestPayload, 4 * VW_POINT_BATCH);
                             }});
        }
    }
    RunCases(cases);
}

TEST(HostileFiles, TextCounts) {
    std::vector<Case> cases;
    const struct {
        int16_t count;
        size_t present;
    } counts[] = {{506, 506}, {507, 507}, {600, 600}, {600, 10}, {32767, 100}, {-1, 3}, {-32768, 3}};
    for (const auto &c : counts) {
        const std::string chars(c.present, 'q');
        const std::string name = std::to_string(c.count) + " characters, " + std::to_string(c.present) + " present";
        // Record 12, with its length telling the truth about what is there.
        cases.push_back({"record 12, " + name,
                         Vector([&](WpgBuilder &w) { w.record(12, Body().i16(c.count).i16(5).i16(6).text(chars)); })});
        // Record 12 whose length says 6: the characters run on beyond the record.
        cases.push_back({"record 12 beyond its record, " + name,
                         Vector([&](WpgBuilder &w) {
                             w.recordWithLength(12, 6, Body().i16(c.count).i16(5).i16(6).text(chars));
                         })});
        // Record 24 with a stream of that length.
        Body wp;
        wp.u32(0).i16(0).i16(c.count).i16(1).u16(0).u16(0).i16(2).i16(10).i16(10).u8(0).text(chars);
        cases.push_back({"record 24, " + name, Vector([&](WpgBuilder &w) { w.record(24, wp); })});
        cases.push_back({"record 24 beyond its record, " + name,
                         Vector([&](WpgBuilder &w) { w.recordWithLength(24, 30, wp); })});
    }
    // A count beyond the area, with the whole text present: the line after it is read in place.
    cases.push_back({"record 12 of 600 characters, then a line",
                     WpgBuilder().start(9, 9).record(12, Body().i16(600).i16(0).i16(0).text(std::string(600, 'z')))
                         .line(7, 7, 8, 8).bytes(),
                     [](const Outcome &o, Mode) {
                         EXPECT_EQ(o.Objects(VOBJ_TEXT), 1u);
                         EXPECT_EQ(o.Objects(VOBJ_LINE), 1u);
                     }});
    RunCases(cases);
}

// Record 24 streams whose functions reach past the record, or past the end of the data.
TEST(HostileFiles, WordProcessorFunctionsPastTheRecord) {
    auto wpHeader = [](int16_t streamLength) {
        Body b;
        b.u32(0).i16(0).i16(streamLength).i16(1).u16(0).u16(0).i16(2).i16(10).i16(10).u8(0);
        return b;
    };
    const struct {
        const char *name;
        Bytes stream;
    } streams[] = {
        {"variable-length function of length 65535", {0xD4, 0x01, 0xFF, 0xFF, 0x00}},
        {"colour change of length 65535", {0xD0, 0x02, 0xFF, 0xFF, 0x00, 0x07}},
        {"colour change of length 0", {0xD0, 0x02, 0x00, 0x00, 0x41, 0x42}},
        {"function without its closing byte", {0xC8, 0x01, 0x02, 0x03}},
        {"fixed-length function at the end", {0x0A, 0xC2, 0x01}},
        {"single-byte functions only", {0x0A, 0x0B, 0x80, 0xBF}},
        {"nothing", {}},
    };
    std::vector<Case> cases;
    for (const auto &s : streams) {
        for (int16_t declared : {static_cast<int16_t>(s.stream.size()), int16_t{32767}, int16_t{-5}}) {
            const Body body = wpHeader(declared).raw(s.stream);
            const std::string name = std::string(s.name) + ", stream length " + std::to_string(declared);
            cases.push_back({name, Vector([&](WpgBuilder &w) { w.record(24, body); }),
                             [](const Outcome &o, Mode) { EXPECT_EQ(o.Objects(VOBJ_LINE), 1u); }});
            // The record's length says far more than the file holds.
            cases.push_back({name + ", record length 0x7fffffff",
                             WpgBuilder().start(9, 9).line(0, 0, 1, 1)
                                 .recordWithLength(24, 0x7FFFFFFF, body, LengthForm::Long).bytes()});
            // Shorter than its own header: the handler reads on and comes back to the record's end.
            cases.push_back({name + ", record length 3",
                             Vector([&](WpgBuilder &w) { w.recordWithLength(24, 3, body); })});
        }
    }
    RunCases(cases);
}

// Record 47 with its point list, but no record 49 to end the records it passes over.
TEST(HostileFiles, PointListWithoutRecord49) {
    const Body list = Body().u8(31).u8(10).raw(Points(2, 2).bytes());
    RunCases({
        {"records after it, then the end of the data",
         WpgBuilder().start(9, 9).record(47, list).line(1, 1, 2, 2).end().line(3, 3, 4, 4).bytes(),
         [](const Outcome &o, Mode) {
             EXPECT_EQ(o.Objects(VOBJ_POLY_BEGIN), 1u);
             EXPECT_EQ(o.Objects(VOBJ_LINE), 0u);
         }},
        {"last in the file", WpgBuilder().start(9, 9).line(1, 1, 2, 2).record(47, list).bytes()},
        {"a sub-record length of 0x7fffffff",
         WpgBuilder().start(9, 9).record(47, Body().u8(31).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
                                                 .raw(Points(1, 1).bytes())).line(1, 1, 2, 2).bytes()},
        {"records of huge lengths after it",
         WpgBuilder().start(9, 9).record(47, list).recordWithLength(3, 0x7FFFFFFF, Body(), LengthForm::Long)
             .recordWithLength(3, 0x7FFFFFFF, Body(), LengthForm::Long).bytes()},
        {"a record 49 inside a body it skips",
         WpgBuilder().start(9, 9).record(47, list).record(3, Body().u8(49).u8(0)).line(1, 1, 2, 2).bytes()},
    });
}

// ---- offsets and seeks beyond the file and beyond 4 GiB ----

TEST(HostileFiles, DataOffsetsBeyondTheFile) {
    const Bytes picture = WpgBuilder().start(100, 100).line(1, 2, 3, 4).end().bytes();
    std::vector<Case> cases;
    for (uint32_t offset : {0u, 4u, 15u, static_cast<uint32_t>(picture.size()),
                            static_cast<uint32_t>(picture.size()) + 1, 4096u, 0x7FFFFFFFu, 0x80000000u,
                            0xFFFFF000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        Bytes file = picture;
        for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(offset >> (8 * i));
        cases.push_back({"data offset " + std::to_string(offset), file});
    }
    RunCases(cases);
}

// Lengths whose skips, added to the position, pass 2^31 or wrap past 2^32, and a record 24 whose
// stream runs beyond a record shorter than its header, so that the reader goes back to the record's
// end by a seek of nearly 2^32 forward.
TEST(HostileFiles, SeeksBeyond4GiB) {
    RunCases({
        {"two skips of 0x7fffffff", Vector([](WpgBuilder &w) {
             w.recordWithLength(3, 0x7FFFFFFF, Body(), LengthForm::Long)
                 .recordWithLength(3, 0x7FFFFFFF, Body(), LengthForm::Long)
                 .recordWithLength(3, 0x7FFFFFFF, Body(), LengthForm::Long);
         })},
        {"records 24 of length 0 one after another", Vector([](WpgBuilder &w) {
             for (int i = 0; i < 50; ++i)
                 w.recordWithLength(24, 0, Body().u32(0).i16(0).i16(200).fill(13, 0).text(std::string(200, 'k')));
         })},
        {"colour map of 65535 entries from 65535", Vector([](WpgBuilder &w) {
             w.record(14, Body().u16(65535).u16(65535).fill(30, 3));
         })},
        {"bitmap after a skip past 2^31", WpgBuilder().start(9, 9)
                                              .recordWithLength(3, 0x7FFFFFFF, Body(), LengthForm::Long)
                                              .bitmap(8, 2, 8, RleRun(8, 1)).bytes()},
    });
}

// ---- fuzzer findings ----

// Every input a fuzz target once failed on, read again in the host mode its last bytes choose.
TEST(HostileFiles, FuzzRegressions) {
    const fs::path dir = fs::path(VSWPG_SOURCE_DIR) / "fuzz" / "regressions" / "fuzz_filter";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) GTEST_SKIP() << "no fuzz_filter regressions";
    for (const auto &entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes input = ReadFile(entry.path());
        Settings settings;
        const size_t size = vswpgfuzz::SettingsFromTail(input.data(), input.size(), settings);
        const Bytes file(input.begin(), input.begin() + static_cast<long>(size));
        const Outcome o = ReadTwice(file, settings);
        ExpectBoundedPayloads(o);
    }
}

}  // namespace
