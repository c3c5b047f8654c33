// Finding the bitmap records of a picture by their framing, and reading one of them through the
// filter as a picture of its own, over a view of the file that starts at the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/model/record_scan.h"
#include "fuzz/counting_host.h"
#include "host/file_source.h"
#include "host/memory_file.h"
#include "host/stream.h"
#include "host/view_source.h"
#include "vswpg/vswpg.h"
#include "wpg_builder.h"

namespace {

using vswpgconv::BitmapRecordInfo;
using vswpgconv::RecordScan;
using vswpgconv::ScanBitmapRecords;
using vswpgconv::ScanEnd;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::LengthForm;
using wpgtest::WpgBuilder;

RecordScan Scan(const Bytes &file, int32_t fileType = VW_TYPE_WPG, vswpgconv::RecordScanLimits limits = {}) {
    vswpghost::MemorySource source(file);
    return ScanBitmapRecords(source, fileType, limits);
}

// A body of a type-20 record: the box, then the bitmap fields and its lines.
Body PlacedBitmap(int16_t angle, int16_t left, int16_t bottom, int16_t right, int16_t top, uint16_t width,
                  uint16_t height, uint16_t depth, const Bytes &encoded) {
    Body b;
    b.i16(angle).i16(left).i16(bottom).i16(right).i16(top);
    b.u16(width).u16(height).u16(depth).u16(300).u16(150).raw(encoded);
    return b;
}

// Two lines of a 4 x 2 bitmap of 8 bits per pixel.
const Bytes kLines = wpgtest::RleEncodeLiteral({{1, 2, 3, 4}, {5, 6, 7, 8}});

// A vector picture with a bitmap of each type, on two pages, the second behind a record whose
// length takes the five-byte form.
struct Drawing {
    Bytes bytes;
    uint32_t first = 0, second = 0;  // offsets of the two bitmap records
};

Drawing VectorDrawingWithBitmaps() {
    Drawing d;
    WpgBuilder b;
    b.start(2400, 1200).line(0, 0, 100, 100);
    d.first = static_cast<uint32_t>(b.bytes().size());
    b.bitmap(4, 2, 8, kLines);
    b.end();
    b.record(7, Body().i16(10).i16(10).i16(100).i16(100), LengthForm::Long);
    d.second = static_cast<uint32_t>(b.bytes().size());
    b.record(20, PlacedBitmap(0, 100, 200, 1300, 800, 4, 2, 8, kLines), LengthForm::Word);
    b.line(0, 0, 10, 10).endOfData();
    d.bytes = b.bytes();
    return d;
}

TEST(RecordScan, FindsBothBitmapRecordsWithTheirFieldsAndPages) {
    const Drawing d = VectorDrawingWithBitmaps();
    const RecordScan scan = Scan(d.bytes);
    EXPECT_EQ(scan.end, ScanEnd::EndOfData);
    EXPECT_EQ(scan.firstRecord, 16u);
    EXPECT_EQ(scan.records, 7u);
    ASSERT_EQ(scan.bitmaps.size(), 2u);

    const BitmapRecordInfo &a = scan.bitmaps[0];
    EXPECT_EQ(a.offset, d.first);
    EXPECT_EQ(a.type, 11);
    EXPECT_EQ(a.headerBytes, 2);
    EXPECT_EQ(a.length, 10 + kLines.size());
    EXPECT_EQ(a.page, 0u);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.depth, 8);
    EXPECT_EQ(a.xResolution, 75);
    EXPECT_EQ(a.yResolution, 75);
    EXPECT_TRUE(a.fieldsInRecord);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);

    const BitmapRecordInfo &b = scan.bitmaps[1];
    EXPECT_EQ(b.offset, d.second);
    EXPECT_EQ(b.type, 20);
    EXPECT_EQ(b.headerBytes, 4);
    EXPECT_EQ(b.length, 20 + kLines.size());
    EXPECT_EQ(b.page, 1u);
    EXPECT_EQ(b.angle, 0);
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.bottom, 200);
    EXPECT_EQ(b.right, 1300);
    EXPECT_EQ(b.top, 800);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(b.xResolution, 300);
    EXPECT_EQ(b.yResolution, 150);
}

