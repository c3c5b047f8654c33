// Level-2 bitmaps: every run-length code (difference rows, row repeats, runs of the latest value)
// and its failures, every depth with its colours, where the grid goes under the matrices, the
// palette's scope, a cut bitmap, and the bound on pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/level2/bitmap_rle.h"
#include "convert/level2/level2.h"
#include "convert/model/picture.h"
#include "level2_recorder.h"
#include "wpg2_builder.h"

namespace {

using namespace wpg2test;
using vswpgconv::Level2End;
using vswpgconv::level2::RleEnd;
using vswpgconv::Rgb;

// Feeds the decoder from memory one byte at a time. Next returns false once the bytes are used up,
// and that is how a case with too little data comes to end as OutOfData. It keeps a reference to
// the bytes, not a copy, so the vector must be a named one that outlives it.
class VectorBytes : public vswpgconv::level2::ByteSource {
public:
    explicit VectorBytes(const Bytes &b) : b_(b) {}
    bool Next(uint8_t &byte) override {
        if (at_ >= b_.size()) return false;
        byte = b_[at_++];
        return true;
    }

private:
    const Bytes &b_;
    size_t at_ = 0;
};

// Collects the decoded rows and checks their order as they arrive: each index must equal the
// number of rows already held, so a row skipped, repeated or sent out of turn fails here. The
// bytes are copied, n_ of them, because Row gets a bare pointer without a length.
class Rows : public vswpgconv::level2::RowSink {
public:
    explicit Rows(uint32_t n) : n_(n) {}
    void Row(uint32_t index, const uint8_t *bytes) override {
        EXPECT_EQ(index, rows.size());
        rows.emplace_back(bytes, bytes + n_);
    }
    std::vector<Bytes> rows;

private:
    uint32_t n_;
};

TEST(Level2Rle, EveryCodeDecodes) {
    using namespace rle;
    struct Case {
        const char *what;
        Bytes data;
        uint32_t width, height;
        std::vector<Bytes> rows;
        // Cases that succeed leave this out; only the failing ones name their end.
        RleEnd end = RleEnd::Complete;
    };
    // In a failing case the expected rows are those finished before the failure; a row that was
    // only begun never reaches the sink. In the long run the three codes add up to one row: 124 +
    // 256 + 20 = 400. In the difference row the codes give 2 2 0 0, which are combined with the
    // row above by exclusive or: 1 ^ 2 = 3 and 1 ^ 0 = 1, so 1 1 1 1 becomes 3 3 1 1.
    const Case cases[] = {
        {"literal", Literal({1, 2, 3, 4}), 4, 1, {{1, 2, 3, 4}}},
        {"run", Copies(4, 7), 4, 1, {{7, 7, 7, 7}}},
        {"runs and literals in a row", Concat({Copies(2, 7), Literal({8}), Copies(1, 9)}), 4, 1, {{7, 7, 8, 9}}},
        {"zeros", Zeros(4), 4, 1, {{0, 0, 0, 0}}},
        {"ones", Ones(4), 4, 1, {{255, 255, 255, 255}}},
        {"more of the latest run", Concat({Copies(1, 5), More(3)}), 4, 1, {{5, 5, 5, 5}}},
        {"more after more", Concat({Copies(2, 5), More(2), More(4)}), 8, 1, {Bytes(8, 5)}},
        {"a long run in three codes", Concat({Copies(124, 6), More(256), More(20)}), 400, 1, {Bytes(400, 6)}},
        {"difference row", Concat({Copies(4, 1), Difference(), Copies(2, 2), Zeros(2)}), 4, 2, {{1, 1, 1, 1}, {3, 3, 1, 1}}},
        {"rows repeated", Concat({Copies(2, 9), RepeatRows(2)}), 2, 3, {{9, 9}, {9, 9}, {9, 9}}},
        {"repeats cut at the last row", Concat({Copies(2, 9), RepeatRows(5)}), 2, 2, {{9, 9}, {9, 9}}},
        {"a first row repeated is zeros", Concat({RepeatRows(1), Copies(2, 4)}), 2, 2, {{0, 0}, {4, 4}}},
        {"an undefined code", Concat({Copies(2, 1), Bytes{0x7C, 0}}), 2, 2, {{1, 1}}, RleEnd::BadCode},
        {"a row code inside a row", Concat({Copies(1, 1), Difference()}), 2, 1, {}, RleEnd::BadCode},
        {"a run past the row's end", Copies(3, 1), 2, 1, {}, RleEnd::Overrun},
        {"a literal past the row's end", Literal({1, 2, 3}), 2, 1, {}, RleEnd::Overrun},
        {"more past the row's end", Concat({Copies(1, 1), More(5)}), 2, 1, {}, RleEnd::Overrun},
        {"data that ends inside a run", Bytes{0x83}, 4, 1, {}, RleEnd::OutOfData},
        {"data that ends before the last row", Copies(2, 1), 2, 2, {{1, 1}}, RleEnd::OutOfData},
    };
    for (const Case &c : cases) {
        // Names the case in the failure message, since all cases share the same checks.
        SCOPED_TRACE(c.what);
        VectorBytes in(c.data);
        // The row width is given to the sink and to the decoder separately; both must be the
        // case's width, or the sink would copy the wrong number of bytes.
        Rows out(c.width);
        const auto r = vswpgconv::level2::DecodeRle(in, c.width, c.height, out);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(out.rows, c.rows);
        // The count that the decoder reports must match the rows it delivered, after a failure as
        // well as after success.
        EXPECT_EQ(r.rows, c.rows.size());
    }
}

TEST(Level2Rle, TheBuildersEncodingDecodesToItsRows) {
    std::vector<Bytes> rows;
    for (int y = 0; y < 9; ++y) {
        Bytes row(301);
        // Each row mixes a long run with changing bytes, so the encoder needs both kinds of code.
        // In row 2 the first 140 bytes are 2; then x = 140 gives 982 & 0xFF = 214, the next 221,
        // and so on in steps of 7.
        for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x < 140 ? y : (x * 7 + y) & 0xFF);
        rows.push_back(row);
    }
    const Bytes data = rle::Encode(rows);
    VectorBytes in(data);
    Rows out(301);
    EXPECT_EQ(vswpgconv::level2::DecodeRle(in, 301, 9, out).end, RleEnd::Complete);
    // Only the rows are compared, not the encoded bytes, so the builder may choose other codes as
    // long as they decode to the same picture.
    EXPECT_EQ(out.rows, rows);
}

