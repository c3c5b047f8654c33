// The shared level-2 pictures through the command line: every one of them converts to SVG, PNG and
// PDF with exit status 0 and not a word on standard error (they are whole pictures, so not even a
// warning), into a file of the format asked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

#ifndef VSWPG_WPGCONV
#define VSWPG_WPGCONV ""
#endif

const fs::path kGolden2 = fs::path(VSWPG_SHARED_DIR) / "golden2";

std::vector<fs::path> GoldenPictures() {
    const std::vector<std::string> files = wpgtest::Golden2Pictures();
    return std::vector<fs::path>(files.begin(), files.end());
}

std::string Head(const fs::path &path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

struct Format {
    const char *extension;
    std::string signature;  // the first bytes of a file of the format
};

TEST(Level2GoldenConvert, EveryPictureConvertsToEveryFormat) {
    if (std::string(VSWPG_WPGCONV).empty()) GTEST_SKIP() << "wpgconv is not built";
    const std::vector<fs::path> files = GoldenPictures();
    if (files.empty()) GTEST_SKIP() << "no level-2 pictures in " << kGolden2;
    char pattern[] = "/tmp/level2-golden-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const Format formats[] = {{"svg", "<?xml"}, {"png", "\x89PNG\r\n\x1a\n"}, {"pdf", "%PDF-"}};
    for (const fs::path &file : files)
        for (const Format &format : formats) {
            SCOPED_TRACE(file.filename().string() + " to " + format.extension);
            const fs::path out = dir / (file.stem().string() + "." + format.extension);
            const wpgtest::ProgramResult r =
                wpgtest::RunProgram({VSWPG_WPGCONV, "convert", file.string(), out.string()});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(Head(out, format.signature.size()), format.signature);
        }
    fs::remove_all(dir);
}

}  // namespace
