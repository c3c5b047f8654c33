// The one status of a conversion, for every format: what the filter refuses, what the picture
// lacks, a bound, a page that does not exist, an output that cannot be written. Each is decided
// where it happens and reaches the caller unchanged, with its one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/sink/output_sink.h"
#include "convert_fixture.h"
#include "picture_fixture.h"
#include "wpg_builder.h"

namespace {

using vswpgconv::ConvertOptions;
using vswpgconv::Format;
using vswpgconv::Status;
using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

// A sink whose every write fails, as a full disk does.
class FullDisk : public vswpgconv::OutputSink {
protected:
    // Failing on the very first call means no byte of any format is ever accepted, so the
    // converter has to report the sink's failure whichever writer is running.
    bool DoWrite(const void *, size_t) override {
        // The test below compares the final message with this text exactly, so the two strings
        // must change together.
        Fail("No space left on device");
        return false;
    }
};

// One diagonal line on a 1200 x 1200 unit page, closed by both end records, so neither truncation
// nor an empty picture can decide the status.
Bytes Vector() { return WpgBuilder().start(1200, 1200).line(0, 0, 1200, 1200).end().endOfData().bytes(); }
// 4 x 2 pixels at eight bits, complete, with one index a pixel.
Bytes Bitmap() { return wpgtest::BitmapFile(4, 2, 8, {{1, 2, 3, 4}, {4, 3, 2, 1}}); }

// Formats this build lacks are left out, so the loops over this list test only what can be written
// here.
std::vector<Format> Formats() {
    std::vector<Format> formats;
    for (Format f : {Format::Svg, Format::Png, Format::Pdf})
        if (vswpgconv::FormatAvailable(f)) formats.push_back(f);
    return formats;
}

TEST(ConvertStatus, EachEndHasItsOwnStatusInEveryFormat) {
    struct Case {
        const char *what;
        Bytes file;
        ConvertOptions options;
        Status status;
        // Searched for as a substring, so the rest of the wording may change freely.
        const char *words;  // part of the message
    };
    ConvertOptions page2, strict, smallOutput, fewPixels;
    page2.page = 2;
    strict.strict = true;
    smallOutput.maxOutputBytes = 100;
    // The 4 x 2 bitmap has 8 pixels, twice this bound.
    fewPixels.maxPixels = 4;
    // The record declares 30 x 30 pixels but carries no pixel data. The same bytes serve two
    // cases: Partial by default and Truncated under strict, so only the option makes the
    // difference.
    const Bytes cutShort = WpgBuilder().start(100, 100).bitmap(30, 30, 8, {}).endOfData().bytes();
    const Case cases[] = {
        {"protected", WpgBuilder().protection(1).start(9, 9).line(0, 0, 1, 1).bytes(), {}, Status::Refused,
         "protected"},
        {"no drawing record", WpgBuilder().start(9, 9).end().endOfData().bytes(), {}, Status::NoPicture, "no picture"},
        {"a depth not converted", wpgtest::BitmapFile(1, 1, 32, {{0, 0, 0, 0}}), {}, Status::Unsupported, "bits"},
        {"page 2 of a vector picture", Vector(), page2, Status::NoSuchPage, "page 2 does not exist"},
        {"page 2 of a bitmap", Bitmap(), page2, Status::NoSuchPage, "page 2 does not exist"},
        {"cut short", cutShort, {}, Status::Partial, "ends before the picture does"},
        {"cut short, strict", cutShort, strict, Status::Truncated, "(--strict)"},
        {"a bitmap above the pixel bound", Bitmap(), fewPixels, Status::Bound, "pixels"},
    };
    for (const Format format : Formats()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(vswpgconv::FormatName(format)) + ": " + c.what);
            ConvertOptions options = c.options;
            // Set on a copy, because the table is const and each case runs again for the next
            // format.
            options.format = format;
            const wpgtest::Converted r = wpgtest::ConvertBytes(c.file, options);
            EXPECT_EQ(r.result.status, c.status) << r.result.message;
            EXPECT_NE(r.result.message.find(c.words), std::string::npos) << r.result.message;
            // The message must stay on one line, whatever the status.
            EXPECT_EQ(r.result.message.find('\n'), std::string::npos);
        }
        // The output bound is a bound, not a failed write.
        SCOPED_TRACE(vswpgconv::FormatName(format));
        ConvertOptions options = smallOutput;
        options.format = format;
        const wpgtest::Converted big = wpgtest::ConvertBytes(Vector(), options);
        EXPECT_EQ(big.result.status, Status::Bound) << big.result.message;
        EXPECT_NE(big.result.message.find("--max-output"), std::string::npos) << big.result.message;
    }
}

TEST(ConvertStatus, ASinkThatFailsIsAnOutputFailureInItsOwnWords) {
    for (const Format format : Formats()) {
        // Both kinds of picture are tried, since a vector and a bitmap may reach the sink by
        // different paths.
        for (const Bytes &file : {Vector(), Bitmap()}) {
            SCOPED_TRACE(vswpgconv::FormatName(format));
            ConvertOptions options;
            options.format = format;
            FullDisk disk;
            const vswpgconv::ConvertResult r = wpgtest::ConvertInto(file, options, disk);
            EXPECT_EQ(r.status, Status::OutputFailed) << r.message;
            // Equality, not a search: nothing may be added around the sink's own words.
            EXPECT_EQ(r.message, "No space left on device");
        }
    }
}

TEST(ConvertStatus, APngAboveItsRasterBoundIsABound) {
    // This test names its format instead of asking Formats(), so it must check for PNG itself.
    if (!vswpgconv::FormatAvailable(Format::Png)) GTEST_SKIP() << "this build has no Cairo";
    ConvertOptions options;
    options.format = Format::Png;
    // At 96 pixels an inch and 1200 units an inch the picture is 96 x 96, or 9216 pixels, far
    // above 100.
    options.maxPixels = 100;
    const wpgtest::Converted r = wpgtest::ConvertBytes(Vector(), options);
    EXPECT_EQ(r.result.status, Status::Bound) << r.result.message;
    EXPECT_NE(r.result.message.find("--max-pixels"), std::string::npos) << r.result.message;
}

}  // namespace
