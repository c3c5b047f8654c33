// The golden traces: every NAME.wpg of the shared golden folder traced in the three host modes
// (with the options of NAME.args) must print exactly NAME.trace, NAME.stop.trace and
// NAME.resume.trace. In-process through the recorder for all of them; through the real wpgconv
// binary for a sample, to prove the command line prints the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "host/trace_recorder.h"
#include "reader/palette.h"
#include "run_program.h"
#include "vswpg/vswpg.h"

namespace {

namespace fs = std::filesystem;
using vswpghost::HostMode;

const fs::path kGolden = fs::path(VSWPG_SHARED_DIR) / "golden";

struct ModeInfo {
    HostMode mode;
    const char *name;    // in test names
    const char *suffix;  // of the expected trace
    const char *option;  // of wpgconv trace, or null
};

constexpr ModeInfo kModes[] = {
    {HostMode::Default, "default", ".trace", nullptr},
    {HostMode::Stop, "stop", ".stop.trace", "--stop"},
    {HostMode::Resume, "resume", ".resume.trace", "--resume"},
};

struct GoldenCase {
    std::string name;  // NAME, without .wpg
    int mode;          // index into kModes
};

std::string Slurp(const fs::path &path) { return wpgtest::Slurp(path.string()); }

std::vector<std::string> Words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The golden pictures whose name starts with prefix, each in the three modes.
std::vector<GoldenCase> Cases(const std::string &prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    if (fs::is_directory(kGolden, ec))
        for (const auto &entry : fs::directory_iterator(kGolden, ec)) {
            const fs::path &p = entry.path();
            if (p.extension() == ".wpg" && p.filename().string().rfind(prefix, 0) == 0)
                names.push_back(p.stem().string());
        }
    std::sort(names.begin(), names.end());
    std::vector<GoldenCase> cases;
    for (const std::string &n : names)
        for (int m = 0; m < 3; ++m) cases.push_back({n, m});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase> &info) {
    std::string name = info.param.name + "_" + kModes[info.param.mode].name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Where two traces first differ, for the failure message.
std::string FirstDifference(const std::string &expected, const std::string &actual) {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string le;
    std::string la;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) return "traces differ only in their line ends";
        if (!he || !ha || le != la) {
            return "first difference at line " + std::to_string(line) + ":\n  expected: " +
                   (he ? le.substr(0, 200) : "(end of trace)") + "\n  actual:   " +
                   (ha ? la.substr(0, 200) : "(end of trace)");
        }
    }
}

class Golden : public ::testing::TestWithParam<GoldenCase> {
protected:
    // The options of NAME.args: only --type N is known.
    static bool ReadArgs(const std::string &name, vswpghost::TraceOptions &options,
                         std::vector<std::string> &words) {
        words = Words(Slurp(kGolden / (name + ".args")));
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i] != "--type" || i + 1 == words.size()) return false;
            options.forceType = true;
            options.fileType = static_cast<int32_t>(std::stoll(words[++i]));
        }
        return true;
    }
};

TEST_P(Golden, TraceMatches) {
    const GoldenCase &c = GetParam();
    const ModeInfo &mode = kModes[c.mode];
    vswpghost::TraceOptions options;
    options.mode = mode.mode;
    std::vector<std::string> words;
    ASSERT_TRUE(ReadArgs(c.name, options, words)) << c.name << ".args holds an unknown option";
    const std::string bytes = Slurp(kGolden / (c.name + ".wpg"));
    const std::vector<uint8_t> file(bytes.begin(), bytes.end());
    const std::string expected = Slurp(kGolden / (c.name + mode.suffix));

    VwRtns rtns{};
    VwGetRtns(&rtns, VW_LEVEL_DO_SPECIAL);
    vswpg::ResetPalette();  // the working palette is process-wide
    vswpghost::TraceStatus status = vswpghost::TraceStatus::Ok;
    const std::string actual = vswpghost::TraceBytes(rtns, file, options, &status);
    vswpg::ResetPalette();
    EXPECT_EQ(status, vswpghost::TraceStatus::Ok);
    if (actual != expected) FAIL() << c.name << mode.suffix << ": " << FirstDifference(expected, actual);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);
INSTANTIATE_TEST_SUITE_P(Vector, Golden, ::testing::ValuesIn(Cases("vector_")), CaseName);
INSTANTIATE_TEST_SUITE_P(Bitmap, Golden, ::testing::ValuesIn(Cases("bitmap_")), CaseName);
INSTANTIATE_TEST_SUITE_P(Mixed, Golden, ::testing::ValuesIn(Cases("mixed_")), CaseName);
INSTANTIATE_TEST_SUITE_P(Hostile, Golden, ::testing::ValuesIn(Cases("hostile_")), CaseName);

// Through the command line: the special files about open and section, and every 40th other file.
std::vector<GoldenCase> CliCases() {
    std::vector<GoldenCase> all = Cases("");
    std::vector<GoldenCase> picked;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string &n = all[i].name;
        const bool special = n.rfind("mixed_00", 0) == 0 && n.size() > 9 && n[8] < '2';
        if (special || (i / 3) % 40 == 0) picked.push_back(all[i]);
    }
    return picked;
}

class GoldenCli : public Golden {};

TEST_P(GoldenCli, WpgconvPrintsTheSameBytes) {
#ifndef VSWPG_WPGCONV
    GTEST_SKIP() << "wpgconv is not built";
#else
    const GoldenCase &c = GetParam();
    const ModeInfo &mode = kModes[c.mode];
    vswpghost::TraceOptions options;
    std::vector<std::string> words;
    ASSERT_TRUE(ReadArgs(c.name, options, words));
    std::vector<std::string> argv = {VSWPG_WPGCONV, "trace", (kGolden / (c.name + ".wpg")).string()};
    if (mode.option != nullptr) argv.push_back(mode.option);
    argv.insert(argv.end(), words.begin(), words.end());
    const wpgtest::ProgramResult r = wpgtest::RunProgram(argv);
    const std::string expected = Slurp(kGolden / (c.name + mode.suffix));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.out != expected) FAIL() << c.name << mode.suffix << ": " << FirstDifference(expected, r.out);
#endif
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenCli);
INSTANTIATE_TEST_SUITE_P(Sample, GoldenCli, ::testing::ValuesIn(CliCases()), CaseName);

// Without the folder every golden test above is left out, so this one says so: skipped on a
// developer's machine, failed in continuous integration (CI set), where the traces must be there.
TEST(GoldenFolder, Present) {
    if (!fs::is_directory(kGolden)) {
        const char *ci = std::getenv("CI");
        if (ci != nullptr && ci[0] != '\0') FAIL() << "CI is set and the golden traces are absent: " << kGolden;
        GTEST_SKIP() << "the golden traces were skipped: " << kGolden << " is absent";
    }
    EXPECT_FALSE(Cases("").empty()) << kGolden << " holds no golden picture";
}

}  // namespace