TEST(RecordScan, EveryLengthFormIsSteppedOver) {
    for (const LengthForm form : {LengthForm::Byte, LengthForm::Word, LengthForm::Long}) {
        WpgBuilder b;
        b.start(100, 100).record(0, Body().fill(300 * (form != LengthForm::Byte) + 20, 0xFF), form);
        const auto at = static_cast<uint32_t>(b.bytes().size());
        b.bitmap(3, 1, 8, wpgtest::RleEncodeLiteral({{9, 9, 9}}), true);
        const RecordScan scan = Scan(b.bytes());
        ASSERT_EQ(scan.bitmaps.size(), 1u) << static_cast<int>(form);
        EXPECT_EQ(scan.bitmaps[0].offset, at);
        EXPECT_EQ(scan.bitmaps[0].width, 3);
        EXPECT_EQ(scan.end, ScanEnd::EndOfFile);
    }
}

TEST(RecordScan, HeaderlessRecordsStartAtPositionZero) {
    WpgBuilder b(false);
    b.bitmap(4, 2, 8, kLines).start(10, 10);
    const RecordScan scan = Scan(b.bytes(), VW_TYPE_WPG_DATA);
    EXPECT_EQ(scan.firstRecord, 0u);
    ASSERT_EQ(scan.bitmaps.size(), 1u);
    EXPECT_EQ(scan.bitmaps[0].offset, 0u);
    // The same bytes as a file with a header: its first 16 bytes are the header, so the walk
    // starts at the data offset those bytes happen to hold.
    EXPECT_NE(Scan(b.bytes(), VW_TYPE_WPG).firstRecord, 0u);
}

// Files that end, lie or overflow: each walk stops with the reason named, holding what it found.
TEST(RecordScan, HostileFramingEndsTheWalkCleanly) {
    struct Case {
        const char *what;
        Bytes file;
        ScanEnd end;
        size_t bitmaps;
    };
    const Bytes header = WpgBuilder().bytes();
    Bytes cutWord = WpgBuilder().start(10, 10).raw({11, 255, 0x10}).bytes();
    Bytes cutLong = WpgBuilder().start(10, 10).raw({7, 255, 0x01, 0x80, 0x00}).bytes();
    // The largest length, 2^31 - 1, with a bitmap after it that the walk must not reach.
    Bytes huge = WpgBuilder().start(10, 10).raw({7, 255, 0xFF, 0xFF, 0xFF, 0xFF}).bitmap(1, 1, 1, {}).bytes();
    const Case cases[] = {
        {"empty file", {}, ScanEnd::NoRecords, 0},
        {"header cut short", Bytes(header.begin(), header.begin() + 10), ScanEnd::NoRecords, 0},
        {"header alone", header, ScanEnd::EndOfFile, 0},
        {"data offset past the end", WpgBuilder().dataOffset(0xFFFFFFF0).line(1, 1, 2, 2).bytes(), ScanEnd::EndOfFile, 0},
        {"length word cut", cutWord, ScanEnd::Truncated, 0},
        {"long length cut", cutLong, ScanEnd::Truncated, 0},
        {"length beyond the file", huge, ScanEnd::EndOfFile, 0},
        {"bitmap fields cut by the end",
         WpgBuilder().start(10, 10).raw({11, 10, 4, 0, 2}).bytes(), ScanEnd::EndOfFile, 1},
        {"end of data before the bitmap", WpgBuilder().start(10, 10).endOfData().bitmap(1, 1, 1, {}).bytes(),
         ScanEnd::EndOfData, 0},
    };
    for (const Case &c : cases) {
        const RecordScan scan = Scan(c.file);
        EXPECT_EQ(scan.end, c.end) << c.what << ": " << vswpgconv::ScanEndName(scan.end);
        EXPECT_EQ(scan.bitmaps.size(), c.bitmaps) << c.what;
    }

    // A bitmap whose record is shorter than its fields has them read on past the file's end as
    // 0xFF bytes, as the filter reads them, and says so.
    const RecordScan cut = Scan(cases[7].file);
    ASSERT_EQ(cut.bitmaps.size(), 1u);
    EXPECT_FALSE(cut.bitmaps[0].fieldsInRecord);
    EXPECT_EQ(cut.bitmaps[0].width, 4);
    EXPECT_EQ(cut.bitmaps[0].height, 0xFF02);
    EXPECT_EQ(cut.bitmaps[0].depth, 0xFFFF);
}

