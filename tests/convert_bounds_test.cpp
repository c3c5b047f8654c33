// The bounds on what a few bytes of a file can make the converter do, each said with the option
// that raises it: the pixels the bitmaps of a vector picture are drawn in (by their boxes, not by
// their own pixels), the pages of a PDF, the elements of an SVG; and a bound reached is told from
// a failed write.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "convert/convert.h"
#include "convert/raster/png_work.h"
#include "convert/sink/output_sink.h"
#include "convert_fixture.h"
#include "wpg2_builder.h"
#include "wpg_builder.h"

namespace {

using vswpgconv::Format;
using vswpgconv::Status;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

vswpgconv::ConvertResult Convert(const Bytes &file, const vswpgconv::ConvertOptions &options) {
    return wpgtest::ConvertBytes(file, options).result;
}

vswpgconv::ConvertOptions In(Format format) {
    vswpgconv::ConvertOptions options;
    options.format = format;
    return options;
}

// A frame of 3,200 units (256 x 256 pixels) holding count bitmaps of one pixel, each placed over
// the whole frame: 65,536 output pixels apiece from a record of 24 bytes.
Bytes OnePixelBitmapsOverTheFrame(int count) {
    WpgBuilder b;
    b.start(3200, 3200).line(0, 0, 10, 10);
    for (int i = 0; i < count; ++i)
        b.record(20, Body().u16(0).i16(0).i16(0).i16(3200).i16(3200).u16(1).u16(1).u16(8).u16(75).u16(75).raw(
                         wpgtest::RleEncodeLiteral({{static_cast<uint8_t>(i)}})));
    return b.end().endOfData().bytes();
}

// The same in a level-2 picture, whose own reader hands the writers its bitmaps: a frame of 3,200
// units at 1,200 an inch, count bitmaps of 2 x 1 pixels over all of it.
Bytes Level2BitmapsOverTheFrame(int count) {
    wpg2test::Wpg2Builder b;
    b.start(0, 0, 3200, 3200, false);
    for (int i = 0; i < count; ++i) {
        b.bitmap(wpg2test::Head::Plain(0), 0, 0, 3200, 3200, 1);
        b.bitmapData(2, 1, 4, 0, {static_cast<uint8_t>(i), 1});
    }
    return b.end().bytes();
}

TEST(ConvertBounds, PlacedBitmapsAreCountedByTheirBoxes) {
    // 655,360 pixels of boxes, 10 or 20 of bitmaps, in either level.
    for (const Bytes &file : {OnePixelBitmapsOverTheFrame(10), Level2BitmapsOverTheFrame(10)}) {
        for (const Format format : {Format::Svg, Format::Png, Format::Pdf}) {
            if (!vswpgconv::FormatAvailable(format)) continue;
            SCOPED_TRACE(std::string(vswpgconv::FormatName(format)) + (file[10] == 2 ? ", level 2" : ", level 1"));
            vswpgconv::ConvertOptions options = In(format);
            options.maxBitmapPixels = 300000;
            const vswpgconv::ConvertResult bounded = Convert(file, options);
            if (format == Format::Pdf) {
                // The PDF embeds the bitmaps' own pixels, which its viewer scales.
                EXPECT_EQ(bounded.status, Status::Ok) << bounded.message;
                continue;
            }
            EXPECT_EQ(bounded.status, Status::Bound);
            EXPECT_FALSE(vswpgconv::AboutOutput(bounded.status));
            EXPECT_NE(bounded.message.find("raise --max-bitmap-pixels"), std::string::npos) << bounded.message;
            options.maxBitmapPixels = 655360;
            EXPECT_EQ(Convert(file, options).status, Status::Ok);
        }
    }
    // The work a PNG's drawing is estimated at, too, grows with the box.
    vswpgconv::VectorPicture frame;
    frame.header.right = 32767;
    frame.header.top = 32767;
    vswpgconv::PlacedBitmap placed;
    placed.right = 32767;
    placed.top = 32767;
    const vswpgconv::RasterSize raster{2621, 2621};
    EXPECT_GE(vswpgconv::BitmapWork(frame, placed, raster), 2621.0 * 2621.0);
}

TEST(ConvertBounds, APdfHoldsAtMostMaxPagesEveryOtherFormatOne) {
    WpgBuilder b;
    b.start(100, 100);
    for (int i = 0; i < 30; ++i) b.line(0, 0, 100, static_cast<int16_t>(i)).end();  // 30 pages of a line
    const Bytes file = b.endOfData().bytes();
    vswpgconv::ConvertOptions pdf = In(Format::Pdf);
    if (vswpgconv::FormatAvailable(Format::Pdf)) {
        pdf.maxPages = 30;
        EXPECT_EQ(Convert(file, pdf).status, Status::Ok);
        pdf.maxPages = 29;
        const vswpgconv::ConvertResult bounded = Convert(file, pdf);
        EXPECT_EQ(bounded.status, Status::Bound);
        EXPECT_NE(bounded.message.find("more than 29 pages"), std::string::npos) << bounded.message;
        EXPECT_NE(bounded.message.find("raise --max-pages"), std::string::npos) << bounded.message;
        pdf.page = 30;  // one page asked for
        EXPECT_EQ(Convert(file, pdf).status, Status::Ok);
    }
    vswpgconv::ConvertOptions svg = In(Format::Svg);
    svg.maxPages = 1;
    svg.page = 30;
    EXPECT_EQ(Convert(file, svg).status, Status::Ok);
}

TEST(ConvertBounds, AnSvgHoldsAtMostMaxElements) {
    // The document and its background are two elements, each line one more.
    const auto lines = [](int count) {
        WpgBuilder b;
        b.start(100, 100);
        for (int i = 0; i < count; ++i) b.line(0, 0, 100, static_cast<int16_t>(i));
        return b.end().endOfData().bytes();
    };
    vswpgconv::ConvertOptions options = In(Format::Svg);
    options.maxSvgElements = 10;
    vswpgconv::StringSink sink;
    EXPECT_EQ(wpgtest::ConvertInto(lines(8), options, sink).status, Status::Ok);
    size_t elements = 0;
    for (size_t at = sink.text.find('<'); at != std::string::npos; at = sink.text.find('<', at + 1))
        elements += std::isalpha(static_cast<unsigned char>(sink.text[at + 1])) ? 1 : 0;
    EXPECT_EQ(elements, 10u);
    const vswpgconv::ConvertResult bounded = Convert(lines(9), options);
    EXPECT_EQ(bounded.status, Status::Bound);
    EXPECT_NE(bounded.message.find("more than 10 elements"), std::string::npos) << bounded.message;
    EXPECT_NE(bounded.message.find("raise --max-elements"), std::string::npos) << bounded.message;
    EXPECT_EQ(vswpgconv::kMaxSvgElements, 1000000u) << "what librsvg opens";
}

// A sink whose every write fails, as a full disk does.
class FullSink : public vswpgconv::OutputSink {
protected:
    bool DoWrite(const void *, size_t) override {
        Fail("No space left on device");
        return false;
    }
};

TEST(ConvertBounds, ABoundReachedIsNoFailedWrite) {
    const Bytes file = WpgBuilder().start(100, 100).line(0, 0, 100, 100).end().endOfData().bytes();
    vswpgconv::ConvertOptions options = In(Format::Svg);
    options.maxOutputBytes = 100;
    const vswpgconv::ConvertResult bounded = Convert(file, options);
    EXPECT_EQ(bounded.status, Status::Bound);
    EXPECT_FALSE(vswpgconv::AboutOutput(bounded.status));
    EXPECT_NE(bounded.message.find("raise --max-output"), std::string::npos) << bounded.message;
    FullSink full;
    const vswpgconv::ConvertResult failed = wpgtest::ConvertInto(file, In(Format::Svg), full);
    EXPECT_EQ(failed.status, Status::OutputFailed);
    EXPECT_TRUE(vswpgconv::AboutOutput(failed.status));
    EXPECT_EQ(failed.message, "No space left on device");
}

}  // namespace
