// wpgconv convert as a user meets it: each format from the extension or --format, standard
// output, usage errors (exit 2) and pictures that cannot be converted (exit 1), always in one line
// and without leaving OUT behind, and every golden picture converted or refused that way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "run_program.h"
#include "wpg_builder.h"

namespace {

#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif

using wpgtest::Bytes;
using wpgtest::ProgramResult;
using wpgtest::Slurp;
using wpgtest::WpgBuilder;

using wpgtest::Wpgconv;

// The first newline must also be the last character: "a\n" passes, while "", "a" and "a\nb\n"
// fail.
bool OneLine(const std::string &s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

// Any failure of stat counts as absent, so a link whose target is gone does too.
bool Exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}


// Each test gets its own fixture object, so SetUp makes a new folder for it, and Path and Write
// put the test's files there.
class ConvertCli : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so folder_ and dir_ stay empty, and gtest then
        // leaves the test body out.
        if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
        folder_ = std::make_unique<wpgtest::TempFolder>("wpgconv-convert");
        dir_ = folder_->path();
    }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    std::string Write(const std::string &name, const Bytes &bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // flushed before the path is handed to a program that reads it.
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }
    static std::string Sample() { return std::string(VSWPG_SOURCE_DIR) + "/samples/sample.wpg"; }

    // A pointer, because the folder is made in SetUp and only once the skip check has passed.
    std::unique_ptr<wpgtest::TempFolder> folder_;
    std::string dir_;
};