TEST(RecordScan, LimitsBoundTheWalk) {
    WpgBuilder b;
    b.start(10, 10);
    for (int i = 0; i < 50; ++i) b.bitmap(1, 1, 1, {});
    EXPECT_EQ(Scan(b.bytes()).bitmaps.size(), 50u);
    const RecordScan fewBitmaps = Scan(b.bytes(), VW_TYPE_WPG, {.maxRecords = 1000, .maxBitmaps = 20});
    EXPECT_EQ(fewBitmaps.end, ScanEnd::BitmapLimit);
    EXPECT_EQ(fewBitmaps.bitmaps.size(), 20u);
    const RecordScan fewRecords = Scan(b.bytes(), VW_TYPE_WPG, {.maxRecords = 11, .maxBitmaps = 1000});
    EXPECT_EQ(fewRecords.end, ScanEnd::RecordLimit);
    EXPECT_EQ(fewRecords.bitmaps.size(), 10u);
}

// Arbitrary bytes: every walk ends, each record costing at least its two header bytes, and every
// bitmap found lies inside the file.
TEST(RecordScan, ArbitraryBytesAreWalkedInBoundedSteps) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (int file = 0; file < 200; ++file) {
        Bytes bytes(16 + file * 37);
        for (uint8_t &b : bytes) b = next();
        // Small lengths and bitmap types now and then, so that walks go on for a while.
        for (size_t i = 16; i + 1 < bytes.size(); i += 7) {
            if (bytes[i] % 3 == 0) bytes[i] = bytes[i] % 2 ? 11 : 20;
            bytes[i + 1] %= 40;
        }
        bytes[4] = 16, bytes[5] = bytes[6] = bytes[7] = 0;
        const RecordScan scan = Scan(bytes);
        EXPECT_LE(scan.records, bytes.size() / 2) << file;
        for (const BitmapRecordInfo &b : scan.bitmaps) EXPECT_LT(b.offset, bytes.size()) << file;
    }
}

// A source whose files fail every read.
class FailingSource : public vswpghost::FileSource {
public:
    explicit FailingSource(const Bytes &bytes) : bytes_(bytes) {}
    BlockFile *Open() override {
        auto *file = new vswpghost::MemoryFile(bytes_, {.failReadFrom = 2});
        return file->block();
    }
    void Release(BlockFile *file) override { delete vswpghost::MemoryFile::From(file); }

private:
    Bytes bytes_;
};

TEST(RecordScan, AFailingFileIsAReadError) {
    // The second read (the first block after the header's) fails.
    WpgBuilder b;
    b.start(10, 10).record(0, Body().fill(5000, 0)).bitmap(1, 1, 1, {});
    FailingSource source(b.bytes());
    EXPECT_EQ(ScanBitmapRecords(source, VW_TYPE_WPG).end, ScanEnd::ReadError);
}

// ---- views ----

