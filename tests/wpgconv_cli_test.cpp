// wpgconv as a user meets it: exit statuses, one-line errors naming the file, help and version,
// and the trace it prints being the recorder's to the byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "host/trace_recorder.h"
#include "reader/palette.h"
#include "vswpg/vswpg.h"
#include "run_program.h"
#include "wpg_builder.h"

namespace {

#ifndef VSWPG_WPGCONV
// An empty path keeps the tests compiling when the build passes no program; SetUp turns it into a
// skip, so an empty command name is never run.
#define VSWPG_WPGCONV ""
#endif

using RunResult = wpgtest::ProgramResult;

// The program's path goes first as argv[0], so callers list just the arguments, and an empty list
// stands for a bare wpgconv. The result keeps standard output and standard error apart, which the
// tests rely on.
RunResult Wpgconv(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {VSWPG_WPGCONV};
    argv.insert(argv.end(), args.begin(), args.end());
    return wpgtest::RunProgram(argv);
}

// True if the first newline is also the last character: "a\n" passes, while "a", "a\nb\n" and an
// empty string fail. The empty test must come first, because back() on an empty string is
// undefined.
bool OneLine(const std::string &s) {
    return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1;
}

class WpgconvCli : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body does not run, so no test reaches Write
        // with a null folder_.
        if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
        folder_ = std::make_unique<wpgtest::TempFolder>("wpgconv-cli");
        dir_ = folder_->path();
    }
    std::string Write(const std::string &name, const wpgtest::Bytes &bytes) { return folder_->Write(name, bytes); }
    // Two lines in a 100 by 50 frame. InfoDescribesAVectorPicture expects exactly this frame, this
    // line count and no palette, so a change here must be carried over there.
    static wpgtest::Bytes Picture() {
        wpgtest::WpgBuilder b;
        b.start(100, 50).line(1, 2, 3, 4).line(5, 6, 7, 8).end().endOfData();
        return b.bytes();
    }

    // A pointer, so that the folder is made only after the skip check. Each test has its own
    // fixture object and so its own folder.
    std::unique_ptr<wpgtest::TempFolder> folder_;
    std::string dir_;
};

TEST_F(WpgconvCli, HelpEverywhere) {
    const RunResult global = Wpgconv({"--help"});
    EXPECT_EQ(global.status, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the help text free to change. The other tests use the same idiom.
    EXPECT_EQ(global.out.rfind("Usage: wpgconv COMMAND", 0), 0u) << global.out;
    EXPECT_NE(global.out.find("  trace "), std::string::npos);
    EXPECT_NE(global.out.find("  info "), std::string::npos);
    EXPECT_TRUE(global.err.empty());

    for (const char *command : {"trace", "info"}) {
        SCOPED_TRACE(command);
        const std::string usage = std::string("Usage: wpgconv ") + command;
        // Four ways of asking for the same help. "somefile" is not created here, so the last form
        // also shows that --help wins before the file is opened.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{command, "--help"}, {command, "-h"}, {"help", command},
              {command, "somefile", "--help"}}) {
            const RunResult r = Wpgconv(args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        }
    }

    // Without a command the usage text is an error: it goes to standard error with status 2, where
    // a requested --help uses standard output and status 0.
    const RunResult none = Wpgconv({});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.out.empty());
    EXPECT_NE(none.err.find("Usage: wpgconv"), std::string::npos);
}

