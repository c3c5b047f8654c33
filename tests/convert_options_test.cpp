// The options a user reaches for beside --scale, through wpgconv as the user runs it: a size in
// pixels (--width, --height) fitted with the aspect kept, for one file and for a batch; the
// background a vector picture is drawn on (--background); the pages of a picture of several (info,
// --page all, the note when only the first was written); info of many files; --dpi as a
// resolution; the hints of the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files.h"
#include "png_decode.h"
#include "run_program.h"
#include "wpg_builder.h"

namespace {

#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif

using wpgtest::ProgramResult;

using wpgtest::Wpgconv;

std::string Sample(const std::string &name) { return std::string(VSWPG_SOURCE_DIR) + "/samples/" + name; }

class ConvertOptions : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
        if (Wpgconv({"convert", "--help"}).out.find("Every format is available") == std::string::npos)
            GTEST_SKIP() << "this build writes no PNG";
    }
    wpgtest::TempFolder dir_{"wpgconv-options"};
};

// The sample is 4 x 3 inches (384 x 288 pixels at scale 1), the bitmap sample 16 x 8 pixels: each
// box is met on the side that binds, the other side follows the aspect (rounded).
TEST_F(ConvertOptions, SizeFitsInsideKeepingTheAspect) {
    struct Case {
        const char *sample;
        std::vector<std::string> size;
        uint32_t width, height;
    } const cases[] = {
        {"sample.wpg", {"--width", "800"}, 800, 600},
        {"sample.wpg", {"--height", "300"}, 400, 300},
        {"sample.wpg", {"--width", "800", "--height", "300"}, 400, 300},
        {"sample.wpg", {"--width", "100", "--height", "3000"}, 100, 75},
        {"bitmap.wpg", {"--width", "333"}, 333, 167},
        {"bitmap.wpg", {"--height", "5"}, 10, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.size[0] + " " + c.size[1]);
        const std::string out = dir_.Path("out.png");
        std::vector<std::string> args = {"convert", Sample(c.sample), out};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const ProgramResult r = Wpgconv(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const wpgtest::DecodedPng png = wpgtest::DecodePng(wpgtest::Slurp(out));
        ASSERT_TRUE(png.ok) << png.error;
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
    }
}

// A picture a tenth of an inch wide would need a zoom above --scale's largest for 32767 pixels.
TEST_F(ConvertOptions, SizeBeyondTheLargestZoomIsRefused) {
    wpgtest::WpgBuilder tiny;
    tiny.start(120, 120).line(0, 0, 120, 120).end().endOfData();
    const std::string file = dir_.Write("tiny.wpg", tiny.bytes());
    const ProgramResult r = Wpgconv({"convert", file, dir_.Path("t.svg"), "--width", "32767"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too small for that --width"), std::string::npos) << r.err;
    EXPECT_TRUE(wpgtest::Slurp(dir_.Path("t.svg")).empty());
    EXPECT_EQ(Wpgconv({"convert", file, dir_.Path("t.png"), "--width", "900"}).status, 0);
}

TEST_F(ConvertOptions, SizeInSvgAndPdfUnits) {
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("a.svg"), "--width", "800"}).status, 0);
    EXPECT_NE(wpgtest::Slurp(dir_.Path("a.svg")).find("width=\"800\" height=\"600\""), std::string::npos);
    // 3/4 point a pixel: 600 x 450 points.
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("a.pdf"), "--width", "800"}).status, 0);
    EXPECT_NE(wpgtest::Slurp(dir_.Path("a.pdf")).find("/MediaBox [0 0 600 450]"), std::string::npos);
}