std::vector<uint8_t> ReadAll(BlockFile *f, uint32_t from) {
    std::vector<uint8_t> out;
    EXPECT_EQ(f->seek(f, 0, from), 0);
    uint8_t buf[7];
    for (uint32_t got = 1; got != 0;) {
        EXPECT_EQ(f->read(f, buf, sizeof buf, &got), 0);
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

TEST(ViewSource, AWindowOfTheFileFromItsOffset) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    vswpghost::MemorySource base(bytes);

    vswpghost::ViewSource tail(base, 40);
    BlockFile *f = tail.Open();
    ASSERT_NE(f, nullptr);
    uint32_t at = 1;
    EXPECT_EQ(f->tell(f, &at), 0);
    EXPECT_EQ(at, 0u);
    const std::vector<uint8_t> all = ReadAll(f, 0);
    EXPECT_EQ(all, std::vector<uint8_t>(bytes.begin() + 40, bytes.end()));
    EXPECT_EQ(f->tell(f, &at), 0);
    EXPECT_EQ(at, 60u);
    // From the end: a signed step back, and no step before the view's start.
    EXPECT_EQ(f->seek(f, 2, static_cast<uint32_t>(-10)), 0);
    EXPECT_EQ(f->tell(f, &at), 0);
    EXPECT_EQ(at, 50u);
    EXPECT_NE(f->seek(f, 2, static_cast<uint32_t>(-61)), 0);
    EXPECT_EQ(f->close(f), 0);  // the filter's close leaves the view to its source
    tail.Release(f);

    vswpghost::ViewSource window(base, 90, 5);
    f = window.Open();
    EXPECT_EQ(ReadAll(f, 0), std::vector<uint8_t>({90, 91, 92, 93, 94}));
    EXPECT_EQ(ReadAll(f, 3), std::vector<uint8_t>({93, 94}));
    EXPECT_TRUE(ReadAll(f, 0xFFFFFFFF).empty());
    EXPECT_EQ(f->seek(f, 2, 0), 0);
    EXPECT_EQ(f->tell(f, &at), 0);
    EXPECT_EQ(at, 5u);
    window.Release(f);

    // A window that the file does not reach, and one at the last 32-bit positions.
    for (const uint32_t offset : {200u, 0xFFFFFFF0u}) {
        vswpghost::ViewSource beyond(base, offset, 0xFFFFFFFF);
        f = beyond.Open();
        EXPECT_TRUE(ReadAll(f, 0).empty()) << offset;
        EXPECT_TRUE(ReadAll(f, 0xFFFFFFFF).empty()) << offset;
        beyond.Release(f);
    }
}

// What the filter announces and delivers for the stream over one view.
struct Announced {
    int32_t openResult = 0, sectionResult = 0, kind = 0;
    WpgBitmapHeader header{};
    std::vector<std::vector<uint8_t>> lines;
    bool ended = false;  // the break that ends the picture came
};

int32_t OnBreak(int32_t code, int32_t, uint32_t u1, uint32_t u2) {
    if (code == SO_BREAK_END) vswpghost::JoinPointer<Announced>(u1, u2)->ended = true;
    return 0;
}

int32_t OnSectionKind(int32_t kind, uint32_t u1, uint32_t u2) {
    vswpghost::JoinPointer<Announced>(u1, u2)->kind = kind;
    return 0;
}
int32_t OnBitmapHeader(const void *data, uint32_t u1, uint32_t u2) {
    std::memcpy(&vswpghost::JoinPointer<Announced>(u1, u2)->header, data, sizeof(WpgBitmapHeader));
    return 0;
}
int32_t OnScanLine(const void *data, uint32_t u1, uint32_t u2) {
    Announced *a = vswpghost::JoinPointer<Announced>(u1, u2);
    const auto *p = static_cast<const uint8_t *>(data);
    a->lines.emplace_back(p, p + a->header.width);  // 8 bits per pixel in these tests
    return 0;
}

Announced ReadView(vswpghost::FileSource &source) {
    Announced a;
    BlockFile *file = source.Open();
    {
        vswpghost::Stream stream(vswpgfuzz::LinkedRtns());
        EXPECT_TRUE(stream.Begin(file));
        stream.SetRoutine(SO_SECTION_KIND, reinterpret_cast<SoRtn>(&OnSectionKind));
        stream.SetRoutine(SO_BITMAP_HEADER, reinterpret_cast<SoRtn>(&OnBitmapHeader));
        stream.SetRoutine(SO_SCAN_LINE, reinterpret_cast<SoRtn>(&OnScanLine));
        stream.SetRoutine(SO_BREAK, reinterpret_cast<SoRtn>(&OnBreak));
        stream.SetUserPointer(&a);
        a.openResult = stream.Open(VW_TYPE_WPG_DATA);
        if (a.openResult == 0) {
            a.sectionResult = stream.Section();
            // Every break is answered 0; a few calls at most, in case a read call ends early.
            for (int call = 0; call < 4 && a.sectionResult == 0 && a.kind == 4 && !a.ended; ++call) stream.Read();
        }
        stream.End();
    }
    source.Release(file);
    return a;
}

TEST(ViewSource, TheFilterReadsABitmapOfAVectorPictureAsAPictureOfItsOwn) {
    const Drawing d = VectorDrawingWithBitmaps();
    vswpghost::MemorySource whole(d.bytes);
    const RecordScan scan = ScanBitmapRecords(whole, VW_TYPE_WPG);
    ASSERT_EQ(scan.bitmaps.size(), 2u);
    for (const BitmapRecordInfo &info : scan.bitmaps) {
        vswpghost::ViewSource view(whole, info.offset, info.headerBytes + info.length);
        const Announced a = ReadView(view);
        EXPECT_EQ(a.openResult, 0);
        EXPECT_EQ(a.sectionResult, 0);
        EXPECT_EQ(a.kind, 4) << "a bitmap section, for the record of type " << int{info.type};
        EXPECT_EQ(a.header.width, info.width);
        EXPECT_EQ(a.header.height, info.height);
        EXPECT_EQ(a.header.bitsPerPixel, 8);
        EXPECT_TRUE(a.ended);
        EXPECT_EQ(a.lines, (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    }
}

}  // namespace