// The picture's colours at row y, as the writers get them.
std::vector<Rgb> Colours(const vswpgconv::PlacedBitmap &placed, uint32_t y) {
    // BitmapRow writes three bytes a pixel whatever the stored depth, so the buffer is sized by
    // the width alone.
    std::vector<uint8_t> rgb(3 * placed.bitmap->header.width);
    EXPECT_TRUE(vswpgconv::BitmapRow(*placed.bitmap, y, rgb.data()));
    std::vector<Rgb> out;
    for (size_t i = 0; i < rgb.size(); i += 3) out.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return out;
}

// One bitmap of a row or two, in a box of 1000 x 1000 at the frame's corner.
Read2 OneBitmap(uint16_t width, uint16_t height, uint8_t format, uint8_t compression, const Bytes &data,
                const std::vector<Colour> &palette = {}) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    // The last argument is the number of records that belong to the bitmap: its data alone, or a
    // palette and its data. It has to match what is written next, because the reader uses it to
    // tell which records are the bitmap's own.
    b.bitmap(Head::Plain(0), 0, 0, 1000, 1000, palette.empty() ? 1 : 2);
    if (!palette.empty()) b.palette(0, palette);
    b.bitmapData(width, height, format, compression, data);
    Read2 r = ReadBytes(b.end().bytes());
    EXPECT_EQ(r.result.end, Level2End::Ended) << r.result.error;
    EXPECT_EQ(r.sink.bitmaps.size(), 1u);
    return r;
}