TEST_F(ConvertOptions, BatchFitsEveryFile) {
    const ProgramResult r =
        Wpgconv({"convert", "-o", dir_.Path("out"), "--format", "png", "--width", "120", Sample("sample.wpg"),
                 Sample("bitmap.wpg")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto &[name, height] : {std::pair{"sample.png", 90u}, std::pair{"bitmap.png", 60u}}) {
        const wpgtest::DecodedPng png = wpgtest::DecodePng(wpgtest::Slurp(dir_.Path("out/") + name));
        ASSERT_TRUE(png.ok) << name << ": " << png.error;
        EXPECT_EQ(png.width, 120u) << name;
        EXPECT_EQ(png.height, height) << name;
    }
}

TEST_F(ConvertOptions, SizeUsageErrors) {
    for (const std::vector<std::string> &bad : std::vector<std::vector<std::string>>{
             {"--width", "0"}, {"--height", "-3"}, {"--width", "32768"}, {"--width", "1.5"}, {"--width", "x"},
             {"--width", "10", "--scale", "2"}, {"--height", "10", "--dpi", "300"}}) {
        std::vector<std::string> args = {"convert", Sample("sample.wpg"), dir_.Path("bad.png")};
        args.insert(args.end(), bad.begin(), bad.end());
        const ProgramResult r = Wpgconv(args);
        EXPECT_EQ(r.status, 2) << bad[0] << " " << bad[1];
        EXPECT_NE(r.err.find(bad[0]), std::string::npos) << r.err;
    }
}

// The sample's corner is background: with none it is transparent and the drawing is not; a colour
// replaces the picture's white. The SVG loses its ground rectangle and keeps the drawing.
TEST_F(ConvertOptions, BackgroundNoneOrAColour) {
    const std::string none = dir_.Path("none.png"), pink = dir_.Path("pink.png");
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), none, "--background", "none"}).status, 0);
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), pink, "--background", "#F0c"}).status, 0);
    const wpgtest::DecodedPng clear = wpgtest::DecodePng(wpgtest::Slurp(none));
    const wpgtest::DecodedPng coloured = wpgtest::DecodePng(wpgtest::Slurp(pink));
    ASSERT_TRUE(clear.ok && coloured.ok);
    EXPECT_EQ(clear.pixel(2, 2)[3], 0);
    // The house's yellow, opaque, in the middle of its wall.
    const uint8_t *wall = clear.pixel(clear.width / 4, clear.height * 2 / 3);
    EXPECT_EQ(wall[3], 255);
    EXPECT_GT(wall[0], 200);
    const uint8_t *corner = coloured.pixel(2, 2);
    EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2], corner[3]}), (std::vector<int>{255, 0, 204, 255}));

    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("none.svg"), "--background", "none"}).status, 0);
    const std::string svg = wpgtest::Slurp(dir_.Path("none.svg"));
    EXPECT_EQ(svg.find("<rect x=\"0\" y=\"0\""), std::string::npos);
    EXPECT_NE(svg.find("<path d=\"M"), std::string::npos);
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("plain.svg")}).status, 0);
    EXPECT_NE(wpgtest::Slurp(dir_.Path("plain.svg")).find("<rect x=\"0\" y=\"0\""), std::string::npos);

    for (const char *bad : {"pink", "#12345", "#ggg", ""}) {
        const ProgramResult r = Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("bad.png"), "--background", bad});
        EXPECT_EQ(r.status, 2) << bad;
    }
}

// Three pages, each closed by an end record.
std::string ThreePages(wpgtest::TempFolder &dir) {
    wpgtest::WpgBuilder b;
    b.start(100, 100).line(0, 0, 10, 10).end().line(50, 50, 100, 100).end().line(0, 100, 100, 0).end().endOfData();
    return dir.Write("three.wpg", b.bytes());
}

TEST_F(ConvertOptions, InfoCountsThePages) {
    const std::string three = ThreePages(dir_);
    const ProgramResult text = Wpgconv({"info", three});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\npages:       3\n"), std::string::npos) << text.out;
    const ProgramResult json = Wpgconv({"info", "--json", three});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(", \"pages\": 3}\n"), std::string::npos) << json.out;
}

TEST_F(ConvertOptions, EveryPageOrANoteOfTheOthers) {
    const std::string three = ThreePages(dir_);
    const ProgramResult all = Wpgconv({"convert", three, dir_.Path("p.png"), "--page", "all"});
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char *name : {"p-1.png", "p-2.png", "p-3.png"})
        EXPECT_TRUE(wpgtest::DecodePng(wpgtest::Slurp(dir_.Path(name))).ok) << name;
    EXPECT_TRUE(wpgtest::Slurp(dir_.Path("p-4.png")).empty());
    EXPECT_TRUE(wpgtest::Slurp(dir_.Path("p.png")).empty());
    // The pages differ: each holds its own line.
    EXPECT_NE(wpgtest::Slurp(dir_.Path("p-1.png")), wpgtest::Slurp(dir_.Path("p-2.png")));

    const ProgramResult first = Wpgconv({"convert", three, dir_.Path("one.svg")});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("wrote page 1 of 3"), std::string::npos) << first.err;
    // Asked for a page, or a PDF that holds them all: nothing to say.
    EXPECT_EQ(Wpgconv({"convert", three, dir_.Path("two.svg"), "--page", "2"}).err, "");
    EXPECT_EQ(Wpgconv({"convert", three, dir_.Path("all.pdf")}).err, "");
    EXPECT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("s.svg")}).err, "");

    EXPECT_EQ(Wpgconv({"convert", three, "-", "--format", "svg", "--page", "all"}).status, 2);
}

