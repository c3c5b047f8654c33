// The gdk-pixbuf loader driven in process as gdk-pixbuf drives it: the bytes in pieces, the size
// asked through the size callback, the pixbuf handed to the prepared callback, errors as GError.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/pixels/glyph_outline.h"
#include "files.h"
#include "wpg2_builder.h"
#include "wpg_builder.h"

extern "C" void fill_vtable(GdkPixbufModule *module);

namespace {

using wpgtest::Body;
using wpgtest::Bytes;
using wpgtest::WpgBuilder;

struct Loaded {
    bool ok = false;
    std::string error;
    int askedWidth = 0, askedHeight = 0;  // what the size callback was offered
    int width = 0, height = 0;            // of the pixbuf prepared, 0 when none
    uint32_t centre = 0;                  // its middle pixel, 0xRRGGBB
    int prepared = 0, updated = 0;
};

struct Request {
    int width = -1, height = -1;  // what the size callback answers; -1: the size offered
    Loaded *loaded = nullptr;
};

void OnSize(gint *width, gint *height, gpointer data) {
    Request &r = *static_cast<Request *>(data);
    r.loaded->askedWidth = *width;
    r.loaded->askedHeight = *height;
    if (r.width >= 0) *width = r.width;
    if (r.height >= 0) *height = r.height;
}

void OnPrepared(GdkPixbuf *pixbuf, GdkPixbufAnimation *, gpointer data) {
    Loaded &l = *static_cast<Request *>(data)->loaded;
    ++l.prepared;
    l.width = gdk_pixbuf_get_width(pixbuf);
    l.height = gdk_pixbuf_get_height(pixbuf);
    const guchar *p = gdk_pixbuf_read_pixels(pixbuf) + (l.height / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                      (l.width / 2) * gdk_pixbuf_get_n_channels(pixbuf);
    l.centre = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

void OnUpdated(GdkPixbuf *, int, int, int, int, gpointer data) { ++static_cast<Request *>(data)->loaded->updated; }

// The file through the module in pieces of piece bytes, with the size callback answering
// width x height (-1: keeping what it is offered).
Loaded LoadThrough(const Bytes &file, int width = -1, int height = -1, size_t piece = 4096) {
    GdkPixbufModule module{};
    fill_vtable(&module);
    Loaded loaded;
    Request request{width, height, &loaded};
    GError *error = nullptr;
    gpointer context = module.begin_load(OnSize, OnPrepared, OnUpdated, &request, &error);
    EXPECT_NE(context, nullptr);
    bool fed = true;
    for (size_t at = 0; at < file.size() && fed; at += piece)
        fed = module.load_increment(context, file.data() + at, static_cast<guint>(std::min(piece, file.size() - at)),
                                    &error);
    // stop_load frees the context whatever came before.
    const bool stopped = module.stop_load(context, fed ? &error : nullptr);
    loaded.ok = fed && stopped;
    if (error != nullptr) {
        loaded.error = error->message;
        g_error_free(error);
    }
    return loaded;
}

// 1 x 0.5 inch, a filled rectangle over all of it in palette entry 5.
Bytes FilledWithEntry5(const std::vector<uint32_t> &colourMap = {}) {
    WpgBuilder b;
    b.start(1200, 600);
    if (!colourMap.empty()) b.colorMap(5, colourMap);
    b.record(1, Body().u8(1).u8(5));  // solid brush, entry 5
    b.record(7, Body().i16(0).i16(0).i16(1200).i16(600));
    b.end().endOfData();
    return b.bytes();
}

Bytes Level2Picture() {
    wpg2test::Wpg2Builder b;
    b.start(0, 0, 2400, 1200, false);
    b.brushColour({0, 0, 255, 0});
    b.rectangle(wpg2test::Head::Plain(wpg2test::kFilled), 0, 0, 2400, 1200);
    return b.end().bytes();
}

// Cairo's font caches handed back at the end, so that the leak checker sees only ours.
class FontCaches : public ::testing::Environment {
public:
    void TearDown() override { vswpgconv::ReleaseCairoCaches(); }
};
const auto *const kFontCaches = ::testing::AddGlobalTestEnvironment(new FontCaches);

Bytes Sample(const char *name) { return wpgtest::SlurpBytes(std::string(VSWPG_SOURCE_DIR "/samples/") + name); }

TEST(PixbufLoader, OffersThePictureSizeAndDrawsAtTheSizeAsked) {
    struct Case {
        const char *what;
        Bytes file;
        int ownWidth, ownHeight;  // at 96 pixels an inch, a bitmap pixel for pixel
    };
    const Case cases[] = {
        {"level 1", FilledWithEntry5(), 96, 48},
        {"level 2", Level2Picture(), 192, 96},
        {"sample", Sample("sample.wpg"), 384, 288},
        {"bitmap", Sample("bitmap.wpg"), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded own = LoadThrough(c.file);
        ASSERT_TRUE(own.ok) << own.error;
        if (c.ownWidth != 0) {
            EXPECT_EQ(own.askedWidth, c.ownWidth);
            EXPECT_EQ(own.askedHeight, c.ownHeight);
        }
        EXPECT_EQ(own.width, own.askedWidth);
        EXPECT_EQ(own.height, own.askedHeight);
        EXPECT_EQ(own.prepared, 1);
        EXPECT_EQ(own.updated, 1);
        // A thumbnail's size, smaller and larger, in pieces of a few bytes: the pixbuf handed back
        // is of that size, drawn so by the converter.
        for (const int side : {40, 3 * own.askedWidth}) {
            const int other = (own.askedHeight * side + own.askedWidth / 2) / own.askedWidth;
            const Loaded sized = LoadThrough(c.file, side, other, 7);
            ASSERT_TRUE(sized.ok) << sized.error;
            EXPECT_EQ(sized.width, side);
            EXPECT_NEAR(sized.height, other, 1);
        }
    }
}

TEST(PixbufLoader, ASizeOfNothingAsksForTheSizeOnly) {
    const Loaded l = LoadThrough(Sample("sample.wpg"), 0, 0);
    EXPECT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.askedWidth, 384);
    EXPECT_EQ(l.prepared, 0);
}

TEST(PixbufLoader, FilesThatHoldNoPictureFailWithTheConvertersWords) {
    const Bytes sample = Sample("sample.wpg");
    Bytes level9 = sample;
    level9[10] = 9;
    struct Case {
        const char *what;
        Bytes file;
        const char *words;
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"a header only", Bytes(sample.begin(), sample.begin() + 16), ""},
        {"level 9", level9, "level 9"},
        {"not a picture", Bytes(300, 'x'), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = LoadThrough(c.file);
        EXPECT_FALSE(l.ok);
        EXPECT_FALSE(l.error.empty());
        EXPECT_NE(l.error.find(c.words), std::string::npos) << l.error;
        EXPECT_EQ(l.error.find('\n'), std::string::npos) << l.error;
        EXPECT_EQ(l.prepared, 0);
    }
}

TEST(PixbufLoader, EveryPictureStartsFromTheFiltersFirstPalette) {
    // The filter's working palette is one for the process, and a colour map overwrites it; a
    // viewer opening one picture after another must not colour the second with the first's map.
    const Loaded alone = LoadThrough(FilledWithEntry5());
    ASSERT_TRUE(alone.ok) << alone.error;
    const Loaded mapped = LoadThrough(FilledWithEntry5({0x123456}));
    ASSERT_TRUE(mapped.ok) << mapped.error;
    EXPECT_EQ(mapped.centre, 0x123456u);
    const Loaded after = LoadThrough(FilledWithEntry5());
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.centre, alone.centre);
    EXPECT_NE(after.centre, 0x123456u);
}

}  // namespace