TEST(Level2Bitmaps, EveryDepthGivesItsColours) {
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0}, white{255, 255, 255};
    {
        // 1 bit, ten pixels: 1010000001, the first in the high bit.
        const Read2 r = OneBitmap(10, 1, 1, 0, {0xA0, 0x40}, {{255, 0, 0}, {0, 0, 255}});
        // The bytes A0 40 are 10100000 01000000. The first ten bits are the pixels, 1 picking blue
        // and 0 red, and the last six only fill up the byte.
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 0),
                  (std::vector<Rgb>{blue, red, blue, red, red, red, red, red, red, blue}));
    }
    {
        // Without a palette 0 is black and 1 white.
        const Read2 r = OneBitmap(3, 1, 1, 1, rle::Literal({0x40}));
        // The row is one byte, 010 followed by filler bits, and comes through the run-length
        // decoder this time.
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 0), (std::vector<Rgb>{black, white, black}));
    }
    {
        // 2 bits: 00 01 10 11; the grey ramp where the palette gives nothing.
        const Read2 r = OneBitmap(4, 1, 2, 0, {0x1B}, {{255, 0, 0}});
        // 0x1B is 00 01 10 11. The palette sets only entry 0; the other three keep a ramp in steps
        // of 255 / 3 = 85, which gives 85, 170 and 255.
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 0), (std::vector<Rgb>{red, {85, 85, 85}, {170, 170, 170}, white}));
    }
    {
        // Four bits a pixel, high half first: 01 F0 holds 0, 1 and 15, then a filler half. Entry
        // 15 is not in the palette and so is the white end of the ramp.
        const Read2 r = OneBitmap(3, 1, 3, 0, {0x01, 0xF0}, {{255, 0, 0}, {0, 0, 255}});
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 0), (std::vector<Rgb>{red, blue, white}));
    }
    {
        // The second row is stored as its difference from the first, 0 0 1. Exclusive or turns 0 1
        // 255 into 0 1 254, where adding would have wrapped the last pixel round to 0. The
        // difference is taken on palette indexes, before colours are looked up.
        const Read2 r = OneBitmap(3, 2, 4, 1, Concat({rle::Literal({0, 1, 255}), rle::Difference(), rle::Zeros(2), rle::Literal({1})}),
                                  {{255, 0, 0}, {0, 0, 255}});
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 0), (std::vector<Rgb>{red, blue, white}));
        // Index 254 has no palette entry; at 8 bits the ramp gives each index its own value as
        // grey.
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 1), (std::vector<Rgb>{red, blue, {254, 254, 254}}));
    }
    {
        // 24 bits: red, green, blue in that order.
        const Read2 r = OneBitmap(2, 1, 8, 0, {10, 20, 30, 40, 50, 60});
        // Format 8 is checked for its depth too, as the pixels hold colours and use no palette.
        EXPECT_EQ(r.sink.bitmaps[0].bitmap->header.bitsPerPixel, 24);
        EXPECT_EQ(Colours(r.sink.bitmaps[0], 0), (std::vector<Rgb>{{10, 20, 30}, {40, 50, 60}}));
    }
}