TEST_F(ConvertOptions, InfoOfManyFiles) {
    const ProgramResult text = Wpgconv({"info", Sample("sample.wpg"), Sample("bitmap.wpg")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("pages:       1\n\nfile:"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("bitmap.wpg"), std::string::npos);
    // One object a line, and a file that fails does not stop the others.
    const ProgramResult json = Wpgconv({"info", "--json", Sample("sample.wpg"), dir_.Path("missing.wpg"),
                                        Sample("bitmap.wpg")});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;
    EXPECT_NE(json.err.find("missing.wpg"), std::string::npos);
}

// The pHYs chunk's pixels a metre (unit 1), or 0 when there is none.
uint32_t PngPixelsPerMetre(const std::string &png) {
    const size_t at = png.find("pHYs");
    if (at == std::string::npos || at + 13 > png.size() || png[at + 12] != 1) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(png[at + 4 + i]);
    return v;
}

// 300 an inch is 11811 a metre. The PDF page of the 4 x 3 inch sample stays 288 x 216 points
// whatever the resolution, and the 16 x 8 pixel bitmap's at 12 x 6 (96 an inch) too.
TEST_F(ConvertOptions, DpiIsAResolution) {
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("v.png"), "--dpi", "300"}).status, 0);
    const std::string vector = wpgtest::Slurp(dir_.Path("v.png"));
    EXPECT_EQ(wpgtest::DecodePng(vector).width, 1200u);
    EXPECT_EQ(PngPixelsPerMetre(vector), 11811u);
    ASSERT_EQ(Wpgconv({"convert", Sample("bitmap.wpg"), dir_.Path("b.png"), "--dpi", "300"}).status, 0);
    EXPECT_EQ(PngPixelsPerMetre(wpgtest::Slurp(dir_.Path("b.png"))), 11811u);
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("z.png"), "--scale", "2"}).status, 0);
    EXPECT_EQ(PngPixelsPerMetre(wpgtest::Slurp(dir_.Path("z.png"))), 0u);

    for (const char *dpi : {"300", "72", "1200"}) {
        ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("v.pdf"), "--dpi", dpi}).status, 0);
        EXPECT_NE(wpgtest::Slurp(dir_.Path("v.pdf")).find("/MediaBox [0 0 288 216]"), std::string::npos) << dpi;
        ASSERT_EQ(Wpgconv({"convert", Sample("bitmap.wpg"), dir_.Path("b.pdf"), "--dpi", dpi}).status, 0);
        EXPECT_NE(wpgtest::Slurp(dir_.Path("b.pdf")).find("/MediaBox [0 0 12 6]"), std::string::npos) << dpi;
    }
    // The zoom still grows the page.
    ASSERT_EQ(Wpgconv({"convert", Sample("sample.wpg"), dir_.Path("z.pdf"), "--scale", "2"}).status, 0);
    EXPECT_NE(wpgtest::Slurp(dir_.Path("z.pdf")).find("/MediaBox [0 0 576 432]"), std::string::npos);
}

// A batch option without -o says what is missing; the help of convert shows the batch's options.
TEST_F(ConvertOptions, BatchOptionsWithoutAFolderAndInTheHelp) {
    for (const char *option : {"-r", "--jobs=2", "--report"}) {
        const ProgramResult r = Wpgconv({"convert", option, Sample("sample.wpg"), dir_.Path("x.svg")});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find("is an option of the batch form"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("-o DIR"), std::string::npos) << r.err;
    }
    const ProgramResult help = Wpgconv({"convert", "--help"});
    for (const char *option : {"--recursive", "--jobs", "--report", "--width", "--background"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