TEST_F(ConvertCli, WritesEachFormatFromTheExtensionOrTheOption) {
    struct Case {
        std::vector<std::string> args;
        std::string out, magic;
    };
#if VSWPG_HAVE_CAIRO
    const bool cairo = true;
#else
    const bool cairo = false;
#endif
    // b.out has an extension that names no format, so --format must decide; c.SVG needs the
    // extension matched without regard to case.
    std::vector<Case> cases = {
        {{}, "a.svg", "<?xml"},
        {{"--format", "svg", "--scale", "2"}, "b.out", "<?xml"},
        {{"--page", "1"}, "c.SVG", "<?xml"},
    };
    if (cairo) {
        cases.push_back({{}, "d.png", "\x89PNG"});
        cases.push_back({{"--dpi", "48"}, "e.pdf", "%PDF-"});
        // The option wins over the extension: a file called .pdf must hold a PNG. This case also
        // covers the spelling with an equals sign.
        cases.push_back({{"--format=png"}, "f.pdf", "\x89PNG"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {"convert", Sample(), Path(c.out)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult r = Wpgconv(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the file begins with the magic.
        EXPECT_EQ(Slurp(Path(c.out)).rfind(c.magic, 0), 0u);
    }
    // "-" has no extension to tell the format, hence --format. The comparison below needs a.svg,
    // which the first case wrote with no options, so that case has to stay and keep its defaults.
    const ProgramResult r = Wpgconv({"convert", Sample(), "-", "--format", "svg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Slurp(Path("a.svg"))) << "standard output holds the same document";

    const ProgramResult help = Wpgconv({"convert", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--format F"), std::string::npos);
    EXPECT_NE(help.out.find(cairo ? "Every format is available" : "This build has no Cairo"), std::string::npos);
}

TEST_F(ConvertCli, UsageErrorsExitTwoInOneLine) {
    const std::string out = Path("x.svg");
    // These are the arguments after "convert". "-" alone fails for want of a format, "2x" for what
    // follows the number, and --scale with --dpi although each is valid alone.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {Sample()},
        {Sample(), out, "extra"},
        {Sample(), Path("x.gif")},
        {Sample(), Path("noextension")},
        {Sample(), "-"},
        {Sample(), out, "--format", "gif"},
        {Sample(), out, "--scale", "0"},
        {Sample(), out, "--scale", "-1"},
        {Sample(), out, "--scale", "nan"},
        {Sample(), out, "--scale", "101"},
        {Sample(), out, "--scale", "2x"},
        {Sample(), out, "--dpi", "0"},
        {Sample(), out, "--dpi", "1.5"},
        {Sample(), out, "--scale", "2", "--dpi", "96"},
        {Sample(), out, "--page", "0"},
        {Sample(), out, "--page", "-1"},
        {Sample(), out, "--type", "x"},
        {Sample(), out, "--bogus"},
    };
    for (const std::vector<std::string> &c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.begin(), c.end());
        const ProgramResult r = Wpgconv(args);
        SCOPED_TRACE(::testing::PrintToString(c));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find("wpgconv convert --help"), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(out));
    }
}

TEST_F(ConvertCli, PicturesThatCannotBeConvertedExitOneAndLeaveNoOutput) {
    // A page that starts and ends with nothing drawn on it is what gives "no picture found".
    WpgBuilder noPicture;
    noPicture.start(100, 100).end().endOfData();
    WpgBuilder huge;
    // At 1,200 units an inch the frame is 25 inches square, so --dpi 1200 asks for 30,000 pixels a
    // side, 900 million in all.
    huge.start(30000, 30000).line(0, 0, 1, 1).endOfData();
    WpgBuilder twoPages;
    // The line after end() belongs to a second page, with no second start().
    twoPages.start(100, 100).line(0, 0, 1, 1).end().line(50, 50, 100, 100).endOfData();
    const std::string empty = Write("nopicture.wpg", noPicture.bytes());
    const std::string big = Write("huge.wpg", huge.bytes());
    const std::string two = Write("two.wpg", twoPages.bytes());
    const std::string depth = Write("depth32.wpg", WpgBuilder().start(1, 1).bitmap(1, 1, 32, {1, 0, 1, 0}).bytes());
    struct Case {
        std::vector<std::string> args;
        std::string words;
    };
    // OUT must stay the second argument of each case, since the loop looks for args[1] afterwards.
    std::vector<Case> cases = {
        {{Path("missing.wpg"), Path("o.svg")}, "cannot open the file"},
        {{empty, Path("o.svg")}, "no picture found"},
        {{two, Path("o.svg"), "--page", "3"}, "page 3 does not exist (the picture has 2 pages)"},
        {{depth, Path("o.svg")}, "32 bits per pixel"},
        {{Sample(), Path("missing-folder/o.svg")}, "cannot create the file"},
        {{Sample(), Path("o.svg"), "--type", "1"}, "not one this filter reads"},
    };
#if VSWPG_HAVE_CAIRO
    cases.push_back({{big, Path("o.png"), "--dpi", "1200"}, "above the limit"});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult r = Wpgconv(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(c.args[1]));
    }

    // A picture refused before anything is written leaves an existing OUT as it was.
    std::ofstream(Path("kept.svg")) << "kept";
    EXPECT_EQ(Wpgconv({"convert", empty, Path("kept.svg")}).status, 1);
    EXPECT_EQ(Slurp(Path("kept.svg")), "kept");

    // The second page alone.
    const ProgramResult r = Wpgconv({"convert", two, "-", "--format", "svg", "--page", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The point 50,50 is the middle of a frame of 100 units, where flipping y changes nothing, so
    // x1 and y1 are equal. Page 1's line starts at 0,0 and would not match.
    EXPECT_NE(r.out.find("<line x1=\"4.5\" y1=\"4.5\""), std::string::npos) << r.out;
}

// Every golden picture converts to SVG (a truncated one with one warning line), or is refused with
// one line and no file; in shares that run at the same time.
class ConvertCliGolden : public ConvertCli, public ::testing::WithParamInterface<int> {};

TEST_P(ConvertCliGolden, EveryGoldenPictureConvertsOrIsRefusedInOneLine) {
    const std::vector<std::string> pictures = wpgtest::GoldenPictures(GetParam());
    if (pictures.empty()) GTEST_SKIP() << "no golden pictures in " << VSWPG_SHARED_DIR;
    std::vector<std::string> names;
    // The stem drops the folder and the extension, so that NAME.wpg can be paired with NAME.args.
    for (const std::string &path : pictures) names.push_back(std::filesystem::path(path).stem().string());
    const std::string folder = std::string(VSWPG_SHARED_DIR) + "/golden";
    int converted = 0, refused = 0;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const std::string out = Path(name + ".svg");
        std::vector<std::string> args = {"convert", folder + "/" + name + ".wpg", out};
        // Words are split at white space alone, and quotes mean nothing, so an argument in
        // NAME.args cannot hold a space.
        std::istringstream extra(Slurp(folder + "/" + name + ".args"));
        for (std::string word; extra >> word;) args.push_back(word);
        // Not const, as the page note is cut from r.err below. The cut runs from the start of the
        // note's line to the end of the text: a warning line before it survives with its newline,
        // but anything after it would go too.
        ProgramResult r = Wpgconv(args);
        // A picture of several pages also says that only the first was written.
        if (const size_t note = r.err.find(": wrote page 1 of "); note != std::string::npos)
            r.err.erase(r.err.rfind('\n', note) == std::string::npos ? 0 : r.err.rfind('\n', note) + 1);
        // Whatever is left in r.err after a success may only be the one warning about a truncated
        // file.
        if (r.status == 0) {
            if (!r.err.empty()) {
                EXPECT_TRUE(OneLine(r.err)) << r.err;
                EXPECT_NE(r.err.find(": warning: the file ends before the picture does"), std::string::npos) << r.err;
            }
            EXPECT_EQ(Slurp(out).rfind("<?xml", 0), 0u);
            ++converted;
        } else {
            // Exactly 1: a usage error, which exits 2, is no refusal of the picture.
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(OneLine(r.err)) << r.err;
            EXPECT_FALSE(Exists(out));
            ++refused;
        }
        // After a refusal there is nothing to remove, and the failed call is ignored.
        unlink(out.c_str());
    }
    // This holds for each share by itself, so a share whose pictures were all refused fails.
    EXPECT_GT(converted, 0);
    RecordProperty("converted", converted);
    RecordProperty("refused", refused);
}

// Range leaves out its end: with 4 shares the parameters would be 0 to 3, each a test of its own
// that can be run separately.
INSTANTIATE_TEST_SUITE_P(Shares, ConvertCliGolden, ::testing::Range(0, wpgtest::kGoldenShares));

}  // namespace
