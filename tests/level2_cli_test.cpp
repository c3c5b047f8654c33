// wpgconv and the level of a picture: byte 10 of the header sends a file to the level-1 filter or to
// the level-2 reader, in every command, and refuses any other level in one line before anything is
// written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "wpg2_builder.h"

namespace {

#ifndef VSWPG_WPGCONV
// Lets the file compile when the build gives no program path; SetUp looks at the value before a
// test runs anything.
#define VSWPG_WPGCONV ""
#endif

using wpgtest::ProgramResult;

using wpgtest::Wpgconv;

// True when the first newline is also the last character. "a\n" passes; "a" has no newline, and
// "a\nb\n" has its first newline too early.
bool OneLine(const std::string &s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

// A small level-2 picture: a red square with a square hole, outlined in blue.
wpg2test::Bytes Picture(uint8_t level = 2) {
    wpg2test::FileHeader header;
    // Only the number in the header changes, the records stay those of level 2. A refusal of level
    // 3 can then come from nothing but the header.
    header.majorVersion = level;
    wpg2test::Wpg2Builder b(0, header);
    // The compound path counts two parts, so both squares must follow it directly. Their corners
    // run the same way round: a rule that counts windings would fill the inner square, and only
    // the even-odd rule leaves the hole. The pen and brush come first because they apply to what
    // is drawn after them.
    b.start(0, 0, 1200, 1200)
        .penColour({0, 0, 255, 0})
        .penSize(24)
        .brushColour({255, 0, 0, 0})
        .compound(wpg2test::Head::Plain(wpg2test::kFramed | wpg2test::kClosed | wpg2test::kFilled), 2)
        .polyline(wpg2test::Head::Plain(0, 2), {{100, 100}, {1100, 100}, {1100, 1100}, {100, 1100}})
        .polyline(wpg2test::Head::Plain(0, 3), {{400, 400}, {800, 400}, {800, 800}, {400, 800}})
        .end();
    return b.bytes();
}

// Gives each test a temporary folder of its own. File names should be made through Path or Write,
// which note them for removal; a file that is not noted would be left behind and keep its folder
// from being removed.
class Level2Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test starts a program that
        // is not there.
        if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the six X characters.
        char pattern[] = "/tmp/wpgconv-level2-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // A noted file may never have been written, as after a refusal. Its unlink then fails, and
        // the result is ignored.
        for (const std::string &f : files_) unlink(f.c_str());
        // The name is still empty when SetUp skipped or could not make the folder. The files go
        // first because rmdir removes only an empty folder.
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    // Notes the name but creates nothing, so a test can ask afterwards whether the program made
    // the file.
    std::string Path(const std::string &name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string Write(const std::string &name, const wpg2test::Bytes &bytes) {
        const std::string path = Path(name);
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before the program is started on it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(Level2Cli, ALevel2PictureConvertsToEveryFormat) {
    const std::string in = Write("p.wpg", Picture());
    const ProgramResult svg = Wpgconv({"convert", in, Path("p.svg")});
    ASSERT_EQ(svg.status, 0) << svg.err;
    // Opened by its plain path, as Path has already noted this name once.
    std::ifstream file(dir_ + "/p.svg");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // 1 inch at 96 pixels an inch; the hole drawn by the even-odd rule, in the brush and pen colours.
    EXPECT_NE(text.find("width=\"96\" height=\"96\""), std::string::npos) << text;
    // The number of colours would not show a filled-in hole; the rule written in the SVG does.
    EXPECT_NE(text.find("fill-rule=\"evenodd\""), std::string::npos) << text;
    EXPECT_NE(text.find("#ff0000"), std::string::npos) << text;
    EXPECT_NE(text.find("#0000ff"), std::string::npos) << text;
    // For these two formats only success and the presence of a file are checked, not the drawing.
    for (const char *format : {"png", "pdf"}) {
        const std::string out = Path(std::string("p.") + format);
        const ProgramResult r = Wpgconv({"convert", in, out});
        EXPECT_EQ(r.status, 0) << format << ": " << r.err;
        EXPECT_TRUE(Exists(out)) << format;
    }
}

TEST_F(Level2Cli, InfoNamesTheLevelAndTraceSaysThereIsNoTrace) {
    const std::string in = Write("p.wpg", Picture());
    const ProgramResult text = Wpgconv({"info", in});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("level:       2"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("1 compound path"), std::string::npos) << text.out;
    const ProgramResult json = Wpgconv({"info", "--json", in});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(OneLine(json.out)) << json.out;
    EXPECT_NE(json.out.find("\"level\": 2"), std::string::npos) << json.out;

    const ProgramResult trace = Wpgconv({"trace", in});
    // Trace fails for such a picture, but with a reason: standard output stays empty, so nothing
    // there can be taken for a trace, and the one line goes to standard error.
    EXPECT_EQ(trace.status, 1);
    EXPECT_EQ(trace.out, "");
    EXPECT_TRUE(OneLine(trace.err)) << trace.err;
    EXPECT_NE(trace.err.find("level-2 picture"), std::string::npos) << trace.err;
}

TEST_F(Level2Cli, AnotherLevelIsRefusedInOneLineAndNothingIsWritten) {
    const std::string in = Write("p.wpg", Picture(3));
    // Path makes no file, so if it exists after the run the program wrote it before refusing.
    const std::string out = Path("p.svg");
    const ProgramResult convert = Wpgconv({"convert", in, out});
    EXPECT_EQ(convert.status, 1);
    EXPECT_TRUE(OneLine(convert.err)) << convert.err;
    EXPECT_NE(convert.err.find("level 3"), std::string::npos) << convert.err;
    EXPECT_FALSE(Exists(out));
    // Info must refuse the same header itself, since it does not go through a conversion.
    const ProgramResult info = Wpgconv({"info", in});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("level 3"), std::string::npos) << info.err;
}

TEST_F(Level2Cli, ACutPictureIsDrawnWithAWarningOrRefusedWhenStrict) {
    wpg2test::Bytes bytes = Picture();
    // The end record takes four bytes, so a cut of twelve also removes eight from the second
    // square.
    bytes.resize(bytes.size() - 12);  // into the second sub-path
    const std::string in = Write("cut.wpg", bytes);
    const ProgramResult r = Wpgconv({"convert", in, Path("cut.svg")});
    // By default a cut picture counts as a success, and the warning is the only sign of it.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    const std::string strictOut = Path("strict.svg");
    const ProgramResult strict = Wpgconv({"convert", "--strict", in, strictOut});
    // The same bytes fail with --strict, and no partial output may be left under the requested
    // name.
    EXPECT_EQ(strict.status, 1) << strict.err;
    EXPECT_FALSE(Exists(strictOut));
}

}  // namespace