TEST(Level2Bitmaps, TheGridFillsItsRectangleOrItsTurnedCorners) {
    Wpg2Builder b;
    b.start(0, 0, 4000, 4000, false);
    b.bitmap(Head::Plain(0), 100, 200, 1100, 700, 1);
    b.bitmapData(2, 1, 4, 0, {0, 1});
    b.bitmap(Head::WithMatrix(0, 0, 1, -1, 0, 2000, 0), 0, 0, 1000, 500, 1);  // turned by 90 degrees
    b.bitmapData(2, 1, 4, 0, {0, 1});
    b.bitmap(Head::WithMatrix(0, -1, 0, 0, 1, 3000, 0), 0, 0, 1000, 500, 1);  // mirrored
    b.bitmapData(2, 1, 4, 0, {0, 1});
    const Read2 r = ReadBytes(b.end().bytes());
    // The checks below index all three bitmaps, so a wrong count has to stop the test here.
    ASSERT_EQ(r.sink.bitmaps.size(), 3u);
    const auto &upright = r.sink.bitmaps[0];
    // Without a matrix the rectangle's four sides say everything, and the sink can place the
    // picture without its corners.
    EXPECT_FALSE(upright.skewed);
    EXPECT_DOUBLE_EQ(upright.left, 100);
    EXPECT_DOUBLE_EQ(upright.bottom, 200);
    EXPECT_DOUBLE_EQ(upright.right, 1100);
    EXPECT_DOUBLE_EQ(upright.top, 700);
    // The matrix maps (x, y) to (2000 - y, x). The box's top left (0, 500) therefore lands on
    // (1500, 0), its top right (1000, 500) on (1500, 1000) and its bottom left (0, 0) on (2000,
    // 0).
    const auto &turned = r.sink.bitmaps[1];
    EXPECT_TRUE(turned.skewed);
    EXPECT_DOUBLE_EQ(turned.topLeft.x, 1500);  // (0, 500) turned, then moved
    EXPECT_DOUBLE_EQ(turned.topLeft.y, 0);
    EXPECT_DOUBLE_EQ(turned.topRight.x, 1500);
    EXPECT_DOUBLE_EQ(turned.topRight.y, 1000);
    EXPECT_DOUBLE_EQ(turned.bottomLeft.x, 2000);
    // The sides are still filled in for a turned bitmap, as the bounds of its corners: x starts at
    // 1500 and y reaches 1000.
    EXPECT_DOUBLE_EQ(turned.left, 1500);
    EXPECT_DOUBLE_EQ(turned.top, 1000);
    const auto &mirrored = r.sink.bitmaps[2];
    // Mirroring maps x to 3000 - x and leaves the sides straight, yet the corners must be used:
    // left and right alone could not say that the picture runs from 3000 back to 2000.
    EXPECT_TRUE(mirrored.skewed);
    EXPECT_DOUBLE_EQ(mirrored.topLeft.x, 3000);
    EXPECT_DOUBLE_EQ(mirrored.topRight.x, 2000);
}

TEST(Level2Bitmaps, ABitmapsOwnPaletteIsItsAlone) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    b.palette(0, {{0, 255, 0}});  // the current table
    // A count of 2 makes the palette that follows a part of this bitmap. The second bitmap counts
    // only its data.
    b.bitmap(Head::Plain(0), 0, 0, 10, 10, 2);
    b.palette(0, {{255, 0, 0}});
    b.bitmapData(1, 1, 4, 0, {0});
    b.bitmap(Head::Plain(0), 0, 0, 10, 10, 1);
    b.bitmapData(1, 1, 4, 0, {0});
    const Read2 r = ReadBytes(b.end().bytes());
    ASSERT_EQ(r.sink.bitmaps.size(), 2u);
    // The bitmap's own palette wins over the current table for its pixels.
    EXPECT_EQ(Colours(r.sink.bitmaps[0], 0)[0], (Rgb{255, 0, 0}));
    // The second bitmap is green again, so the red entry of the first one's palette did not
    // overwrite the current table.
    EXPECT_EQ(Colours(r.sink.bitmaps[1], 0)[0], (Rgb{0, 255, 0}));
}

