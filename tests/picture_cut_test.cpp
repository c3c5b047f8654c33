// A picture whose data ends before the picture does keeps only what came from the file: lines and
// objects read from beyond the end (where every byte reads as 255) are left out, and the read says
// the picture is cut short. The end of the data after an end record is no cut.
#include <gtest/gtest.h>

#include "convert/convert.h"
#include "convert/picture.h"
#include "host/memory_file.h"
#include "picture_fixture.h"
#include "wpg_builder.h"
#include "vswpg/vswpg.h"

namespace {

using namespace vswpghost;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

Bytes Cut(Bytes bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

std::vector<Bytes> Lines(uint16_t width, uint16_t height) {
    std::vector<Bytes> lines;
    for (uint16_t y = 0; y < height; ++y) lines.push_back(Bytes(width, static_cast<uint8_t>(y + 1)));
    return lines;
}

TEST(PictureCut, ABitmapKeepsTheLinesThatCameFromTheFile) {
    // Ten literal lines of 8 bytes, 9 bytes each in the file, then the byte 255 that ends the data.
    const Bytes whole = wpgtest::BitmapFile(8, 10, 8, Lines(8, 10));
    struct Case {
        size_t drop;
        uint32_t lines;
    } cases[] = {{0, 10}, {1, 10}, {2, 9}, {10, 9}, {11, 8}, {1 + 9 * 7 + 4, 2}, {1 + 9 * 10, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drop);
        Picture p;
        const ReadResult r = wpgtest::ReadPictureBytes(Cut(whole, c.drop), p);
        ASSERT_EQ(r.status, ReadStatus::Ok) << r.error;
        EXPECT_EQ(p.bitmap.linesReceived, c.lines);
        EXPECT_EQ(r.cutShort, c.lines != 10);
        if (r.cutShort) {
            EXPECT_EQ(r.cut, "the file ends before the picture does: " + std::to_string(c.lines) + " of 10 lines");
        }
        for (uint32_t y = 0; y < p.bitmap.linesReceived; ++y)
            EXPECT_EQ(p.bitmap.lines[y * 8u], y + 1) << "line " << y << " is the file's, not 255s";
    }
}

TEST(PictureCut, AVectorPictureIsWholeOnlyWhenAnEndRecordClosesIt) {
    auto lines = [](WpgBuilder b, int n) {
        for (int i = 0; i < n; ++i) b.line(static_cast<int16_t>(i), 0, 50, 50);
        return b;
    };
    WpgBuilder start;
    start.start(100, 100);
    const Bytes ended = lines(start, 3).end().bytes();
    const Bytes ended255 = lines(start, 3).end().endOfData().bytes();
    const Bytes open = lines(start, 3).bytes();
    const Bytes afterEnd = lines(lines(start, 1).end(), 2).bytes();
    // A line record is 10 bytes: its type, its length and four words.
    const Bytes recordCut = Cut(lines(start, 3).bytes(), 3);
    struct Case {
        const char *name;
        const Bytes &file;
        bool cut;
        size_t items;
    } cases[] = {
        {"end record, then the end of the file", ended, false, 3},
        {"end record, then 255", ended255, false, 3},
        {"no end record", open, true, 3},
        {"objects after the last end record", afterEnd, true, 3},
        {"the last record cut", recordCut, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        const ReadResult r = wpgtest::ReadPictureBytes(c.file, p);
        ASSERT_EQ(r.status, ReadStatus::Ok) << r.error;
        EXPECT_EQ(r.cutShort, c.cut) << r.cut;
        size_t items = 0;
        for (const Page &page : p.vector.pages) items += page.items.size();
        EXPECT_EQ(items, c.items);
    }
}

TEST(PictureCut, ReadingOnePiecePerCallGivesThePictureOfOneCall) {
    // Every read call opens with mode 1; the mode 2 of a fill attribute stays for later objects.
    WpgBuilder b;
    b.start(100, 100).record(1, wpgtest::Body().u8(1).u8(2)).line(1, 1, 9, 9).line(2, 2, 8, 8).end();
    const Picture p = wpgtest::PictureOf(b.bytes());
    ASSERT_EQ(p.vector.pages.size(), 1u);
    ASSERT_EQ(p.vector.pages[0].items.size(), 2u);
    for (const Item &item : p.vector.pages[0].items) EXPECT_EQ(p.vector.states[item.state].mode, kModeOpaque);
    EXPECT_EQ(p.vector.states.size(), 1u) << "one state for both lines";
}

TEST(PictureCut, ConvertWarnsAndStrictRefuses) {
    const Bytes file = Cut(wpgtest::BitmapFile(8, 10, 8, Lines(8, 10)), 9 * 4);
    MemorySource source(file);
    VwRtns rtns;
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpgconv::ConvertOptions options;
    vswpgconv::StringSink sink;
    vswpgconv::ConvertResult r = vswpgconv::Convert(rtns, source, options, sink);
    EXPECT_EQ(r.status, vswpgconv::ConvertStatus::Partial);
    EXPECT_EQ(r.message, "the file ends before the picture does: 6 of 10 lines");
    EXPECT_NE(sink.text.find("<svg"), std::string::npos);

    options.strict = true;
    vswpgconv::StringSink strict;
    r = vswpgconv::Convert(rtns, source, options, strict);
    EXPECT_EQ(r.status, vswpgconv::ConvertStatus::Refused);
    EXPECT_FALSE(r.written());
    EXPECT_EQ(strict.text, "");
}

}  // namespace
