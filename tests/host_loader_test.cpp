// The real-host path: libvswpg.so loaded with dlopen, the entry table from its VwGetRtns, and a whole
// trace driven through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/loader.h"
#include "host/trace_recorder.h"
#include "reader/palette.h"
#include "vswpg/vswpg.h"
#include "wpg_builder.h"

namespace {

using vswpghost::HostMode;
using vswpghost::Loader;
using vswpghost::TraceOptions;

TEST(Loader, FillsTheEntryTableFromTheLibrary) {
    Loader loader;
    ASSERT_TRUE(loader.Load(VSWPG_LIBRARY_PATH)) << loader.error();
    const VwRtns &t = loader.rtns();
    EXPECT_NE(t.StreamOpen, nullptr);
    EXPECT_NE(t.StreamClose, nullptr);
    EXPECT_EQ(t.reserved15, nullptr);
    EXPECT_EQ(t.reserved16, nullptr);
    EXPECT_NE(t.DoSpecial, nullptr);  // level 19 asks for every slot

    // The table is the library's own, not the statically linked copy in this test.
    VwRtns local{};
    VwGetRtns(&local, VW_LEVEL_DO_SPECIAL);
    EXPECT_NE(reinterpret_cast<void *>(t.StreamOpen), reinterpret_cast<void *>(local.StreamOpen));

    uint32_t marker = 0;
    EXPECT_EQ(t.GetInfo(&marker, VW_INFO_MARKER, nullptr), 1);
    EXPECT_EQ(marker, VW_FILTER_MARKER);

    loader.Unload();
    EXPECT_FALSE(loader.loaded());
    EXPECT_EQ(loader.rtns().StreamOpen, nullptr);
    EXPECT_TRUE(loader.Load(VSWPG_LIBRARY_PATH)) << loader.error();
}

TEST(Loader, ReportsWhatCannotBeLoaded) {
    Loader loader;
    EXPECT_FALSE(loader.Load("/nonexistent/libvswpg.so"));
    EXPECT_FALSE(loader.loaded());
    EXPECT_NE(loader.error().find("/nonexistent/libvswpg.so"), std::string::npos) << loader.error();
    // A bare name is a file in the working folder, never one found on the library search path.
    EXPECT_FALSE(loader.Load("libc.so.6"));
}

TEST(Loader, DefaultPathComesFromTheEnvironment) {
    ASSERT_EQ(setenv("VSWPG_LIBRARY", VSWPG_LIBRARY_PATH, 1), 0);
    EXPECT_EQ(vswpghost::DefaultLibraryPath(), VSWPG_LIBRARY_PATH);
    Loader loader;
    EXPECT_TRUE(loader.Load()) << loader.error();
    unsetenv("VSWPG_LIBRARY");
    EXPECT_NE(vswpghost::DefaultLibraryPath(), VSWPG_LIBRARY_PATH);
}

// Through the loaded library a picture traces exactly as through the static one, in every mode.
TEST(Loader, FullTraceThroughTheLoadedLibrary) {
    Loader loader;
    ASSERT_TRUE(loader.Load(VSWPG_LIBRARY_PATH)) << loader.error();
    VwRtns local{};
    VwGetRtns(&local, VW_LEVEL_DO_SPECIAL);

    wpgtest::WpgBuilder b;
    b.start(100, 50).line(1, 2, 3, 4).line(5, 6, 7, 8).end().endOfData();
    for (HostMode mode : {HostMode::Default, HostMode::Stop, HostMode::Resume}) {
        TraceOptions options;
        options.mode = mode;
        vswpg::ResetPalette();
        vswpghost::TraceStatus status = vswpghost::TraceStatus::HostError;
        const std::string loaded = vswpghost::TraceBytes(loader.rtns(), b.bytes(), options, &status);
        EXPECT_EQ(status, vswpghost::TraceStatus::Ok);
        EXPECT_EQ(loaded, vswpghost::TraceBytes(local, b.bytes(), options));
        EXPECT_EQ(loaded.substr(0, 7), "open 0\n");
        EXPECT_NE(loaded.find("SO_SECTION_KIND 6\nSO_VECTOR_HEADER "
                              "14000000320064000000b004b0040500ffffff00\nsection 0\n"),
                  std::string::npos)
            << loaded;
        EXPECT_EQ(loaded.substr(loaded.size() - 6), "close\n");
    }
    vswpg::ResetPalette();
}

}  // namespace