TEST(Level2Bitmaps, ACutBitmapIsDrawnAsFarAsItsRowsGo) {
    // Ten equal rows of one value each, so that each takes the same small number of encoded bytes
    // and the cut can be placed exactly between two rows.
    std::vector<Bytes> rows(10, Bytes(16, 3));
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    b.bitmap(Head::Plain(0), 0, 0, 1000, 1000, 1);
    b.bitmapData(16, 10, 4, 1, rle::Encode(rows));
    Bytes file = b.end().bytes();
    // The lengths inside the file stay as they were, so the data record now claims more bytes than
    // there are.
    file.resize(file.size() - 4 - 5 * 2);  // the end record and five rows of two bytes
    const Read2 r = ReadBytes(file);
    // A cut file still counts as read to its end; truncated and the warning are what tell it from
    // a whole one.
    ASSERT_EQ(r.result.end, Level2End::Ended) << r.result.error;
    EXPECT_TRUE(r.result.truncated);
    EXPECT_NE(r.result.warning.find("inside a Bitmap_Data record"), std::string::npos) << r.result.warning;
    ASSERT_EQ(r.sink.bitmaps.size(), 1u);
    // The five rows that arrived are kept, and this count tells a writer where the picture stops.
    EXPECT_EQ(r.sink.bitmaps[0].bitmap->linesReceived, 5u);
    // The sink gets its closing call even so, which lets a writer finish its output.
    EXPECT_TRUE(r.sink.ended);
}

TEST(Level2Bitmaps, WhatIsNotDrawnIsNotDecoded) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    b.bitmap(Head::Plain(0), 0, 0, 10, 10, 1);
    // This record uses up the one part that the bitmap counts, although it is not decoded. The
    // next pixels are therefore outside any bitmap.
    b.bitmapData(4, 4, 6, 0, Bytes(16, 0));  // a colour format that is not known
    b.bitmapData(4, 4, 4, 0, Bytes(16, 0));  // pixels outside a bitmap object
    b.bitmap(Head::Plain(0), 0, 0, 10, 10, 1);
    b.bitmapData(4, 4, 4, 2, Bytes(16, 0));  // a compression that is not known
    const Bytes file = b.end().bytes();
    const Read2 r = ReadBytes(file);
    EXPECT_TRUE(r.sink.bitmaps.empty());
    // None of the three is an error for the picture as a whole: the reader passes them by and goes
    // on to the end record.
    EXPECT_EQ(r.result.end, Level2End::Ended);
    // A sink that draws no bitmaps has none decoded.
    Wpg2Builder g;
    g.start(0, 0, 1000, 1000, false);
    g.bitmap(Head::Plain(0), 0, 0, 10, 10, 1);
    // These pixels are well formed, so the empty list can only come from the last argument, which
    // makes the sink one that wants no bitmaps.
    g.bitmapData(4, 4, 4, 0, Bytes(16, 0));
    EXPECT_TRUE(ReadBytes(g.end().bytes(), {}, false).sink.bitmaps.empty());
}

TEST(Level2Bitmaps, TheirPixelsAreBoundedInAll) {
    Wpg2Builder b;
    b.start(0, 0, 1000, 1000, false);
    for (int i = 0; i < 3; ++i) {
        b.bitmap(Head::Plain(0), 0, 0, 10, 10, 1);
        b.bitmapData(10, 10, 4, 1, rle::Encode(std::vector<Bytes>(10, Bytes(10, 1))));
    }
    vswpgconv::Level2Options options;
    // Each bitmap has 10 x 10 = 100 pixels and the bound is on their sum. Two make 200 and fit;
    // the third would make 300.
    options.maxBitmapPixels = 250;
    const Read2 r = ReadBytes(b.end().bytes(), options);
    EXPECT_EQ(r.result.end, Level2End::BoundReached);
    EXPECT_EQ(r.result.bound, "maxBitmapPixels");
    EXPECT_EQ(r.result.status, vswpgconv::Status::Bound);
    // The bitmaps delivered before the bound was met stay with the sink.
    EXPECT_EQ(r.sink.bitmaps.size(), 2u);
    // Unlike a cut file, a picture stopped by a bound gets no closing call, so its output cannot
    // pass for a finished one.
    EXPECT_FALSE(r.sink.ended);
}

}  // namespace