TEST_F(WpgconvCli, VersionNamesTheLibraryBuild) {
    const RunResult r = Wpgconv({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The newline belongs to the expected prefix, so a longer version that merely starts with this
    // one does not match.
    EXPECT_EQ(r.out.rfind(std::string("wpgconv ") + VSWPG_VERSION_STRING + "\n", 0), 0u) << r.out;
    // VwGetInfo is given no buffer size, so the arrays must be large enough: 11 characters and 8
    // characters, the lengths of __DATE__ and __TIME__, each with its terminator.
    char date[12] = {};
    char time[9] = {};
    VwGetInfo(date, VW_INFO_BUILD_DATE, nullptr);
    VwGetInfo(time, VW_INFO_BUILD_TIME, nullptr);
    // The same build made the static library of this test and the shared one wpgconv loads.
    EXPECT_NE(r.out.find(std::string("built ") + date + " " + time + "\n"), std::string::npos) << r.out;
}

TEST_F(WpgconvCli, UsageErrorsExitTwoWithOneLine) {
    // A readable picture, so that the failures below come from the arguments and not from the
    // file. Among them, 4294967296 is 2^32, one more than 32 bits can hold, and 12x is a number
    // with trailing text.
    const std::string file = Write("p.wpg", Picture());
    const std::vector<std::vector<std::string>> cases = {
        {"trace"},
        {"trace", file, file},
        {"trace", file, "--bogus"},
        {"trace", file, "--stop", "--resume"},
        {"trace", file, "--type"},
        {"trace", file, "--type", "12x"},
        {"trace", file, "--type", "4294967296"},
        {"trace", file, "--stop=1"},
        {"info"},
        {"info", file, "--stop"},
        {"convert-to-nothing", file},
        {"--bogus"},
    };
    for (const auto &args : cases) {
        std::string joined;
        for (const std::string &a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult r = Wpgconv(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_TRUE(OneLine(r.err)) << r.err;
        EXPECT_EQ(r.err.rfind("wpgconv: ", 0), 0u) << r.err;
    }
}

TEST_F(WpgconvCli, PictureErrorsExitOneWithOneLineNamingTheFile) {
    wpgtest::WpgBuilder type48;
    type48.secondTypeByte(48).start(10, 10).line(0, 0, 1, 1);
    wpgtest::WpgBuilder protectedFile;
    protectedFile.protection(1).start(10, 10).line(0, 0, 1, 1);
    wpgtest::WpgBuilder noPicture;
    noPicture.start(10, 10).end().endOfData();
    wpgtest::WpgBuilder emptyFrame;
    emptyFrame.line(0, 0, 1, 1).endOfData();
    // extra follows the file name on the command line; reason is the beginning of the message
    // expected after the path.
    struct Case {
        std::string file;
        std::vector<std::string> extra;
        std::string reason;
    };
    const std::string missing = dir_ + "/no-such.wpg";
    // The order matters: the trace check after the loop takes t48.wpg as cases[2].
    const Case cases[] = {
        {missing, {}, "cannot open the file: No such file or directory"},
        {dir_, {}, "cannot open the file: Is a directory"},
        {Write("t48.wpg", type48.bytes()), {}, "unsupported WPG file (its second type byte is 48)"},
        {Write("prot.wpg", protectedFile.bytes()), {}, "protected (encrypted) file"},
        {Write("p0.wpg", Picture()), {"--type", "0"}, "file type 0 is not one this filter reads"},
        {Write("none.wpg", noPicture.bytes()), {}, "no picture found"},
        {Write("frame.wpg", emptyFrame.bytes()), {}, "the picture was given up: its frame is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> args = {"info", c.file};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // args is kept between the two passes, so false must come first: the second pass repeats
        // the command with --json added. Errors stay plain text on standard error either way.
        for (bool json : {false, true}) {
            if (json) args.push_back("--json");
            const RunResult r = Wpgconv(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_TRUE(OneLine(r.err)) << r.err;
            EXPECT_EQ(r.err.rfind("wpgconv: " + c.file + ": " + c.reason, 0), 0u) << r.err;
        }
    }
    // trace shows the filter's refusals in the trace itself; only a file it cannot open fails.
    const RunResult refused = Wpgconv({"trace", cases[2].file});
    EXPECT_EQ(refused.status, 0);
    // The same file that info refuses with status 1 is a success for trace, with the refusal code
    // as its whole output.
    EXPECT_EQ(refused.out, "open -7\n");
    const RunResult notOpened = Wpgconv({"trace", missing});
    EXPECT_EQ(notOpened.status, 1);
    EXPECT_TRUE(notOpened.out.empty());
    EXPECT_EQ(notOpened.err, "wpgconv: " + missing + ": cannot open the file: No such file or directory\n");
}

TEST_F(WpgconvCli, TracePrintsTheRecordersBytes) {
    const wpgtest::Bytes bytes = Picture();
    const std::string file = Write("p.wpg", bytes);
    // The expected trace is made in this process from the library's own routine table, and then
    // compared with what the separate program printed.
    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    const struct {
        std::vector<std::string> args;
        vswpghost::HostMode mode;
    } cases[] = {{{}, vswpghost::HostMode::Default},
                 {{"--stop"}, vswpghost::HostMode::Stop},
                 {{"--resume"}, vswpghost::HostMode::Resume}};
    for (const auto &c : cases) {
        std::vector<std::string> args = {"trace", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Wpgconv(args);
        vswpghost::TraceOptions options;
        options.mode = c.mode;
        // Each wpgconv run is a new process, but the expected traces all share this one, so the
        // palette is reset before each to keep an earlier pass from affecting the next.
        vswpg::ResetPalette();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_EQ(r.out, vswpghost::TraceBytes(rtns, bytes, options));
    }
    // A forced type is passed as given: 67043 has the low 16 bits of 1507.
    const RunResult wrapped = Wpgconv({"trace", "--type=67043", file});
    EXPECT_EQ(wrapped.out.rfind("open 0\n", 0), 0u) << wrapped.out;
    // Here the type follows as a separate argument after the file, where the run above uses
    // --type=N before it.
    const RunResult asData = Wpgconv({"trace", file, "--type", "5001"});
    EXPECT_EQ(asData.out.rfind("open 0\nsection ", 0), 0u) << asData.out;
}

TEST_F(WpgconvCli, InfoDescribesAVectorPicture) {
    const std::string file = Write("p.wpg", Picture());
    const RunResult text = Wpgconv({"info", file});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("file type:   1507 (WPG file with its header)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("picture:     vector\n"), std::string::npos) << text.out;
    // The height given to start() comes back as top with bottom 0, so y grows upwards: start(100,
    // 50) gives top 50 and right 100.
    EXPECT_NE(text.out.find("frame:       left 0, top 50, right 100, bottom 0\n"), std::string::npos);
    EXPECT_NE(text.out.find("units:       1200 x 1200 per inch\n"), std::string::npos);
    EXPECT_NE(text.out.find("palette:     not sent\n"), std::string::npos);
    EXPECT_NE(text.out.find("objects:     2 lines\n"), std::string::npos) << text.out;

    const RunResult json = Wpgconv({"info", "--json", file});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(OneLine(json.out)) << json.out;
    // The path is put into the expected JSON unescaped, which holds only while the temporary
    // folder's path has no quotes or backslashes.
    EXPECT_EQ(json.out.rfind("{\"file\": \"" + file + "\", \"fileType\": 1507, \"level\": 1, \"section\": \"vector\"", 0), 0u)
        << json.out;
    EXPECT_NE(json.out.find("\"frame\": {\"left\": 0, \"top\": 50, \"right\": 100, \"bottom\": 0}"),
              std::string::npos);
    EXPECT_NE(json.out.find("\"lines\": 2"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"palette\": {\"sent\": false, \"entries\": 0}"), std::string::npos);
}

TEST_F(WpgconvCli, InfoDescribesABitmap) {
    wpgtest::WpgBuilder b;
    // Three rows of eight bytes, one byte per pixel at 8 bits, filled with 1, 2 and 3. The rows
    // must agree with the width and height passed before them.
    b.bitmap(8, 3, 8, wpgtest::RleEncodeLiteral({wpgtest::Bytes(8, 1), wpgtest::Bytes(8, 2), wpgtest::Bytes(8, 3)}))
        .endOfData();
    const std::string file = Write("b.wpg", b.bytes());
    const RunResult json = Wpgconv({"info", file, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // The test adds no colour map, yet 256 palette entries are expected, one for each 8-bit value.
    // The closing brace also pins pages as the last field.
    EXPECT_NE(json.out.find("\"section\": \"bitmap\", \"bitmap\": {\"width\": 8, \"height\": 3, "
                            "\"bitsPerPixel\": 8}, \"palette\": {\"sent\": true, \"entries\": 256}, "
                            "\"scanLines\": 3, \"pages\": 1}"),
              std::string::npos)
        << json.out;
}

}  // namespace
